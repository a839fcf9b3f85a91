// Opening a construction file of 1,000 and of 10,000 curve sets on the plot window (reading,
// checking and drawing them), beside two floors: drawing them directly, the construction run of
// every set and its shapes written into a QImage with fillRect and drawLine, checked to the
// window's pixels after the opening (0 differ); and the same sets drawn through CALCOLA by the
// window's buttons, their inputs typed into the boxes (other work: the boxes are parsed).
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/floor_sink.h"
#include "bench/summary.h"

#include "document/construction_menu.h"
#include "document/figure_records.h"
#include "document/plot_document.h"
#include "engine/canvas_widget.h"
#include "engine/numbers.h"
#include "engine/palette.h"
#include "windows/form4.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

void drawDirectly(QImage& image, const std::vector<figure::FigureRecord>& records,
                  const QRect& client) {
    image.fill(engine::windowColour());
    QPainter painter(&image);
    painter.setClipRect(client);
    FloorSink sink(painter);
    for (const figure::FigureRecord& record : records) {
        figure::replay(record, sink);
    }
}

void drawSetsDirectly(benchmark::State& state, int sets) {
    windows::Form4& form = separatePlotFlow(kSize).form4();
    const QString path = constructionFile(form, sets);
    if (!form.constructionMenu().openFrom(path, false)) {
        state.SkipWithError("the construction did not open");
        return;
    }
    settle(form);
    // Every set of the file, duplicates included, after what the clearing drew (the axes): the
    // figure itself keeps one record of sets drawn alike.
    std::vector<figure::FigureRecord> records;
    for (const figure::FigureRecord& record : form.plot().figure().records()) {
        if (record.kind != figure::FigureRecord::Kind::CurveSet) {
            records.push_back(record);
        }
    }
    for (const curves::CurveSet& set : form.document().sets()) {
        figure::FigureRecord record;
        record.kind = figure::FigureRecord::Kind::CurveSet;
        record.mapping = form.plot().mapping();
        record.set = set;
        records.push_back(record);
    }
    const QImage& canvas = form.canvas().image();
    QImage image(canvas.size(), canvas.format());
    const QRect client = form.canvas().mapping().client();
    drawDirectly(image, records, client);
    long long differing = 0;
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            differing += image.pixel(x, y) != canvas.pixel(x, y) ? 1 : 0;
        }
    }
    if (differing != 0) {
        state.SkipWithError(
            ("the floor's pixels differ from the window's: " + std::to_string(differing)).c_str());
        return;
    }
    for (auto _ : state) {
        drawDirectly(image, records, client);
        benchmark::ClobberMemory();
    }
    state.counters["records"] = static_cast<double>(records.size());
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
    // 100,000 sets take a minute or two to set up and time; only when asked for
    // (MORVENTA_BENCH_LARGE=1), so that the test command's single run stays short.
    std::vector<int> sizes = {1000, 10000};
    if (qEnvironmentVariableIntValue("MORVENTA_BENCH_LARGE") == 1) {
        sizes.push_back(100000);
    }
    for (const int sets : sizes) {
        const std::string base = "construction_open/" + std::to_string(sets);
        benchmark::RegisterBenchmark(base.c_str(), openFile, sets)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sets > 10000  ? 1
                         : sets > 1000 ? 2
                                       : 5);
        benchmark::RegisterBenchmark((base + "/direct").c_str(), drawSetsDirectly, sets)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sets > 10000  ? 1
                         : sets > 1000 ? 2
                                       : 5);
        benchmark::RegisterBenchmark((base + "/floor").c_str(), drawSets, sets)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(sets > 10000  ? 1
                         : sets > 1000 ? 2
                                       : 5);
        summaryRows().push_back(
            {"opening a file of " + std::to_string(sets) + " curve sets / drawing them directly",
             {base, ""},
             {base + "/direct", ""},
             "us",
             1.2});
        summaryRows().push_back({"opening a file of " + std::to_string(sets) +
                                     " curve sets / drawing them through the buttons (other work)",
                                 {base, ""},
                                 {base + "/floor", ""},
                                 "us",
                                 0.0});
    }
}

} // namespace bench
