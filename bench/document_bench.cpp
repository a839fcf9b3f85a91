// Opening a construction file of 1,000 and of 10,000 curve sets on the plot window (reading,
// checking and drawing them), beside its floor: the same sets drawn through CALCOLA by the
// window's buttons, their inputs typed into the boxes.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "document/construction_menu.h"
#include "engine/numbers.h"
#include "windows/form4.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

namespace {

// A window of its own size, so that no other benchmark has drawn on it.
constexpr QSize kSize{1280, 1022};

// The inputs of set i: increments, start points and chords that vary from set to set.
struct SetInputs {
    double t1;
    double t2;
    double X;
    double Y;
    bool chords;
};
SetInputs inputsOf(int i) {
    return {static_cast<double>(i % 3), 0.25 * (i % 5), i % 4 == 3 ? 20.0 : 0.0,
            i % 7 == 6 ? -15.0 : 0.0, i % 2 == 0};
}

// The sets drawn through the buttons, after a clearing (which draws one set itself).
void drawThroughTheButtons(windows::Form4& form, int sets) {
    form.Command2_Click();
    for (int i = 1; i < sets; ++i) {
        const SetInputs in = inputsOf(i);
        form.Text1->setText(engine::Str(in.t1));
        form.Text2->setText(engine::Str(in.t2));
        form.Text3->setText(engine::Str(in.X));
        form.Text4->setText(engine::Str(in.Y));
        if (in.chords) {
            form.Command4_Click();
        } else {
            form.Command5_Click();
        }
    }
}

// The construction file of those sets, written once by the window itself.
QString constructionFile(windows::Form4& form, int sets) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sets-%1.morventa").arg(sets));
    if (!QFileInfo::exists(path)) {
        drawThroughTheButtons(form, sets);
        form.constructionMenu().saveTo(path);
    }
    return path;
}

void openFile(benchmark::State& state, int sets) {
    windows::Form4& form = separatePlotFlow(kSize).form4();
    const QString path = constructionFile(form, sets);
    for (auto _ : state) {
        if (!form.constructionMenu().openFrom(path, false)) {
            state.SkipWithError("the construction did not open");
            break;
        }
        settle(form);
    }
}

void drawSets(benchmark::State& state, int sets) {
    windows::Form4& form = separatePlotFlow(kSize).form4();
    for (auto _ : state) {
        drawThroughTheButtons(form, sets);
        settle(form);
    }
}

} // namespace

void registerDocumentBenchmarks() {
    for (const int sets : {1000, 10000}) {
        const std::string base = "construction_open/" + std::to_string(sets);
        benchmark::RegisterBenchmark(base.c_str(), openFile, sets)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sets > 1000 ? 2 : 5);
        benchmark::RegisterBenchmark((base + "/floor").c_str(), drawSets, sets)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sets > 1000 ? 2 : 5);
        summaryRows().push_back({"opening a file of " + std::to_string(sets) +
                                     " curve sets / drawing them through CALCOLA",
                                 {base, ""},
                                 {base + "/floor", ""},
                                 "us",
                                 1.1});
    }
}

} // namespace bench
