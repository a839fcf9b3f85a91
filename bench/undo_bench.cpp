// Undo on a plot of many curve sets: taking back the last one must not redraw the whole plot, and
// the history must hold a bounded multiple of the canvas image.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "document/plot_document.h"
#include "engine/canvas_widget.h"
#include "engine/numbers.h"
#include "windows/form4.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <string>

namespace bench {

namespace {

constexpr int kSets = 1000;

std::string sizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// A plot window that no other benchmark draws on (one pixel lower than the curve set's, whose
// drawing is the floor), holding kSets curve sets of different swings, each a step.
windows::Form4& plotOfManySets(QSize size) {
    windows::Form4& form = plotWindow(QSize(size.width(), size.height() - 2));
    if (form.document().sets().size() < static_cast<std::size_t>(kSets)) {
        for (int set = static_cast<int>(form.document().sets().size()); set < kSets; ++set) {
            form.Text1->setText(engine::Str(set % 5));
            form.Text2->setText(engine::Str((set % 3) * 0.5));
            form.Command5_Click();
        }
        settle(form);
    }
    return form;
}

// Step 1000 is a multiple of the checkpoints' spacing, 7 steps from the last image on it: its
// undo puts back the squares the set drew from the image taken before it.
void undoLastSet(benchmark::State& state, QSize size) {
    windows::Form4& form = plotOfManySets(size);
    for (auto _ : state) {
        form.document().undo();
        state.PauseTiming();
        settle(form);
        form.document().redo();
        settle(form);
        state.ResumeTiming();
    }
    state.counters["checkpoints"] =
        static_cast<double>(form.document().checkpointPositions().size());
}

// The undos of the last kInRow sets one after another, timed each (the time is one undo's).
constexpr int kInRow = 4;

void undoLastSetsInRow(benchmark::State& state, QSize size) {
    windows::Form4& form = plotOfManySets(size);
    for (auto _ : state) {
        double seconds = 0.0;
        for (int undo = 0; undo < kInRow; ++undo) {
            const auto start = std::chrono::steady_clock::now();
            form.document().undo();
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            settle(form);
        }
        state.SetIterationTime(seconds / kInRow);
        for (int redo = 0; redo < kInRow; ++redo) {
            form.document().redo();
            settle(form);
        }
    }
    if (form.document().sets().size() != static_cast<std::size_t>(kSets)) {
        state.SkipWithError("the redos did not bring the sets back");
    }
}

// What a set drawn adds for its undo: the image of the plot it left, taken when the event loop is
// next idle (the squares the set changed copied, the rest shared with the image before), on the
// window the curve set's figure is drawn on.
void undoImageAfterSet(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    for (auto _ : state) {
        state.PauseTiming();
        form.Command5_Click();
        state.ResumeTiming();
        form.document().keepRecentImage();
        state.PauseTiming();
        settle(form);
        state.ResumeTiming();
    }
}

// The bounding rectangle of the pixels in which the images differ.
QRect differingArea(const QImage& a, const QImage& b) {
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// The same undo's pixels alone: the plot before the last set, put back with one drawImage over
// the area where the set changed pixels, into the plot after it. Checked first: the same pixels
// as the window's canvas after its undo.
void undoLastSetFloor(benchmark::State& state, QSize size) {
    windows::Form4& form = plotOfManySets(size);
    const QImage after = form.canvas().image().copy();
    form.document().undo();
    settle(form);
    const QImage before = form.canvas().image().copy();
    form.document().redo();
    settle(form);
    const QRect area = differingArea(before, after);
    QImage image = after.copy();
    const auto putBack = [&image, area](const QImage& from) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area.topLeft(), from, area);
    };
    putBack(before);
    if (area.isEmpty() || image != before || after != form.canvas().image()) {
        state.SkipWithError("the floor's pixels differ from the window's after its undo");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        putBack(after);
        state.ResumeTiming();
        putBack(before);
        benchmark::ClobberMemory();
    }
    state.counters["area_px"] = static_cast<double>(area.width()) * area.height();
}

// A plot of kClearedSets curve sets, each a step, then cleared by "Cancella gli ultimi dati": the
// clearing's undo brings them all back, its redo draws one set.
constexpr int kClearedSets = 10000;

windows::Form4& clearedPlot(QSize size) {
    static windows::Form4* form = nullptr;
    if (form == nullptr) {
        form = &newPlotFlow(size).form4();
        for (int set = 1; set < kClearedSets; ++set) {
            form->Text1->setText(engine::Str(set % 5));
            form->Text2->setText(engine::Str((set % 3) * 0.5));
            form->Text3->setText(engine::Str(set % 7 * 20 - 60));
            form->Command5_Click();
        }
        form->Text1->setText(engine::Str(0));
        form->Text2->setText(engine::Str(0));
        form->Text3->setText(engine::Str(0));
        form->Command2_Click();
        settle(*form);
    }
    return *form;
}

void undoClearing(benchmark::State& state, QSize size) {
    windows::Form4& form = clearedPlot(size);
    for (auto _ : state) {
        form.document().undo();
        state.PauseTiming();
        if (form.document().sets().size() != static_cast<std::size_t>(kClearedSets)) {
            state.SkipWithError("the clearing's undo did not bring the sets back");
        }
        settle(form);
        form.document().redo();
        settle(form);
        state.ResumeTiming();
    }
}

void redoClearing(benchmark::State& state, QSize size) {
    windows::Form4& form = clearedPlot(size);
    for (auto _ : state) {
        state.PauseTiming();
        form.document().undo();
        settle(form);
        state.ResumeTiming();
        form.document().redo();
        state.PauseTiming();
        if (form.document().sets().size() != 1) {
            state.SkipWithError("the clearing's redo left other than one set");
        }
        settle(form);
        state.ResumeTiming();
    }
}

void historyMemory(benchmark::State& state, QSize size) {
    windows::Form4& form = plotOfManySets(size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(form.document().recordBytes());
    }
    const auto records = static_cast<double>(form.document().recordBytes());
    const auto images = static_cast<double>(form.document().checkpointBytes());
    state.counters["history_kib"] = (records + images) / 1024.0;
    state.counters["records_kib"] = records / 1024.0;
    state.counters["canvas_kib"] =
        static_cast<double>(form.canvas().image().sizeInBytes()) / 1024.0;
}

} // namespace

void registerUndoBenchmarks() {
    {
        // At the larger size only: the plot of 10,000 sets takes a while to draw.
        const QSize size = kSizes[std::size(kSizes) - 1];
        const std::string undo = "undo_clearing_of_10000/" + sizeName(size);
        const std::string redo = "redo_clearing_of_10000/" + sizeName(size);
        benchmark::RegisterBenchmark(undo.c_str(), undoClearing, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(redo.c_str(), redoClearing, size)
            ->Unit(benchmark::kMicrosecond);
        summaryRows().push_back(
            {"undo of a clearing of 10000 curve sets " + sizeName(size) + " / its redo",
             {undo, ""},
             {redo, ""},
             "us",
             3.0});
    }
    for (const QSize size : kSizes) {
        const std::string name = "undo_last_of_1000/" + sizeName(size);
        benchmark::RegisterBenchmark(name.c_str(), undoLastSet, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), undoLastSetFloor, size)
            ->Unit(benchmark::kMicrosecond);
        const std::string inRow = "undo_each_of_last_4_of_1000/" + sizeName(size);
        benchmark::RegisterBenchmark(inRow.c_str(), undoLastSetsInRow, size)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        summaryRows().push_back(
            {"undo of the last of 1000 curve sets " + sizeName(size) + " / one curve set drawn",
             {name, ""},
             {"curve_set/" + sizeName(size) + "/no_chords", ""},
             "us",
             2.0});
        summaryRows().push_back({"undo of the last of 1000 curve sets " + sizeName(size) +
                                     " / its pixels put back alone",
                                 {name, ""},
                                 {name + "/floor", ""},
                                 "us",
                                 0.0});
        const std::string image = "undo_image_after_curve_set/" + sizeName(size);
        benchmark::RegisterBenchmark(image.c_str(), undoImageAfterSet, size)
            ->Unit(benchmark::kMicrosecond);
        summaryRows().push_back({"undo's image taken when idle after a curve set " +
                                     sizeName(size) + " / one curve set drawn",
                                 {image, ""},
                                 {"curve_set/" + sizeName(size) + "/no_chords", ""},
                                 "us",
                                 0.0});
        summaryRows().push_back({"undo of each of the last 4 of 1000 curve sets in a row " +
                                     sizeName(size) + " / one curve set drawn",
                                 {inRow, ""},
                                 {"curve_set/" + sizeName(size) + "/no_chords", ""},
                                 "us",
                                 2.0});
        const std::string memory = "undo_history_memory/" + sizeName(size);
        benchmark::RegisterBenchmark(memory.c_str(), historyMemory, size)
            ->Iterations(1)
            ->Repetitions(1);
        summaryRows().push_back(
            {"undo history after 1000 curve sets " + sizeName(size) + " / canvas image",
             {memory, "history_kib"},
             {memory, "canvas_kib"},
             "KiB",
             5.0});
        summaryRows().push_back(
            {"undo history's records alone " + sizeName(size) + " / canvas image",
             {memory, "records_kib"},
             {memory, "canvas_kib"},
             "KiB",
             1.0});
    }
}

} // namespace bench
