// What the windows ask Qt to repaint after a curve set and after a scroll change, and what that
// repaint costs, beside the floor of copying the same area out of the retained image.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "engine/canvas_widget.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace {

// Forms the size part of the benchmark names, such as 1280x1024. Summary rows find their figures
// by these names, so both must be built with it.
std::string sizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The bounding box of the client pixels that differ between two images.
QRect changedBounds(const QImage& before, const QImage& after, QSize client) {
    // Starts null, and uniting a null rectangle with a pixel gives that pixel. Differences at (3,
    // 5) and (10, 7) give a box 8 wide and 3 high, an area of 24; identical images leave it null,
    // with area 0.
    QRect bounds;
    for (int y = 0; y < client.height(); ++y) {
        // Reading rows as QRgb needs 32-bit pixels in both images, and both must be at least as
        // large as `client`.
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < client.width(); ++x) {
            if (a[x] != b[x]) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Puts the window in the state before a change, makes the change and reports what it damaged.
struct Change {
    // Runs untimed before each change and must restore a state from which `make` has something to
    // repaint.
    std::function<void()> prepare;
    // Makes the change, also untimed; only the repaint that follows it is measured.
    std::function<void()> make;
};

// Works in two passes. The first makes the change once to find the damage and the changed pixels;
// the second repeats it under the timer, which runs only while waiting for the paint. So damage_px
// and changed_px come from the first pass, painted_px from the last iteration.
void repaintAfter(benchmark::State& state, QWidget& window, engine::CanvasWidget& canvas,
                  const Change& change) {
    change.prepare();
    settle(window);
    // A deep copy, because the canvas goes on drawing into its own image.
    const QImage before = canvas.image().copy();
    change.make();
    // Read before the event loop runs again, as the canvas hands its pending damage over from a
    // timer there.
    const long long damage = area(QRegion(canvas.pendingDamage()));
    PaintWatch watch(window);
    watch.waitForPaint();
    const QRect changed = changedBounds(before, canvas.image(), canvas.size());
    QRegion painted = watch.painted();
    for (auto _ : state) {
        state.PauseTiming();
        change.prepare();
        settle(window);
        change.make();
        // Drops the pieces recorded while preparing and settling; otherwise waitForPaint() would
        // return at once and the area would include them.
        watch.reset();
        state.ResumeTiming();
        watch.waitForPaint();
        state.PauseTiming();
        painted = watch.painted();
        state.ResumeTiming();
    }
    state.counters["window_px"] = static_cast<double>(window.width()) * window.height();
    state.counters["changed_px"] = static_cast<double>(area(QRegion(changed)));
    state.counters["damage_px"] = static_cast<double>(damage);
    state.counters["painted_px"] = static_cast<double>(area(painted));
}

void curveSetRepaint(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    // Nothing is prepared: each click draws over what the previous one left.
    repaintAfter(state, form, form.canvas(), {[] {}, [&form] { form.Command5_Click(); }});
}

// The simpler damage tracking the canvas's squares are measured against: the same drawing calls
// into a plain widget's image, each asking Qt to repaint its own rectangle (update(rect)), which
// Qt merges into a region itself.
class PerCallCanvas : public QWidget {
public:
    explicit PerCallCanvas(QSize size) : image_(size, QImage::Format_RGB32) {
        // The image covers the whole widget, so Qt need not fill the background before
        // paintEvent().
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);
        image_.fill(Qt::white);
        resize(size);
    }

    // update() only schedules a repaint, so nothing reaches the widget until the event loop runs,
    // by which time the painter on the image has ended.
    void draw(const std::vector<DrawCall>& calls) {
        QPainter painter(&image_);
        for (const DrawCall& call : calls) {
            if (call.isLine) {
                painter.setPen(QPen(QColor(call.colour), call.penWidth));
                painter.drawLine(QPointF(call.x1, call.y1), QPointF(call.x2, call.y2));
                // The rectangle must hold the pen's width as well as the line's geometry. A line
                // from (10.2, 20.7) to (5.5, 30.1) with pen 1 is normalized, since its x runs
                // backwards, and rounded outwards to x 5, y 20, 6 by 11; a reach of 2 makes it x
                // 3, y 18, 10 by 15. The margin also keeps an exactly horizontal or vertical line
                // from giving an empty rectangle.
                const int reach = call.penWidth + 1;
                update(QRectF(QPointF(call.x1, call.y1), QPointF(call.x2, call.y2))
                           .normalized()
                           .toAlignedRect()
                           .adjusted(-reach, -reach, reach, reach));
            } else {
                // The box is centred on the dot's pixel: a dot at (100, 50) fills 99 to 101 across
                // and 49 to 51 down.
                const QRect dot(static_cast<int>(call.x1) - 1, static_cast<int>(call.y1) - 1, 3, 3);
                painter.fillRect(dot, QColor(call.colour));
                update(dot);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        // Copies rectangle by rectangle, not the bounding box, so the cost follows the merged
        // region that Qt asks for.
        for (const QRect& rect : event->region()) {
            painter.drawImage(rect.topLeft(), image_, rect);
        }
    }

private:
    QImage image_;
};

void perCallCurveSetRepaint(benchmark::State& state, QSize size) {
    // Recorded once, outside the loop, so each iteration replays identical calls at the plot
    // window's own pixel positions.
    const std::vector<DrawCall> calls = recordCurveSet(plotFlow(size), false);
    auto canvas = std::make_unique<PerCallCanvas>(size);
    canvas->show();
    QElapsedTimer timer;
    timer.start();
    // Until the window is exposed Qt sends it no paint events, and the measured waits would run
    // into their timeout. After 3 seconds the benchmark goes on regardless.
    while ((canvas->windowHandle() == nullptr || !canvas->windowHandle()->isExposed()) &&
           timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    settle(*canvas);
    PaintWatch watch(*canvas);
    QRegion painted;
    for (auto _ : state) {
        state.PauseTiming();
        settle(*canvas);
        // The drawing itself stays untimed; the timer covers only the repaint that its update()
        // calls scheduled.
        canvas->draw(calls);
        watch.reset();
        state.ResumeTiming();
        watch.waitForPaint();
        state.PauseTiming();
        painted = watch.painted();
        state.ResumeTiming();
    }
    state.counters["painted_px"] = static_cast<double>(area(painted));
    // Shows how far Qt merged the rectangles of the single calls.
    state.counters["rectangles"] = static_cast<double>(painted.rectCount());
}

void scrollChangeRepaint(benchmark::State& state, QSize size) {
    windows::Form2& form = calibrationWindow(size);
    // A step to a larger factor draws over the earlier figures; the step back down that
    // prepares the next one clears the canvas, as the window does.
    repaintAfter(
        state, form, form.canvas(),
        {[&form] { form.HScroll1->setValue(10); }, [&form] { form.HScroll1->setValue(11); }});
}

void wholeWindowRepaint(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    settle(form);
    PaintWatch watch(form);
    for (auto _ : state) {
        // The reset can safely follow update(), which only posts the request; the paint itself
        // happens inside waitForPaint().
        form.canvas().update();
        watch.reset();
        watch.waitForPaint();
    }
    state.counters["painted_px"] = static_cast<double>(area(watch.painted()));
}

// The same repaint with the pool's threads on the processor of the GUI thread, warmed: the whole
// work of the repaint, without the wait for other processors.
void wholeWindowRepaintOnOneProcessor(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    settle(form);
    PaintWatch watch(form);
    // Warmed: the backing store and the pool's threads used once before timing.
    form.canvas().update();
    watch.reset();
    watch.waitForPaint();
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement and
    // restore the affinity before the loop. It is made after the warming, so that pool threads
    // already started are confined too.
    const OnOneProcessor confined;
    for (auto _ : state) {
        form.canvas().update();
        watch.reset();
        watch.waitForPaint();
    }
    state.counters["painted_px"] = static_cast<double>(area(watch.painted()));
}

// The least work that brings the same area of the retained image into an image of the window's
// size.
void copyFloor(benchmark::State& state, const QImage& source, const QRegion& area) {
    QImage target(source.size(), QImage::Format_RGB32);
    target.fill(Qt::white);
    for (auto _ : state) {
        // Opening and ending the painter belongs to the measured work, as a widget's repaint needs
        // a painter too.
        QPainter painter(&target);
        for (const QRect& rect : area) {
            painter.drawImage(rect.topLeft(), source, rect);
        }
        painter.end();
        // Makes the compiler treat the target's memory as read, so the copy can't be optimized
        // away.
        benchmark::ClobberMemory();
    }
}

} // namespace

void registerRepaintBenchmarks() {
    // Registering opens no window; the windows are created when a benchmark first asks for its
    // size.
    for (const QSize size : kSizes) {
        const std::string curve = "repaint/curve_set/" + sizeName(size);
        const std::string scroll = "repaint/scroll_change/" + sizeName(size);
        const std::string whole = "repaint/whole_window/" + sizeName(size);
        benchmark::RegisterBenchmark(curve.c_str(), curveSetRepaint, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((curve + "/update_per_call").c_str(), perCallCurveSetRepaint,
                                     size)
            ->Unit(benchmark::kMicrosecond);
        // Each side of a row pairs a benchmark's name with a counter. The rows in microseconds
        // leave the counter empty, and those in pixels name one that the benchmark must set.
        summaryRows().push_back({"repaint after a curve set " + sizeName(size) +
                                     ", update(rect) per call / the canvas's squares",
                                 {curve + "/update_per_call", ""},
                                 {curve, ""},
                                 "us",
                                 0.0});
        summaryRows().push_back({"area repainted after a curve set " + sizeName(size) +
                                     ", update(rect) per call / the canvas's squares",
                                 {curve + "/update_per_call", "painted_px"},
                                 {curve, "painted_px"},
                                 "px",
                                 0.0});
        benchmark::RegisterBenchmark(scroll.c_str(), scrollChangeRepaint, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(whole.c_str(), wholeWindowRepaint, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((whole + "/one_processor").c_str(),
                                     wholeWindowRepaintOnOneProcessor, size)
            ->Unit(benchmark::kMicrosecond);
        // The size is captured by value because the function runs after this loop has ended.
        benchmark::RegisterBenchmark((whole + "/floor").c_str(), [size](benchmark::State& state) {
            const QImage& image = plotWindow(size).canvas().image();
            copyFloor(state, image, QRegion(QRect(QPoint(0, 0), size)));
        })->Unit(benchmark::kMicrosecond);
        // Only these two benchmarks go through repaintAfter(), which sets the changed_px and
        // window_px counters the rows below divide by.
        for (const auto& [name, what] :
             {std::pair{curve, std::string("a curve set")}, {scroll, "a scroll change"}}) {
            summaryRows().push_back({"area repainted after " + what + " " + sizeName(size) +
                                         " / bounding box of the changed pixels",
                                     {name, "painted_px"},
                                     {name, "changed_px"},
                                     "px",
                                     1.1});
            summaryRows().push_back(
                {"area repainted after " + what + " " + sizeName(size) + " / whole window",
                 {name, "painted_px"},
                 {name, "window_px"},
                 "px",
                 1.0});
        }
        summaryRows().push_back(
            {"repaint after a curve set " + sizeName(size) + " / repaint of the whole window",
             {curve, ""},
             {whole, ""},
             "us",
             0.0});
        summaryRows().push_back(
            {"repaint after a scroll change " + sizeName(size) + " / repaint of the whole window",
             {scroll, ""},
             {whole, ""},
             "us",
             0.0});
        summaryRows().push_back(
            {"repaint of the whole window " + sizeName(size) + " / copy of the whole image",
             {whole, ""},
             {whole + "/floor", ""},
             "us",
             0.0});
    }
}

} // namespace bench
