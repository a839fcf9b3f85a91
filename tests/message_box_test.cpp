// The program's message box on the offscreen platform: its text, its one OK button, its title
// and no icon, and wide enough for the title with the window manager's buttons beside it.

#include "engine/messages.h"
#include "engine/toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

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
        struct Seen {
            bool found = false;
            QString text;
            QString title;
            QMessageBox::Icon icon = QMessageBox::Information;
            QList<QAbstractButton*> buttons;
            QMessageBox::StandardButton okRole = QMessageBox::NoButton;
            int width = 0;
        } seen;
        QTimer::singleShot(0, this, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen.found = true;
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            seen.buttons = box->buttons();
            if (!seen.buttons.isEmpty()) {
                seen.okRole = box->standardButton(seen.buttons.first());
            }
            seen.width = box->width();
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
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
