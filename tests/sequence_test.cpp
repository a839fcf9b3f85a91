// The four windows in the order a user meets them, from the start window to "ESCI", inside the
// application's own event loop.

#include "app/flow.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

const QString kRefusal = QStringLiteral("Impostare la risoluzione SCHERMO");

// Runs the scenario from inside QApplication::exec and returns exec's status. A failed check
// leaves the loop with a status of its own, and so does a scenario that never ends the program.
int execWith(const std::function<void()>& scenario) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(98); });
    QTimer::singleShot(0, [&] {
        scenario();
        if (QTest::currentTestFailed()) {
            QCoreApplication::exit(99);
        } else {
            guard.start(2000);
        }
    });
    return QApplication::exec();
}

// The user brings a window in front of the others, as with a click on it.
void bringToFront(QWidget& window) {
    window.raise();
    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window);
}

template <typename F> int countWindows() {
    int n = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        n += qobject_cast<F*>(window) != nullptr ? 1 : 0;
    }
    return n;
}

// The plot's scale height for the factors the sequence reaches, worked out by hand: 600 times
// 0.57 (the bar three steps up) and 0.51, each rounded to single precision.
constexpr float kPlotHeightAt057 = 342.0f;
constexpr float kPlotHeightAt051 = 306.0f;

} // namespace

class SequenceTest : public QObject {
    Q_OBJECT

    test::RecordedMessages recorded;
    QStringList& messages = recorded.texts;

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init() { messages.clear(); }

    void fromTheStartToTheEnd() {
        app::Flow flow;
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        const int status = execWith([&] {
            flow.show(flow.form1());
            windows::Form1& form1 = flow.form1();
            // Its title, size and focus order: flow_test.
            QTRY_COMPARE(QApplication::activeWindow(), &form1);

            // Form1 -> Form2: maximised, the bar focused, the factor reset.
            QTest::mouseClick(form1.Command1, Qt::LeftButton);
            windows::Form2* const form2 = &flow.form2();
            QTRY_COMPARE(QApplication::activeWindow(), form2);
            QVERIFY(form2->isMaximized());
            QCOMPARE(flow.values().Incr, windows::Form2::kStartFactor);
            QCOMPARE(form2->Text1->text(), QStringLiteral("0,51"));
            QCOMPARE(QApplication::focusWidget(), form2->HScroll1);

            // Not yet calibrated: refused, nothing else happens.
            QTest::mouseClick(form2->Command1, Qt::LeftButton);
            QCOMPARE(messages, QStringList{kRefusal});
            QTRY_COMPARE(QApplication::activeWindow(), form2);
            QCOMPARE(countWindows<windows::Form3>(), 0);

            // The bar to 3 by the arrow keys: factor 0.57.
            form2->HScroll1->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(form2->HScroll1->value(), 3);
            COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(3));
            QCOMPARE(form2->Text1->text(), QStringLiteral("0,57"));

            // Form2 -> Form3 -> Form4, the plot's units squared by 0.57.
            QTest::mouseClick(form2->Command1, Qt::LeftButton);
            windows::Form3* const form3 = &flow.form3();
            QTRY_COMPARE(QApplication::activeWindow(), form3);
            QTest::mouseClick(form3->Command2, Qt::LeftButton);
            windows::Form4* const form4 = &flow.form4();
            QTRY_COMPARE(QApplication::activeWindow(), form4);
            COMPARE_FLOAT_EXACT(form4->canvas().scaleWidth(), 600.0f);
            COMPARE_FLOAT_EXACT(form4->canvas().scaleHeight(), kPlotHeightAt057);
            QCOMPARE(static_cast<int>(flow.values().Miocolor), 1);

            // Back through "RIPRENDI i dati" and forward again: the same windows, the colour
            // counting on.
            QTest::mouseClick(form4->Command1, Qt::LeftButton);
            QTRY_COMPARE(QApplication::activeWindow(), form3);
            QCOMPARE(&flow.form3(), form3);
            QTest::mouseClick(form3->Command2, Qt::LeftButton);
            QTRY_COMPARE(QApplication::activeWindow(), form4);
            QCOMPARE(&flow.form4(), form4);
            QCOMPARE(static_cast<int>(flow.values().Miocolor), 2);
            COMPARE_FLOAT_EXACT(form4->canvas().scaleHeight(), kPlotHeightAt057);

            // "AVANTI" on Form1 a second time: the same Form2 in front, its Activate run again.
            bringToFront(form1);
            COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(3));
            QTest::mouseClick(form1.Command1, Qt::LeftButton);
            QCOMPARE(&flow.form2(), form2);
            QTRY_COMPARE(QApplication::activeWindow(), form2);
            QCOMPARE(flow.values().Incr, windows::Form2::kStartFactor);
            QCOMPARE(form2->Text1->text(), QStringLiteral("0,51"));
            QCOMPARE(form2->HScroll1->value(), 3); // the bar keeps its place

            // The next arrival on Form4 uses 0.51, whatever the bar shows.
            bringToFront(*form3);
            QCOMPARE(flow.values().Incr, windows::Form2::kStartFactor);
            QTest::mouseClick(form3->Command2, Qt::LeftButton);
            QTRY_COMPARE(QApplication::activeWindow(), form4);
            COMPARE_FLOAT_EXACT(form4->canvas().scaleHeight(), kPlotHeightAt051);
            QCOMPARE(static_cast<int>(flow.values().Miocolor), 3);

            QCOMPARE(countWindows<windows::Form1>(), 1);
            QCOMPARE(countWindows<windows::Form2>(), 1);
            QCOMPARE(countWindows<windows::Form3>(), 1);
            QCOMPARE(countWindows<windows::Form4>(), 1);
            QCOMPARE(messages, QStringList{kRefusal});

            QTest::mouseClick(form4->Command3, Qt::LeftButton);
        });
        QCOMPARE(status, 0);
        QCOMPARE(quitting.count(), 1);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
        }
    }

    void esciOnTheCalibrationWindowEnds() {
        app::Flow flow;
        const int status = execWith([&] {
            flow.show(flow.form1());
            QTest::mouseClick(flow.form1().Command1, Qt::LeftButton);
            QTRY_COMPARE(QApplication::activeWindow(), &flow.form2());
            QTest::mouseClick(flow.form2().Command3, Qt::LeftButton);
        });
        QCOMPARE(status, 0);
        QVERIFY(!flow.form1().isVisible());
        QVERIFY(!flow.form2().isVisible());
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(SequenceTest)
#include "sequence_test.moc"
