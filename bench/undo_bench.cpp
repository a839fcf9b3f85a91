// Undo on a plot of many curve sets: taking back the last one must not redraw the whole plot, and
// the history must hold a bounded multiple of the canvas image.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "document/plot_document.h"
#include "engine/canvas_widget.h"
#include "engine/numbers.h"
#include "windows/form4.h"

#include <benchmark/benchmark.h>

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

// Step 1000 is a multiple of the checkpoints' spacing, so its undo starts from the one 8 steps
// back and draws 7 sets again: the slowest place within the spacing.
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
    for (const QSize size : kSizes) {
        const std::string name = "undo_last_of_1000/" + sizeName(size);
        benchmark::RegisterBenchmark(name.c_str(), undoLastSet, size)
            ->Unit(benchmark::kMicrosecond);
        summaryRows().push_back(
            {"undo of the last of 1000 curve sets " + sizeName(size) + " / one curve set drawn",
             {name, ""},
             {"curve_set/" + sizeName(size) + "/no_chords", ""},
             "us",
             10.0});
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
