// The hot exit on the offscreen platform: the plot's work not saved reaches the recovery file
// within a second of a change and at the end, and the next run's plot offers it on a bar and in
// its menu; "Riapri" gives the same pixels, state and saved bytes, as one step for undo and
// belonging to no file; "Scarta" removes it; saved work leaves no file; the work of an earlier
// run stays for its offer until the plot changes; the setting, the file's place, and every
// window's close button ending the program as "ESCI".

#include "document/construction_file.h"
#include "document/construction_menu.h"
#include "document/plot_document.h"
#include "engine/toolkit.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "open_windows.h"
#include "recovery/hot_exit.h"
#include "recovery/offer_bar.h"
#include "recovery/plot_recovery.h"
#include "recovery/recovery_file.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One run of the program as far as the plot: its windows and its hot exit, as the program sets
// them up when the plot first opens.
struct Run {
    explicit Run(const QString& path) : hotExit(path) {
        windows::Form4& plot = test::openPlot(flow);
        recovery = new recovery::PlotRecovery(hotExit, plot);
    }
    windows::Form4& plot() { return flow.form4(); }
    // As the program ends.
    void end() { hotExit.keepNow(); }

    test::TestFlow flow;
    recovery::HotExit hotExit;
    recovery::PlotRecovery* recovery;
};

void drawSets(windows::Form4& plot) {
    plot.Text1->setText(QStringLiteral("1"));
    plot.Text2->setText(QStringLiteral("0.5"));
    QTest::mouseClick(plot.Command4, Qt::LeftButton);
    plot.Text3->setText(QStringLiteral("20"));
    plot.Text4->setText(QStringLiteral("-35.5"));
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    plot.Text1->setText(QStringLiteral("0"));
    QTest::mouseClick(plot.Command2, Qt::LeftButton);
    QTest::mouseClick(plot.Command4, Qt::LeftButton);
}

std::size_t setsIn(const QString& path) {
    const std::optional<recovery::KeptWork> kept = recovery::readKeptWork(path);
    return kept ? kept->construction.sets.size() : 0;
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString path_;
    std::unique_ptr<test::RecordedMessages> messages_;

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QApplication::setApplicationName(QStringLiteral("MORVENTA"));
        QVERIFY(home_.isValid());
        // Never the real user's folders.
        qputenv("HOME", home_.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toLocal8Bit());
        path_ = recovery::recoveryFilePath();
    }

    void init() {
        QLocale::setDefault(QLocale::c());
        messages_ = std::make_unique<test::RecordedMessages>();
        QFile::remove(path_);
    }

    void cleanup() { messages_.reset(); }

    void theFileIsInTheStateFolder() {
        QCOMPARE(path_, home_.filePath(QStringLiteral("state/MORVENTA/recovery.morventa")));
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(recovery::recoveryFilePath(),
                 home_.filePath(QStringLiteral(".local/state/MORVENTA/recovery.morventa")));
        qputenv("XDG_STATE_HOME", home_.filePath(QStringLiteral("state")).toLocal8Bit());
    }

    // Drawn, kept at the end, offered by the next run: "Riapri" gives the pixels, the sets and,
    // saved, the bytes of the plot as it was; it is one step for undo, and Ctrl+S then asks for a
    // name even though a file was opened before.
    void reopenGivesThePlotAsItWas() {
        QImage drawn;
        document::Construction kept;
        const QString saved = home_.filePath(QStringLiteral("prima.morventa"));
        {
            auto first = std::make_unique<Run>(path_);
            drawSets(first->plot());
            drawn = first->plot().plot().canvasImage();
            kept = first->plot().constructionMenu().currentConstruction();
            first->end();
            QCOMPARE(setsIn(path_), kept.sets.size());
            // Saved after the hot exit has let go, for the bytes to compare.
            first->recovery->deleteLater();
            windows::Form4& plot = first->plot();
            QObject::disconnect(&plot.constructionMenu(), nullptr, &first->hotExit, nullptr);
            QVERIFY(plot.constructionMenu().saveTo(saved));
        }
        QVERIFY(QFile::exists(path_));

        Run second(path_);
        const QString other = home_.filePath(QStringLiteral("altra.morventa"));
        QVERIFY(second.plot().constructionMenu().saveTo(other));
        const QImage before = second.plot().plot().canvasImage();
        QVERIFY(second.recovery->bar() != nullptr);
        recovery::OfferBar& bar = *second.recovery->bar();
        QVERIFY(bar.isVisible());
        QVERIFY2(bar.label()->text().startsWith(
                     QStringLiteral("\u00c8 stato conservato il lavoro non salvato del ")),
                 qPrintable(bar.label()->text()));
        QVERIFY2(bar.label()->text().endsWith(QStringLiteral(" (2 insiemi di curve)")),
                 qPrintable(bar.label()->text()));
        QVERIFY(
            second.plot().figureMenu().menu()->actions().contains(second.recovery->reopenAction()));
        QVERIFY(second.recovery->reopenAction()->isVisible());
        // At the foot of the plot, clear of the window's controls.
        QVERIFY(bar.geometry().bottom() < second.plot().height());
        QVERIFY(bar.geometry().bottom() > second.plot().height() - 80);
        QVERIFY(!bar.geometry().intersects(second.plot().Frame2->geometry()));
        QVERIFY(!bar.geometry().intersects(second.plot().Command3->geometry()));

        QTest::mouseClick(bar.reopenButton(), Qt::LeftButton);
        QVERIFY(second.recovery->bar() == nullptr);
        QVERIFY(!second.recovery->reopenAction()->isVisible());
        QVERIFY(second.plot().plot().canvasImage() == drawn);
        QVERIFY(second.plot().constructionMenu().currentFile().isEmpty());
        QVERIFY(second.plot().constructionMenu().hasUnsavedSets());
        const QString again = home_.filePath(QStringLiteral("dopo.morventa"));
        QVERIFY(second.plot().constructionMenu().saveTo(again));
        QCOMPARE(contents(again), contents(saved));
        QVERIFY(contents(saved).size() > 100);
        // Saved before the file followed the reopening: the earlier run's file goes all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path_), 3000);

        second.plot().document().undo();
        QVERIFY(second.plot().plot().canvasImage() == before);
        second.plot().document().redo();
        QVERIFY(second.plot().plot().canvasImage() == drawn);
        QVERIFY(messages_->texts.isEmpty());
    }

    // Within a second of a set, not at once; a set drawn every moment does not put it off.
    void keptWithinASecondOfAChange() {
        Run run(path_);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path_), 3000);
        QCOMPARE(setsIn(path_), std::size_t{1});
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(run.plot().Command5, Qt::LeftButton);
        QVERIFY(run.hotExit.isPending());
        QCOMPARE(setsIn(path_), std::size_t{1});
        // A set every 300 ms: the file still follows within the second.
        while (setsIn(path_) == 1) {
            QVERIFY2(clock.elapsed() < 2500, "the file did not follow the drawing");
            QTest::qWait(300);
            QTest::mouseClick(run.plot().Command5, Qt::LeftButton);
        }
        QVERIFY(clock.elapsed() >= recovery::HotExit::kDelayMs - 50);
        QTRY_COMPARE_WITH_TIMEOUT(
            setsIn(path_), run.plot().constructionMenu().currentConstruction().sets.size(), 3000);
        // Undone too.
        run.plot().document().undo();
        QTRY_COMPARE_WITH_TIMEOUT(
            setsIn(path_), run.plot().constructionMenu().currentConstruction().sets.size(), 3000);
    }

    // "Scarta", on the bar or in the menu: the file goes at once; the plot's own work is kept
    // from then on.
    void discardRemovesTheKeptWork_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("bar") << false;
        QTest::newRow("menu") << true;
    }
    void discardRemovesTheKeptWork() {
        QFETCH(bool, fromMenu);
        {
            Run first(path_);
            drawSets(first.plot());
            first.end();
        }
        QCOMPARE(setsIn(path_), std::size_t{2});
        Run second(path_);
        QVERIFY(second.recovery->bar() != nullptr && second.recovery->bar()->isVisible());
        if (fromMenu) {
            second.recovery->discardAction()->trigger();
        } else {
            QTest::mouseClick(second.recovery->bar()->discardButton(), Qt::LeftButton);
        }
        QVERIFY(!QFile::exists(path_));
        QVERIFY(second.recovery->bar() == nullptr);
        QVERIFY(!second.recovery->discardAction()->isVisible());
        QVERIFY(!second.hotExit.offer());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path_), 3000);
        QCOMPARE(setsIn(path_), std::size_t{1});
        second.end();
        recovery::HotExit third(path_);
        QVERIFY(third.offer());
        QCOMPARE(third.offer()->construction.sets.size(), std::size_t{1});
    }

    // Saved work leaves no file, after a change and at the end; nothing is offered next time.
    void savedWorkLeavesNoFile() {
        {
            Run run(path_);
            drawSets(run.plot());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path_), 3000);
            QVERIFY(
                run.plot().constructionMenu().saveTo(home_.filePath(QStringLiteral("s.morventa"))));
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path_), 3000);
            QTest::mouseClick(run.plot().Command5, Qt::LeftButton);
            QVERIFY(
                run.plot().constructionMenu().saveTo(home_.filePath(QStringLiteral("s.morventa"))));
            run.end();
            QVERIFY(!QFile::exists(path_));
        }
        Run next(path_);
        QVERIFY(!next.hotExit.offer());
        QVERIFY(next.recovery->bar() == nullptr);
        QVERIFY(!next.recovery->reopenAction()->isVisible());
    }

    // An earlier run's work stays for its offer while the plot is only looked at, even when the
    // program ends; a change on the plot makes the file the plot's. A file another run wrote
    // since is not removed.
    void anEarlierRunsWorkStaysForItsOffer() {
        {
            Run first(path_);
            drawSets(first.plot());
            first.end();
        }
        const QByteArray kept = contents(path_);
        {
            Run second(path_);
            QTest::qWait(recovery::HotExit::kDelayMs + 300);
            second.end();
            QCOMPARE(contents(path_), kept);
        }
        Run third(path_);
        QVERIFY(third.hotExit.offer());
        QTest::mouseClick(third.plot().Command5, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(setsIn(path_), std::size_t{2}, 3000);
        // Another run replaces the file; this one saves: the other's file stays.
        {
            QFile other(path_);
            QVERIFY(other.open(QIODevice::WriteOnly));
            QCOMPARE(other.write(kept), kept.size());
        }
        const QByteArray others = contents(path_);
        QCOMPARE(setsIn(path_), std::size_t{2});
        QVERIFY(
            third.plot().constructionMenu().saveTo(home_.filePath(QStringLiteral("t.morventa"))));
        third.end();
        QCOMPARE(contents(path_), others);
    }

    void theSettingTurnsItOff() {
        QVERIFY(recovery::enabledInSettings());
        QVERIFY(QDir().mkpath(QFileInfo(recovery::settingsFilePath()).absolutePath()));
        QFile file(recovery::settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[recovery]\nenabled=false\n");
        file.close();
        QCOMPARE(recovery::settingsFilePath(),
                 home_.filePath(QStringLiteral("config/MORVENTA/morventa.conf")));
        QVERIFY(!recovery::enabledInSettings());
        QFile::remove(recovery::settingsFilePath());
        QVERIFY(recovery::enabledInSettings());
    }

    // The title bar's close button of each window ends the program as "ESCI" does.
    void closeButtonEndsTheProgram_data() {
        QTest::addColumn<int>("form");
        QTest::newRow("Form1") << 1;
        QTest::newRow("Form2") << 2;
        QTest::newRow("Form3") << 3;
        QTest::newRow("Form4") << 4;
    }
    void closeButtonEndsTheProgram() {
        QFETCH(int, form);
        test::TestFlow flow;
        test::openPlot(flow);
        engine::Form* const forms[] = {&flow.form1(), &flow.form2(), &flow.form3(), &flow.form4()};
        engine::Form& closed = *forms[form - 1];
        closed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&closed));
        QCOMPARE(flow.ends, 0);
        QVERIFY(closed.close());
        QCOMPARE(flow.ends, 1);
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
