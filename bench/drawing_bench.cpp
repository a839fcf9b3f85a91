// One curve set and one calibration figure drawn by the program's windows, each beside its floor:
// the same pixels put into an image of the same size with plain QPainter calls.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "engine/canvas_widget.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

namespace {

// The construction reads each of the four plot inputs at each of its steps.
constexpr int kParsesPerCurveSet = curves::kStepCount * 4;

// Gives 1280 x 1024 as "1280x1024". Benchmark names and summary labels are both built from it.
std::string sizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Times one click handler per iteration. The window comes from the shared fixtures and is opened
// before the loop, so opening it is not part of the figure.
void curveSet(benchmark::State& state, QSize size, bool chords) {
    windows::Form4& form = plotWindow(size);
    for (auto _ : state) {
        if (chords) {
            form.Command4_Click();
        } else {
            form.Command5_Click();
        }
        // The repaint runs with the clock stopped, so only the handler is measured, and its queued
        // events do not spill into the next iteration.
        state.PauseTiming();
        settle(form);
        state.ResumeTiming();
    }
}

// The same dots as filled 3 x 3 squares and the same chords as 1-pixel lines, then as many
// locale-aware parses of the inputs' text as the construction makes.
void curveSetFloor(benchmark::State& state, QSize size, bool chords) {
    // Recorded before the loop, so that the construction itself stays out of the floor and only
    // painting and parsing are timed.
    const std::vector<DrawCall> calls = recordCurveSet(plotFlow(size), chords);
    QImage image(plotWindow(size).canvas().image().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString input = QStringLiteral("0");
    for (auto _ : state) {
        QPainter painter(&image);
        for (const DrawCall& call : calls) {
            if (call.isLine) {
                painter.setPen(QPen(QColor(call.colour), call.penWidth));
                painter.drawLine(QPointF(call.x1, call.y1), QPointF(call.x2, call.y2));
            } else {
                // The recorded point is the middle pixel of the square: a dot at (100, 50) fills
                // columns 99 to 101 and rows 49 to 51. Dots come already rounded down to whole
                // pixels, so the casts drop nothing.
                painter.fillRect(static_cast<int>(call.x1) - 1, static_cast<int>(call.y1) - 1, 3, 3,
                                 QColor(call.colour));
            }
        }
        // Ended by hand so that finishing the painter falls before the parses and inside the timed
        // part.
        painter.end();
        double sum = 0.0;
        for (int i = 0; i < kParsesPerCurveSet; ++i) {
            bool ok = false;
            sum += QLocale().toDouble(input, &ok);
            // Without this and the use of the sum below, the compiler could drop the parses, as
            // nothing else reads them.
            benchmark::DoNotOptimize(ok);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.counters["calls"] = static_cast<double>(calls.size());
}

// Same pattern as the curve set: the window is opened outside the loop and the repaint is kept off
// the clock.
void calibrationFigure(benchmark::State& state, QSize size) {
    windows::Form2& form = calibrationWindow(size);
    for (auto _ : state) {
        form.COORDINATE();
        state.PauseTiming();
        settle(form);
        state.ResumeTiming();
    }
}

// The same axes, and the same 3600 dots in one batched point call.
void calibrationFloor(benchmark::State& state, QSize size) {
    // Sorting the calls into one list of axes and one of dots is done once, before timing, so that
    // the loop holds only the two batched calls.
    const std::vector<DrawCall> calls = recordCalibration(calibrationFlow(size));
    std::vector<QPoint> points;
    std::vector<QLineF> axes;
    QRgb dotColour = 0;
    for (const DrawCall& call : calls) {
        if (call.isLine) {
            axes.emplace_back(call.x1, call.y1, call.x2, call.y2);
        } else {
            points.emplace_back(static_cast<int>(call.x1), static_cast<int>(call.y1));
            // One pen draws the whole batch, so the colour of the last recorded dot is used for
            // all of them.
            dotColour = call.colour;
        }
    }
    QImage image(calibrationWindow(size).canvas().image().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLines(axes.data(), static_cast<int>(axes.size()));
        painter.setPen(QPen(QColor(dotColour), 1));
        painter.drawPoints(points.data(), static_cast<int>(points.size()));
        painter.end();
        benchmark::ClobberMemory();
    }
    // Lets a reader of the results check how many dots the recording really gave.
    state.counters["dots"] = static_cast<double>(points.size());
}

} // namespace

// Registers each benchmark with its floor and adds the summary row that compares them. Rows find
// their benchmarks by name, so a name changed here must change in the row as well; sharing one
// string keeps them together.
void registerDrawingBenchmarks() {
    for (const QSize size : kSizes) {
        // Two sizes by two chord settings give four pairs, for example
        // "curve_set/1280x1024/chords" and "curve_set/1280x1024/chords/floor".
        for (const bool chords : {false, true}) {
            const std::string name =
                "curve_set/" + sizeName(size) + (chords ? "/chords" : "/no_chords");
            benchmark::RegisterBenchmark(name.c_str(), curveSet, size, chords)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/floor").c_str(), curveSetFloor, size, chords)
                ->Unit(benchmark::kMicrosecond);
            summaryRows().push_back(
                {"curve set " + sizeName(size) + (chords ? ", chords" : ", no chords"),
                 {name, ""},
                 {name + "/floor", ""},
                 "us",
                 1.5});
        }
    }
    for (const QSize size : kSizes) {
        const std::string name = "calibration_figure/" + sizeName(size);
        benchmark::RegisterBenchmark(name.c_str(), calibrationFigure, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), calibrationFloor, size)
            ->Unit(benchmark::kMicrosecond);
        summaryRows().push_back(
            {"calibration figure " + sizeName(size), {name, ""}, {name + "/floor", ""}, "us", 1.5});
    }
}

} // namespace bench
