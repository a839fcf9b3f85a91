/*
 * Opens the program's own windows for the benchmarks and measures what they paint. A flow asked
 * for by size is made on first request, cached in a function-local map and handed out by
 * reference, while newPlotFlow() makes another at each call; releaseWindows() destroys them all.
 * PaintWatch collects the paint regions of one window by filtering the application's events, and
 * settle() pumps the event loop between steps. The rest supplies figures to compare: drawing calls
 * in pixels, the backing store's image, region areas, resident memory, and a guard that confines
 * the process to one processor.
 */
#include "bench/fixtures.h"

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "tests/open_windows.h"
#include "tests/support/recording.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <sched.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace bench {

namespace {

using SizeKey = std::pair<int, int>;

// Returns once the form is exposed and the flow names it as the last active one, or after 3
// seconds without reporting the timeout. The closing settle() lets the drawing of the activation
// reach the screen before a caller measures.
void showAndActivate(app::Flow& flow, engine::Form& form, QSize size) {
    form.resize(size);
    form.show();
    form.activateWindow();
    // The flow runs the window's Activate on its first WindowActivate, as in the program.
    QElapsedTimer timer;
    timer.start();
    // The null test comes first because a widget has no window handle until its native window is
    // created.
    while ((form.windowHandle() == nullptr || !form.windowHandle()->isExposed() ||
            flow.lastActive() != &form) &&
           timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    settle(form);
}

// Holding the flows by pointer keeps references to them valid while the map grows and when
// ownership moves to another container.
std::map<SizeKey, std::unique_ptr<app::Flow>>& plotFlows() {
    static std::map<SizeKey, std::unique_ptr<app::Flow>> flows;
    return flows;
}

std::map<SizeKey, std::unique_ptr<app::Flow>>& calibrationFlows() {
    static std::map<SizeKey, std::unique_ptr<app::Flow>> flows;
    return flows;
}

std::map<SizeKey, std::unique_ptr<app::Flow>>& separatePlotFlows() {
    static std::map<SizeKey, std::unique_ptr<app::Flow>> flows;
    return flows;
}

// The plot window of the given size in `flows`, opened once with the entry window's start values
// at the calibration's start factor.
app::Flow& openPlot(std::map<SizeKey, std::unique_ptr<app::Flow>>& flows, QSize size) {
    // operator[] inserts an empty pointer for a size not seen before, and the reference lets it be
    // filled in place.
    auto& flow = flows[{size.width(), size.height()}];
    if (!flow) {
        flow = std::make_unique<app::Flow>();
        // The values go in before the window is shown, since its activation already draws a curve
        // set from them.
        test::enterStartValues(*flow, test::factorAt(0));
        showAndActivate(*flow, flow->form4(), size);
    }
    return *flow;
}

std::vector<std::unique_ptr<app::Flow>>& newPlotFlows() {
    static std::vector<std::unique_ptr<app::Flow>> flows;
    return flows;
}

} // namespace

app::Flow& newPlotFlow(QSize size) {
    // An empty local map makes openPlot() build a new flow each time; ownership then moves to the
    // lasting list. Only the pointer moves, so `flow` still refers to the same object.
    std::map<SizeKey, std::unique_ptr<app::Flow>> one;
    app::Flow& flow = openPlot(one, size);
    newPlotFlows().push_back(std::move(one.begin()->second));
    return flow;
}

// Must run before the application object is destroyed: left to themselves, these statics would
// outlive main() and destroy widgets with no application. References handed out earlier dangle
// afterwards.
void releaseWindows() {
    newPlotFlows().clear();
    plotFlows().clear();
    separatePlotFlows().clear();
    calibrationFlows().clear();
}

app::Flow& plotFlow(QSize size) {
    return openPlot(plotFlows(), size);
}

app::Flow& separatePlotFlow(QSize size) {
    return openPlot(separatePlotFlows(), size);
}

windows::Form4& plotWindow(QSize size) {
    return plotFlow(size).form4();
}

app::Flow& calibrationFlow(QSize size) {
    auto& flow = calibrationFlows()[{size.width(), size.height()}];
    if (!flow) {
        flow = std::make_unique<app::Flow>();
        showAndActivate(*flow, flow->form2(), size);
    }
    return *flow;
}

windows::Form2& calibrationWindow(QSize size) {
    return calibrationFlow(size).form2();
}

void settle(QWidget& window) {
    // Twice: the canvas hands its damage over from a zero timer, and the repaint it asks for
    // arrives as a posted event after that.
    PaintWatch watch(window);
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

// Filters the application, not the window, because paint events go to each child widget
// separately. The application must exist here and in the destructor.
PaintWatch::PaintWatch(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    QCoreApplication::instance()->removeEventFilter(this);
}

// Returns at once if a piece is already recorded, so call reset() first to wait for a new paint.
void PaintWatch::waitForPaint() {
    QElapsedTimer timer;
    timer.start();
    while (pieces_.empty() && timer.elapsed() < 1000) {
        QCoreApplication::processEvents();
    }
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == &window_) {
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            if (!region.isEmpty()) {
                // A paint region is relative to its own widget. For a child at (10, 20), a region
                // starting at (0, 0) is stored as starting at (10, 20).
                pieces_.push_back(region.translated(widget->mapTo(&window_, QPoint(0, 0))));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// sched_setaffinity() acts on a single thread, so each entry of /proc/self/task, named by its
// thread id, is set in turn. If the directory can't be opened, the loop has nothing to visit.
void setEveryThread(const cpu_set_t& set) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const auto id = static_cast<pid_t>(std::stol(task.path().filename().string()));
        sched_setaffinity(id, sizeof(set), &set);
    }
}

} // namespace

OnOneProcessor::OnOneProcessor() : before_(sizeof(cpu_set_t)) {
    cpu_set_t before;
    sched_getaffinity(0, sizeof(before), &before);
    std::memcpy(before_.data(), &before, sizeof(before));
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    setEveryThread(one);
}

// Gives every thread the mask the constructing thread had, including threads started in the
// meantime.
OnOneProcessor::~OnOneProcessor() {
    cpu_set_t before;
    std::memcpy(&before, before_.data(), sizeof(before));
    setEveryThread(before);
}

QImage backingImage(QWidget& window) {
    // Pending paints are delivered first, so the image shows the latest drawing. The window must
    // already have a backing store.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto* image = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    // A paint device that is not a QImage yields a null image.
    return image != nullptr ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

QRegion PaintWatch::painted() const {
    QRegion all;
    for (const QRegion& piece : pieces_) {
        all += piece;
    }
    return all;
}

long long area(const QRegion& region) {
    long long pixels = 0;
    for (const QRect& rect : region) {
        // The rectangles of a QRegion never overlap, so their areas add up: two separate 3 by 3
        // dots give 18. The cast makes the multiplication 64-bit.
        pixels += static_cast<long long>(rect.width()) * rect.height();
    }
    return pixels;
}

namespace {

// The recorded drawing calls mapped to the pixels of a client of the given size, as the scale
// the canvas was left with defines them.
std::vector<DrawCall> inPixels(const testing_support::Recording& log,
                               const testing_support::LoggingCanvas& canvas, QSize client) {
    // With a scale width of 10 and a client 1280 pixels wide, x = 2.5 maps to 320. The scale must
    // not be zero.
    const auto px = [&](float x) {
        return static_cast<double>(x) / static_cast<double>(canvas.scaleWidth()) * client.width();
    };
    const auto py = [&](float y) {
        return static_cast<double>(y) / static_cast<double>(canvas.scaleHeight()) * client.height();
    };
    std::vector<DrawCall> calls;
    for (const testing_support::Event& e : log.events) {
        if (e.kind == testing_support::Event::Dot) {
            // Dots are floored to a whole pixel, which also takes -0.4 to -1 where a cast would
            // give 0; lines keep their fractions.
            calls.push_back({false, std::floor(px(e.x1)), std::floor(py(e.y1)), 0.0, 0.0, e.pen,
                             engine::paletteColour(e.colour)});
        } else if (e.kind == testing_support::Event::Line) {
            calls.push_back({true, px(e.x1), py(e.y1), px(e.x2), py(e.y2), e.pen,
                             engine::paletteColour(e.colour)});
        }
    }
    return calls;
}

} // namespace

std::vector<DrawCall> recordCurveSet(app::Flow& flow, bool chords) {
    windows::Form4& form = flow.form4();
    testing_support::PlotRecorder plot;
    // The recorder takes the window's scale and `m` before it runs, so the recorded coordinates
    // match those of the real canvas.
    plot.canvas.setScaleWidth(form.canvas().scaleWidth());
    plot.canvas.setScaleHeight(form.canvas().scaleHeight());
    plot.m = form.m;
    // Segment values and colour as the plot window reads them, with no text boxes behind.
    const windows::SharedValues& values = flow.values();
    plot.host.a = values.VALa;
    plot.host.b = values.VALb;
    plot.host.c = values.VALc;
    plot.host.d = values.VALd;
    plot.host.colour = values.Miocolor;
    plot.run(chords);
    return inPixels(plot.log, plot.canvas, form.canvas().size());
}

long long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        // A line such as "VmRSS: 5120 kB" gives 5120. Other lines are skipped to their end;
        // without a match the result is -1.
        if (key == "VmRSS:") {
            long long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

} // namespace bench
