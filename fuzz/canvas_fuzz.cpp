// The Qt canvas fed arbitrary coordinates, scales, pen widths and sizes: nothing crashes, and
// every pixel a dot or line changes lies inside the client area, near what was drawn, and inside
// the damage that will be repainted.

#include "engine/canvas_widget.h"
#include "fuzz/fuzz_values.h"

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxSide = 320;
constexpr int kMaxOperations = 24;

struct Canvas {
    engine::CanvasWidget widget{nullptr};
    int penWidth = 1;
    // Reused by every operation of the input: a shared copy of the canvas's image would make the
    // canvas detach at its next drawing, a whole image allocated and freed per operation.
    QImage before;
    QImage painted;

    int clientWidth() const { return static_cast<int>(std::ceil(widget.width() * dpr())); }
    int clientHeight() const { return static_cast<int>(std::ceil(widget.height() * dpr())); }
    double dpr() const { return widget.devicePixelRatioF(); }
    double deviceX(float x) const {
        return static_cast<double>(x) / static_cast<double>(widget.scaleWidth()) * widget.width() *
               dpr();
    }
    double deviceY(float y) const {
        return static_cast<double>(y) / static_cast<double>(widget.scaleHeight()) *
               widget.height() * dpr();
    }
};

// The device-pixel box a drawing may touch: from (left, top) to (right, bottom), inclusive.
struct Reach {
    double left;
    double top;
    double right;
    double bottom;
};

// The image as it is now, copied into the buffer kept for the input.
const QImage& snapshot(Canvas& canvas) {
    const QImage& now = canvas.widget.image();
    if (canvas.before.size() != now.size() || canvas.before.format() != now.format()) {
        canvas.before = QImage(now.size(), now.format());
    }
    for (int j = 0; j < now.height(); ++j) {
        std::memcpy(canvas.before.scanLine(j), now.constScanLine(j),
                    static_cast<std::size_t>(now.width()) * sizeof(QRgb));
    }
    return canvas.before;
}

// Compares the image with the one before the drawing: whatever changed must lie inside the
// client area, inside the reach of the drawing and inside the pending damage. The pixel loop is
// the checker's, not the canvas's: left out of the coverage the fuzzer steers by.
__attribute__((no_sanitize("coverage"))) void
checkChanges(const Canvas& canvas, const QImage& before, const Reach& reach) {
    const QImage& after = canvas.widget.image();
    fuzz::require(after.size() == before.size(), "the image changed size while drawing");
    const QRegion damage = canvas.widget.pendingDamageRegion();
    // Read once: the ratio is looked up through the widget's screen, which allocates, and a
    // wide pen changes many thousands of pixels.
    const double dpr = canvas.dpr();
    const int clientWidth = canvas.clientWidth();
    const int clientHeight = canvas.clientHeight();
    for (int j = 0; j < after.height(); ++j) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(j));
        const auto* is = reinterpret_cast<const QRgb*>(after.constScanLine(j));
        // Most rows are untouched; comparing them whole spares the per-pixel loop.
        if (std::memcmp(was, is, static_cast<std::size_t>(after.width()) * sizeof(QRgb)) == 0) {
            continue;
        }
        for (int i = 0; i < after.width(); ++i) {
            if (was[i] == is[i]) {
                continue;
            }
            fuzz::require(i < clientWidth && j < clientHeight,
                          "pixel written outside the client area");
            fuzz::require(i >= reach.left && i <= reach.right && j >= reach.top &&
                              j <= reach.bottom,
                          "pixel written away from the drawing");
            fuzz::require(damage.contains(QPoint(static_cast<int>(std::floor(i / dpr)),
                                                 static_cast<int>(std::floor(j / dpr)))),
                          "pixel written outside the pending damage");
        }
    }
}

void dot(FuzzedDataProvider& data, Canvas& canvas) {
    const float x = fuzz::anyFloat(data);
    const float y = fuzz::anyFloat(data);
    const auto colour = data.ConsumeIntegral<curves::PaletteIndex>();
    const QImage& before = snapshot(canvas);
    canvas.widget.dot(x, y, colour);
    const double px = canvas.deviceX(x);
    const double py = canvas.deviceY(y);
    const double reach = canvas.penWidth * canvas.dpr() + 1.0;
    checkChanges(canvas, before, {px - reach, py - reach, px + reach, py + reach});
}

void line(FuzzedDataProvider& data, Canvas& canvas) {
    const float x1 = fuzz::anyFloat(data);
    const float y1 = fuzz::anyFloat(data);
    const float x2 = fuzz::anyFloat(data);
    const float y2 = fuzz::anyFloat(data);
    const auto colour = data.ConsumeIntegral<curves::PaletteIndex>();
    const QImage& before = snapshot(canvas);
    canvas.widget.line(x1, y1, x2, y2, colour);
    const double ax = canvas.deviceX(x1);
    const double ay = canvas.deviceY(y1);
    const double bx = canvas.deviceX(x2);
    const double by = canvas.deviceY(y2);
    // Where the line crosses the client is exact only while its ends are within reach of double
    // arithmetic; beyond that only the client and the damage bound what it may change.
    const double reach = std::max({std::abs(ax), std::abs(ay), std::abs(bx), std::abs(by)}) < 1e6
                             ? canvas.penWidth * canvas.dpr() + 1.0
                             : std::numeric_limits<double>::infinity();
    checkChanges(canvas, before,
                 {std::min(ax, bx) - reach, std::min(ay, by) - reach, std::max(ax, bx) + reach,
                  std::max(ay, by) + reach});
}

void clear(Canvas& canvas) {
    canvas.widget.clear();
    const QImage& image = canvas.widget.image();
    const QRgb background = image.pixel(0, 0);
    for (int j = 0; j < image.height(); ++j) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(j));
        fuzz::require(std::all_of(row, row + image.width(),
                                  [background](QRgb pixel) { return pixel == background; }),
                      "clear left a pixel behind");
    }
}

void paint(Canvas& canvas) {
    QCoreApplication::processEvents();
    if (canvas.widget.width() > 0 && canvas.widget.height() > 0) {
        if (canvas.painted.size() != canvas.widget.size()) {
            canvas.painted = QImage(canvas.widget.size(), QImage::Format_RGB32);
        }
        const QRgb expected = canvas.widget.image().pixel(0, 0);
        // Anything but the expected colour, so that a render that paints nothing is seen.
        canvas.painted.fill(~expected);
        canvas.widget.render(&canvas.painted);
        fuzz::require(canvas.painted.pixel(0, 0) == expected,
                      "the painted canvas differs from its image");
    }
}

} // namespace

// The address sanitizer holds freed memory (256 MiB by default) to catch its use, and what it
// recycles stays with the block size it had. With images of every size up to kMaxSide squared
// that grew a run to 900 MB though nothing outlives an input; a quarantine spanning several
// inputs still catches a freed image being used.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole fuzzing run and is never destroyed: Qt's own statics may already be
    // gone when exit handlers run.
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    Canvas canvas;
    canvas.widget.resize(data.ConsumeIntegralInRange(0, kMaxSide),
                         data.ConsumeIntegralInRange(0, kMaxSide));
    // A shown canvas also paints through the platform's backing store; showing costs, so it is
    // the rarer case.
    if (data.ConsumeIntegralInRange(0, 7) == 0) {
        canvas.widget.show();
    }
    for (int operation = 0; operation < kMaxOperations && data.remaining_bytes() > 0; ++operation) {
        // Drawing first grows the image to the client size, so the comparisons see the
        // drawing alone; a NaN point is refused after that.
        canvas.widget.dot(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0);
        switch (data.ConsumeIntegralInRange(0, 8)) {
        case 0:
            canvas.widget.setScaleWidth(fuzz::anyFloat(data));
            break;
        case 1:
            canvas.widget.setScaleHeight(fuzz::anyFloat(data));
            break;
        case 2: {
            const int pixels = data.ConsumeBool() ? data.ConsumeIntegral<int>()
                                                  : data.ConsumeIntegralInRange(-2, 12);
            canvas.widget.setPenWidth(pixels);
            canvas.penWidth = std::clamp(pixels, 1, 1 << 16);
            break;
        }
        case 3:
        case 4:
            dot(data, canvas);
            break;
        case 5:
            line(data, canvas);
            break;
        case 6:
            clear(canvas);
            break;
        case 7:
            canvas.widget.resize(data.ConsumeIntegralInRange(0, kMaxSide),
                                 data.ConsumeIntegralInRange(0, kMaxSide));
            break;
        default:
            paint(canvas);
            break;
        }
    }
    return 0;
}
