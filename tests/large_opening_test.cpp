// Opening a construction of 10,000 curve sets or more, and doing such an opening again: a
// progress dialog shows once the work has lasted half a second, the plot keeps repainting
// meanwhile, and "Annulla" stops it with the plot as it was (its pixels, its sets, its file, the
// counter, what undo and redo would do); a smaller construction opens without a dialog.

#include "document/construction_file.h"
#include "document/construction_menu.h"
#include "document/opening_progress.h"
#include "document/plot_document.h"
#include "engine/canvas_widget.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "open_windows.h"
#include "windows/form4.h"
#include "windows/plot_actions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// What a progress dialog did while the opening ran: when it first showed, the largest value it
// reached, and, when asked, "Annulla" pressed once it reached a value.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(std::optional<int> cancelAt) : cancelAt_(cancelAt) {
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, &ProgressWatch::look);
        poll_.start(5);
    }
    std::optional<qint64> shownAfterMs;
    int largest = -1;
    int maximum = -1;
    QString label;
    bool cancelled = false;

private:
    void look() {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        if (!shownAfterMs) {
            shownAfterMs = clock_.elapsed();
            label = dialog->labelText();
            maximum = dialog->maximum();
        }
        largest = std::max(largest, dialog->value());
        if (cancelAt_ && !cancelled && dialog->value() >= *cancelAt_) {
            cancelled = true;
            auto* button = dialog->findChild<QPushButton*>();
            QVERIFY(button != nullptr);
            QCOMPARE(button->text(), QStringLiteral("Annulla"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    std::optional<int> cancelAt_;
    QElapsedTimer clock_;
    QTimer poll_;
};

// Counts what the plot's canvas paints.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The plot's state beside its pixels.
struct Plot {
    QImage pixels;
    std::vector<curves::CurveSet> sets;
    int Miocolor = 0;
    QString file;
    QString undoText;
    bool redo = false;

    bool operator==(const Plot&) const = default;
};

} // namespace

class LargeOpeningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;

    windows::Form4& plot() { return flow_->form4(); }
    Plot state() {
        return {plot().plot().canvasImage(),
                plot().constructionMenu().currentConstruction().sets,
                flow_->values().Miocolor,
                plot().constructionMenu().currentFile(),
                plot().undoEntries().undoAction()->text(),
                plot().undoEntries().redoAction()->isEnabled()};
    }
    // The plot's own first set, `count` times, each with increments and a start point of its own.
    document::Construction construction(std::size_t count) {
        document::Construction c = plot().constructionMenu().currentConstruction();
        const curves::CurveSet first = c.sets.front();
        c.sets.clear();
        for (std::size_t i = 0; i < count; ++i) {
            curves::CurveSet set = first;
            set.V1e = static_cast<double>(i % 4);
            set.V2e = 0.25 * static_cast<double>(i % 3);
            // Every set its own, so that none is a copy the figure keeps once.
            set.PX = 0.001 * static_cast<double>(i);
            set.colour = static_cast<curves::PaletteIndex>(i % 14 + 1);
            c.sets.push_back(set);
        }
        c.axes = {count / 2};
        return c;
    }

private slots:
    void initTestCase() { engine::prepareToolkit(); }

    void init() {
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
        QTest::mouseClick(plot().Command4, Qt::LeftButton);
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    // Whole: the dialog after half a second, counting up to the sets, the canvas repainted
    // while it runs; stopped: everything as before.
    void openingShowsProgressAndStops_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("whole") << false;
        QTest::newRow("stopped") << true;
    }
    void openingShowsProgressAndStops() {
        QFETCH(bool, stop);
        // Long enough to last beyond the half second on a fast machine.
        const std::size_t count = 3 * document::OpeningProgress::kLongOpening;
        const document::Construction large = construction(count);
        const Plot before = state();
        ProgressWatch watch(stop ? std::optional<int>(2000) : std::nullopt);
        PaintCount paints(plot().canvas());
        QElapsedTimer clock;
        clock.start();
        const bool opened = plot().constructionMenu().openKept(large);
        const qint64 took = clock.elapsed();
        QVERIFY2(watch.shownAfterMs.has_value(), "no progress dialog showed");
        QVERIFY2(*watch.shownAfterMs >= document::OpeningProgress::kShowAfterMs - 20,
                 qPrintable(QString::number(*watch.shownAfterMs)));
        QCOMPARE(watch.maximum, static_cast<int>(count));
        QCOMPARE(watch.label, QStringLiteral("Apertura della costruzione (30000 insiemi di "
                                             "curve)\u2026"));
        QVERIFY2(paints.paints > 0, "the plot did not repaint while it opened");
        QCOMPARE(opened, !stop);
        if (stop) {
            QVERIFY(watch.cancelled);
            QVERIFY(state() == before);
            QCOMPARE(plot().constructionMenu().currentConstruction().axes,
                     std::vector<std::size_t>{});
            // Nothing was left to redo, and the next set is the one that would have come.
            QTest::mouseClick(plot().Command5, Qt::LeftButton);
            QCOMPARE(flow_->values().Miocolor, before.Miocolor + 1);
        } else {
            QVERIFY(!watch.cancelled);
            QVERIFY(watch.largest > 0);
            QCOMPARE(plot().constructionMenu().currentConstruction().sets.size(), count);
            QCOMPARE(plot().constructionMenu().currentConstruction().axes,
                     std::vector<std::size_t>{count / 2});
            QVERIFY(took > document::OpeningProgress::kShowAfterMs);
        }
        QVERIFY(messages_->texts.isEmpty());
    }

    // Redone: the same dialog; stopped, the plot as the undo left it and the opening still to
    // redo; redone whole, the plot as it opened.
    void redoingAnOpeningShowsProgressAndStops() {
        QVERIFY(plot().constructionMenu().openKept(
            construction(3 * document::OpeningProgress::kLongOpening)));
        const Plot opened = state();
        plot().document().undo();
        const Plot undone = state();
        QVERIFY(undone.redo);
        {
            ProgressWatch watch(1000);
            plot().document().redo();
            QVERIFY(watch.shownAfterMs.has_value());
            QVERIFY(watch.cancelled);
        }
        QVERIFY(state() == undone);
        {
            ProgressWatch watch(std::nullopt);
            plot().document().redo();
            QVERIFY(watch.shownAfterMs.has_value());
        }
        QVERIFY(state() == opened);
    }

    // Below the bound: no dialog.
    void aSmallerOneShowsNone() {
        ProgressWatch watch(std::nullopt);
        QVERIFY(plot().constructionMenu().openKept(
            construction(document::OpeningProgress::kLongOpening - 1)));
        QVERIFY(!watch.shownAfterMs.has_value());
    }
};

QTEST_MAIN(LargeOpeningTest)
#include "large_opening_test.moc"
