// One curve set and one calibration figure drawn by the program's windows, each beside its floor:
// the same pixels put into an image of the same size with plain QPainter calls. Each floor runs
// the construction itself, on plain numbers (no text boxes), and is checked to give exactly the
// window's pixels before it is timed.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/shared_values.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace bench {

namespace {

// Gives 1280 x 1024 as "1280x1024". Benchmark names and summary labels are both built from it.
std::string sizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The plainest canvas: the construction's dots as filled squares (a dot of 3 pixels is a whole
// 3 x 3 square on the canvas) and its chords as square-capped lines, into a QImage.
class PixelCanvas : public curves::Canvas {
public:
    PixelCanvas(QImage& image, float scaleWidth, float scaleHeight)
        : painter_(&image), width_(scaleWidth), height_(scaleHeight),
          xPixels_(image.width() / static_cast<double>(scaleWidth)),
          yPixels_(image.height() / static_cast<double>(scaleHeight)) {}

    void setScaleWidth(float width) override {
        width_ = width;
        xPixels_ = painter_.device()->width() / static_cast<double>(width);
    }
    void setScaleHeight(float height) override {
        height_ = height;
        yPixels_ = painter_.device()->height() / static_cast<double>(height);
    }
    float scaleWidth() const override { return width_; }
    float scaleHeight() const override { return height_; }
    void setPenWidth(int pixels) override { pen_ = pixels; }
    void dot(float x, float y, curves::PaletteIndex colour) override {
        const int left = static_cast<int>(std::floor(static_cast<double>(x) * xPixels_));
        const int top = static_cast<int>(std::floor(static_cast<double>(y) * yPixels_));
        painter_.fillRect(left - pen_ / 2, top - pen_ / 2, pen_, pen_,
                          QColor(engine::paletteColour(colour)));
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override {
        painter_.setPen(
            QPen(QColor(engine::paletteColour(colour)), pen_, Qt::SolidLine, Qt::SquareCap));
        painter_.drawLine(
            QPointF(static_cast<double>(x1) * xPixels_, static_cast<double>(y1) * yPixels_),
            QPointF(static_cast<double>(x2) * xPixels_, static_cast<double>(y2) * yPixels_));
    }
    void clear() override {}

protected:
    QPainter painter_;
    float width_;
    float height_;
    double xPixels_;
    double yPixels_;
    int pen_ = 1;
};

// The plot window's answers as plain numbers: the segment values, the colour, the four inputs
// (what the boxes hold, "0") and the chords request.
class PlainHost : public curves::PlotHost {
public:
    PlainHost(const windows::SharedValues& values, bool chords)
        : values_(values), colour_(values.Miocolor), chords_(chords) {}
    curves::SegmentValue VALa() const override { return values_.VALa; }
    curves::SegmentValue VALb() const override { return values_.VALb; }
    curves::SegmentValue VALc() const override { return values_.VALc; }
    curves::SegmentValue VALd() const override { return values_.VALd; }
    curves::PaletteIndex Miocolor() const override { return colour_; }
    void setMiocolor(curves::PaletteIndex value) override { colour_ = value; }
    double LeggiText1() override { return 0.0; }
    double LeggiText2() override { return 0.0; }
    double LeggiText3() override { return 0.0; }
    double LeggiText4() override { return 0.0; }
    bool chordsWanted() const override { return chords_; }
    void message(const std::string& /*text*/) override {}

private:
    const windows::SharedValues& values_;
    curves::PaletteIndex colour_;
    bool chords_;
};

// One curve set the plainest way onto image, from the window's members and values as they
// stand; the window is left as it was.
void plainCurveSet(QImage& image, app::Flow& flow, bool chords) {
    windows::Form4& form = flow.form4();
    curves::PlotMembers m = form.m;
    PlainHost host(flow.values(), chords);
    PixelCanvas canvas(image, form.canvas().scaleWidth(), form.canvas().scaleHeight());
    curves::CALCOLA(m, host, canvas);
}

long long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return static_cast<long long>(a.width()) * a.height() + 1;
    }
    long long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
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

// The same set's pixels alone: the construction on plain numbers, drawn plainly. Checked first
// against a set the window draws: from the same canvas, the same pixels.
void curveSetFloor(benchmark::State& state, QSize size, bool chords) {
    app::Flow& flow = plotFlow(size);
    windows::Form4& form = plotWindow(size);
    QImage image = form.canvas().image().copy();
    plainCurveSet(image, flow, chords);
    if (chords) {
        form.Command4_Click();
    } else {
        form.Command5_Click();
    }
    settle(form);
    const long long differing = differingPixels(image, form.canvas().image());
    if (differing != 0) {
        state.SkipWithError(
            ("the floor's pixels differ from the window's: " + std::to_string(differing)).c_str());
        return;
    }
    for (auto _ : state) {
        plainCurveSet(image, flow, chords);
        benchmark::ClobberMemory();
    }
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

// The calibration figure the plainest way: the construction itself on a plain canvas, its axes
// as square-capped lines and its one-pixel dots gathered and put down by one point call per run
// of a colour, into a QImage.
class PointsCanvas : public PixelCanvas {
public:
    PointsCanvas(QImage& image, float scaleWidth, float scaleHeight)
        : PixelCanvas(image, scaleWidth, scaleHeight) {
        points_.reserve(4096);
    }
    ~PointsCanvas() override { flush(); }
    PointsCanvas(const PointsCanvas&) = delete;
    PointsCanvas& operator=(const PointsCanvas&) = delete;

    void dot(float x, float y, curves::PaletteIndex colour) override {
        const double px = std::floor(static_cast<double>(x) * xPixels_);
        const double py = std::floor(static_cast<double>(y) * yPixels_);
        // Far outside the image: nothing to draw, and no integer to overflow.
        if (!(std::abs(px) < 1e6 && std::abs(py) < 1e6)) {
            return;
        }
        if (pen_ != 1) {
            flush();
            PixelCanvas::dot(x, y, colour);
            return;
        }
        const QRgb rgb = engine::paletteColour(colour);
        if (rgb != colour_) {
            flush();
            colour_ = rgb;
        }
        points_.emplace_back(static_cast<int>(px), static_cast<int>(py));
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override {
        flush();
        PixelCanvas::line(x1, y1, x2, y2, colour);
    }

private:
    void flush() {
        if (points_.empty()) {
            return;
        }
        painter_.setPen(QPen(QColor(colour_), 1));
        painter_.drawPoints(points_.data(), static_cast<int>(points_.size()));
        points_.clear();
    }

    QRgb colour_ = 0;
    std::vector<QPoint> points_;
};

// The construction on plain numbers, from the window's members and factor as they stand.
void plainCalibration(QImage& image, windows::Form2& form, double factor) {
    curves::CalibrationMembers m = form.m;
    PointsCanvas canvas(image, form.canvas().scaleWidth(), form.canvas().scaleHeight());
    curves::COORDINATE(m, factor, canvas);
}

// The same figure drawn the plainest way. Checked first: on a cleared canvas and on an image of
// the window colour, the window's figure and the floor's have the same pixels.
void calibrationFloor(benchmark::State& state, QSize size) {
    app::Flow& flow = calibrationFlow(size);
    windows::Form2& form = flow.form2();
    form.canvas().clear();
    form.COORDINATE();
    settle(form);
    QImage image(form.canvas().image().size(), QImage::Format_RGB32);
    image.fill(engine::windowColour());
    plainCalibration(image, form, flow.values().Incr);
    const long long differing = differingPixels(image, form.canvas().image());
    if (differing != 0) {
        state.SkipWithError(
            ("the floor's pixels differ from the window's: " + std::to_string(differing)).c_str());
        return;
    }
    for (auto _ : state) {
        plainCalibration(image, form, flow.values().Incr);
        benchmark::ClobberMemory();
    }
}

} // namespace

void registerDrawingBenchmarks() {
    for (const QSize size : kSizes) {
        for (const bool chords : {false, true}) {
            const std::string name =
                "curve_set/" + sizeName(size) + (chords ? "/chords" : "/no_chords");
            benchmark::RegisterBenchmark(name.c_str(), curveSet, size, chords)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/floor").c_str(), curveSetFloor, size, chords)
                ->Unit(benchmark::kMicrosecond);
            summaryRows().push_back({"curve set " + sizeName(size) +
                                         (chords ? ", chords" : ", no chords") +
                                         " / its pixels alone",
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
