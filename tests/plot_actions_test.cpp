// The plot window's actions as one table: the context menu's entries in the order it shows them,
// each with its text, its keys and whether it is enabled, on a plot just opened and after a curve
// set; and a focused text box keeping its own editing keys while the plot's work outside it.

#include "document/plot_document.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "open_windows.h"
#include "recovery/hot_exit.h"
#include "recovery/plot_recovery.h"
#include "windows/form4.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One row per entry: "text | keys | on" or "off", and "| hidden" when not shown; a separator as
// "-", a submenu as its title followed by ">".
QStringList menuTable(const QMenu& menu) {
    QStringList rows;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            rows << QStringLiteral("-");
            continue;
        }
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) {
            keys << key.toString(QKeySequence::PortableText);
        }
        rows << action->text() + (action->menu() != nullptr ? QStringLiteral(" >") : QString()) +
                    QStringLiteral(" | ") + keys.join(QStringLiteral(", ")) +
                    (action->isEnabled() ? QStringLiteral(" | on") : QStringLiteral(" | off")) +
                    (action->isVisible() ? QString() : QStringLiteral(" | hidden"));
    }
    return rows;
}

// The plot as the program sets it up when it first opens, with its hot exit.
struct Plot {
    Plot() : hotExit(folder.filePath(QStringLiteral("kept"))) {
        windows::Form4& plot = test::openPlot(flow);
        new recovery::PlotRecovery(hotExit, plot);
    }
    windows::Form4& form() { return flow.form4(); }

    QTemporaryDir folder;
    test::RecordedMessages messages;
    test::TestFlow flow;
    recovery::HotExit hotExit;
};

} // namespace

class PlotActionsTest : public QObject {
    Q_OBJECT

private slots:
    void theMenuAsOneTable_data() {
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("undone");
        QTest::addColumn<QStringList>("table");
        // The entries as they are, each state recorded from the program.
        const auto table = [](const QString& player, const QString& undo, const QString& redo) {
            return QStringList{
                QStringLiteral("Apri costruzione\u2026 | Ctrl+O | on"),
                QStringLiteral("Salva costruzione | Ctrl+S | on"),
                QStringLiteral("Salva costruzione con nome\u2026 | Ctrl+Shift+S | on"),
                QStringLiteral("Costruzioni recenti > |  | on"),
                QStringLiteral("-"),
                QStringLiteral("Esporta figura\u2026 | Ctrl+E | on"),
                QStringLiteral("Copia figura | Ctrl+C, Ctrl+Ins | on"),
                QStringLiteral("Stampa figura\u2026 | Ctrl+P | on"),
                QStringLiteral("Mostra la costruzione | F5 | ") + player,
                QStringLiteral("-"),
                undo + QStringLiteral(" | Ctrl+Z, Alt+Backspace | ") +
                    (undo == QStringLiteral("Annulla") ? QStringLiteral("off")
                                                       : QStringLiteral("on")),
                redo + QStringLiteral(" | Ctrl+Y, Alt+Shift+Backspace, Ctrl+Shift+Z | ") +
                    (redo == QStringLiteral("Ripeti") ? QStringLiteral("off")
                                                      : QStringLiteral("on")),
                QStringLiteral("Riapri il lavoro non salvato |  | off | hidden"),
                QStringLiteral("Scarta il lavoro non salvato |  | off | hidden"),
            };
        };
        QTest::newRow("opened") << 0 << 0
                                << table(QStringLiteral("on"),
                                         QStringLiteral("Annulla tracciamento"),
                                         QStringLiteral("Ripeti"));
        QTest::newRow("its set undone") << 0 << 1
                                        << table(QStringLiteral("off"), QStringLiteral("Annulla"),
                                                 QStringLiteral("Ripeti tracciamento"));
        QTest::newRow("a second set undone")
            << 1 << 1
            << table(QStringLiteral("on"), QStringLiteral("Annulla tracciamento"),
                     QStringLiteral("Ripeti tracciamento"));
    }

    void theMenuAsOneTable() {
        QFETCH(int, drawn);
        QFETCH(int, undone);
        QFETCH(QStringList, table);
        Plot plot;
        for (int set = 0; set < drawn; ++set) {
            QTest::mouseClick(plot.form().Command5, Qt::LeftButton);
        }
        for (int step = 0; step < undone; ++step) {
            plot.form().document().undo();
        }
        const QStringList rows = menuTable(*plot.form().figureMenu().menu());
        if (rows != table) {
            qWarning().noquote() << rows.join(QLatin1Char('\n'));
        }
        QCOMPARE(rows, table);
    }

    // In a text box Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo its typing and Ctrl+C copies its
    // text; the plot's curve sets and figure stay. Outside it the same keys reach the plot.
    void aFocusedTextBoxKeepsItsEditingKeys() {
        Plot plot;
        windows::Form4& form = plot.form();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.Command5, Qt::LeftButton);
        const std::size_t done = form.document().done();
        QGuiApplication::clipboard()->clear();

        QLineEdit* box = form.Text2;
        box->setFocus();
        QVERIFY(box->hasFocus());
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("7"));
        QCOMPARE(box->text(), QStringLiteral("07"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("07"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(box->text(), QStringLiteral("07"));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("07"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
        QCOMPARE(form.document().done(), done);

        form.Command3->setFocus();
        QTest::keyClick(form.Command3, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        QTest::keyClick(form.Command3, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.document().done(), done - 1);
        QTest::keyClick(form.Command3, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form.document().done(), done);
        QCOMPARE(box->text(), QStringLiteral("07"));
    }
};

QTEST_MAIN(PlotActionsTest)
#include "plot_actions_test.moc"
