// The program's message box on the offscreen platform: its text, its one OK button, its title
// and no icon, and wide enough for the title with the window manager's buttons beside it; and
// the window it belongs to, which the window manager places it over.

#include "engine/messages.h"
#include "engine/toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

// Opens the program's message box through engine::MsgBox and checks it from inside its own modal
// loop. MsgBox returns only once the box is closed, so each test first queues a zero timer; its
// handler finds the active modal box, copies what the test needs into locals and presses OK. The
// checks run after MsgBox has returned. One test looks at the box's content and width, the other
// at the window it belongs to.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }

    void textOneOkTitleNoIconWideEnough_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("fuori campo XE");
        QTest::newRow("one letter") << QStringLiteral("x");
        QTest::newRow("long") << QStringLiteral("Incremento OA non \u00e8 un numero");
    }

    void textOneOkTitleNoIconWideEnough() {
        QFETCH(QString, text);
        // The defaults of icon, okRole and width differ from what the checks expect, so a field
        // the handler never filled cannot pass.
        struct Seen {
            bool found = false;
            QString text;
            QString title;
            QMessageBox::Icon icon = QMessageBox::Information;
            // These point to the box's own children; after MsgBox returns only the size of the
            // list is read.
            QList<QAbstractButton*> buttons;
            QMessageBox::StandardButton okRole = QMessageBox::NoButton;
            int width = 0;
        } seen;
        // Must be queued before MsgBox: the timer fires once events are processed again, which
        // happens in the box's loop.
        QTimer::singleShot(0, this, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Leaves found false, so the test fails on its first check.
            if (box == nullptr) {
                return;
            }
            seen.found = true;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            seen.buttons = box->buttons();
            // first() needs a list that is not empty.
            if (!seen.buttons.isEmpty()) {
                seen.okRole = box->standardButton(seen.buttons.first());
            }
            seen.width = box->width();
            // Closing the box ends its loop. Without an OK button it is rejected instead, so the
            // test fails in the checks rather than hanging.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        engine::MsgBox(text);
        QVERIFY(seen.found);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.title, QStringLiteral("MORVENTA"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons.size(), 1);
        QCOMPARE(seen.okRole, QMessageBox::Ok);
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int titleWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("MORVENTA"));
        QVERIFY2(
            seen.width >= titleWidth + engine::kTitleBarButtonsAllowance,
            qPrintable(
                QStringLiteral("box %1 px wide, title %2 px").arg(seen.width).arg(titleWidth)));
    }

    // Two windows, the user presses a button of the first; the second may be the active one.
    void belongsToItsWindow_data() {
        QTest::addColumn<bool>("otherActive");
        QTest::addColumn<bool>("expectOther");
        QTest::newRow("the active window") << true << true;
        // Under Wayland a button's handler can run before Qt hears of the activation.
        QTest::newRow("no active window: the one pressed") << false << false;
    }

    void belongsToItsWindow() {
        QFETCH(bool, otherActive);
        QFETCH(bool, expectOther);
        auto pressed = std::make_unique<QWidget>();
        auto* button = new QPushButton(QStringLiteral("premi"), pressed.get());
        auto other = std::make_unique<QWidget>();
        pressed->show();
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(pressed.get()));
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        // Pressed before the active window is set, so the second row has a pressed window to fall
        // back on.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::setActiveWindow(otherActive ? other.get() : nullptr);
        QCOMPARE(QApplication::activeWindow(), otherActive ? other.get() : nullptr);

        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            parent = box->parentWidget();
            // The window handle exists because the box is already on screen.
            transientParent = box->windowHandle()->transientParent();
            box->button(QMessageBox::Ok)->click();
        });
        engine::MsgBox(QStringLiteral("fuori campo XE"));
        QWidget* expected = expectOther ? other.get() : pressed.get();
        QCOMPARE(parent, expected);
        // Checked first, since two null handles would compare equal.
        QVERIFY(transientParent != nullptr);
        QCOMPARE(transientParent, expected->windowHandle());
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
