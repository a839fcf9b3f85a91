// What the hot exit costs the drawing: a curve set drawn on a plot whose work the hot exit
// follows, beside the same set on a plot it does not follow (the same pixels, checked); and what
// it does at most once a second on the drawing thread, taking the plot's work for the file, and
// on its own thread, writing the file, for plots of 1,000 and 10,000 sets.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "document/construction_file.h"
#include "document/construction_menu.h"
#include "recovery/hot_exit.h"
#include "recovery/plot_recovery.h"
#include "recovery/recovery_file.h"
#include "windows/form4.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench {

namespace {

constexpr QSize kSize{1280, 1020};

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The plot whose work is kept, and the one beside it that nothing follows.
struct Plots {
    windows::Form4& followed;
    windows::Form4& alone;
};
Plots& plots() {
    static std::unique_ptr<recovery::HotExit> hotExit;
    static std::unique_ptr<Plots> both;
    if (!both) {
        hotExit = std::make_unique<recovery::HotExit>(
            folder().filePath(QStringLiteral("recovery.morventa")));
        windows::Form4& followed = newPlotFlow(kSize).form4();
        new recovery::PlotRecovery(*hotExit, followed);
        both = std::make_unique<Plots>(Plots{followed, newPlotFlow(kSize).form4()});
    }
    return *both;
}

void curveSet(benchmark::State& state, bool followed) {
    windows::Form4& form = followed ? plots().followed : plots().alone;
    for (auto _ : state) {
        form.Command5_Click();
        state.PauseTiming();
        settle(form);
        state.ResumeTiming();
    }
    // Repetitions interleave in any order: the plot behind draws sets until both have drawn as
    // many, and then they must show the same pixels.
    windows::Form4& a = plots().followed;
    windows::Form4& b = plots().alone;
    while (a.document().sets().size() != b.document().sets().size()) {
        (a.document().sets().size() < b.document().sets().size() ? a : b).Command5_Click();
    }
    settle(a);
    settle(b);
    if (a.plot().canvasImage() != b.plot().canvasImage()) {
        state.SkipWithError("the followed plot differs from the other");
    }
}

// A plot of this many sets, the window's own set repeated.
windows::Form4& plotOf(int sets) {
    static std::map<int, windows::Form4*> windows;
    windows::Form4*& form = windows[sets];
    if (form == nullptr) {
        form = &newPlotFlow(kSize).form4();
        document::Construction construction = form->constructionMenu().currentConstruction();
        const curves::CurveSet set = construction.sets.front();
        construction.sets.assign(static_cast<std::size_t>(sets), set);
        form->constructionMenu().openKept(construction);
        settle(*form);
    }
    return *form;
}

void takeWork(benchmark::State& state, int sets) {
    const document::ConstructionMenu& menu = plotOf(sets).constructionMenu();
    std::size_t taken = 0;
    for (auto _ : state) {
        bool unsaved = menu.hasUnsavedSets();
        document::Construction work = menu.currentConstruction();
        benchmark::DoNotOptimize(unsaved);
        benchmark::DoNotOptimize(work.sets.data());
        taken = work.sets.size();
    }
    state.counters["sets"] = static_cast<double>(taken);
}

void writeWork(benchmark::State& state, int sets) {
    const document::Construction work = plotOf(sets).constructionMenu().currentConstruction();
    const QString path = folder().filePath(QStringLiteral("write.morventa"));
    for (auto _ : state) {
        if (!recovery::writeKeptWork(path, work).isEmpty()) {
            state.SkipWithError("the recovery file was not written");
            break;
        }
    }
}

} // namespace

void registerRecoveryBenchmarks() {
    // As many sets on each, for the same pixels.
    benchmark::RegisterBenchmark("hot_exit/curve_set", curveSet, true)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1000);
    benchmark::RegisterBenchmark("hot_exit/curve_set/floor", curveSet, false)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1000);
    summaryRows().push_back({"curve set on a plot the hot exit follows / on one it does not",
                             {"hot_exit/curve_set", ""},
                             {"hot_exit/curve_set/floor", ""},
                             "us",
                             1.1});
    for (const int sets : {1000, 10000}) {
        const std::string count = std::to_string(sets);
        benchmark::RegisterBenchmark(("hot_exit/take_work/" + count).c_str(), takeWork, sets)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("hot_exit/write/" + count).c_str(), writeWork, sets)
            ->Unit(benchmark::kMillisecond);
        // Once a second at most, on the drawing thread: against drawing one set there.
        summaryRows().push_back(
            {"taking the work of " + count + " sets for the recovery file / drawing one set",
             {"hot_exit/take_work/" + count, ""},
             {"hot_exit/curve_set/floor", ""},
             "us",
             1.0});
    }
}

} // namespace bench
