// Many curve sets in a row on one plot window: the retained canvas must not make later sets
// slower, nor the process bigger.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "windows/form4.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace bench {

namespace {

constexpr int kBlock = 1000;
// Memory is compared from where the undo history holds all the steps and canvas images it keeps.
constexpr int kHistoryFull = 1100;

void manyCurveSets(benchmark::State& state, int sets) {
    // A window of its own size, so no other benchmark has drawn on it before.
    windows::Form4& form = plotWindow(QSize(1280, 1023));
    double firstBlockMs = 0.0;
    double lastBlockMs = 0.0;
    double earlyKiB = 0.0;
    double lastKiB = 0.0;
    for (auto _ : state) {
        QElapsedTimer block;
        block.start();
        for (int set = 1; set <= sets; ++set) {
            // A set and the repaint it asks for, as one press of the button gives.
            form.Command5_Click();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (set == std::min(kHistoryFull, sets)) {
                state.PauseTiming();
                earlyKiB = static_cast<double>(residentKiB());
                state.ResumeTiming();
            }
            if (set % kBlock == 0) {
                const double ms = static_cast<double>(block.nsecsElapsed()) / 1e6;
                if (set == kBlock) {
                    firstBlockMs = ms;
                }
                lastBlockMs = ms;
                block.restart();
            }
        }
        lastKiB = static_cast<double>(residentKiB());
    }
    state.counters["first_1000_ms"] = firstBlockMs;
    state.counters["last_1000_ms"] = lastBlockMs;
    state.counters["rss_history_full_kib"] = earlyKiB;
    state.counters["rss_after_last_kib"] = lastKiB;
}

} // namespace

void registerEnduranceBenchmark(int curveSets) {
    const std::string name = "curve_sets_in_a_row/" + std::to_string(curveSets);
    benchmark::RegisterBenchmark(name.c_str(), manyCurveSets, curveSets)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    summaryRows().push_back(
        {"last 1000 of " + std::to_string(curveSets) + " curve sets / first 1000",
         {name, "last_1000_ms"},
         {name, "first_1000_ms"},
         "ms",
         1.1});
    summaryRows().push_back(
        {"resident memory after " + std::to_string(curveSets) + " curve sets / after " +
             std::to_string(std::min(kHistoryFull, curveSets)) + ", the undo history full",
         {name, "rss_after_last_kib"},
         {name, "rss_history_full_kib"},
         "KiB",
         1.01});
}

} // namespace bench
