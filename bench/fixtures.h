#pragma once

#include "app/flow.h"
#include "curves/canvas.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QSize>

#include <memory>
#include <vector>

class QWidget;

namespace windows {
class Form2;
class Form4;
} // namespace windows

namespace bench {

// The two window sizes every drawing figure is taken at.
inline constexpr QSize kSizes[] = {{1280, 1024}, {1920, 1080}};

// The plot window of a flow of its own, shown at the size given, with the entry window's start
// values at the calibration's start factor, and activated once (axes and one curve set).
app::Flow& plotFlow(QSize size);
windows::Form4& plotWindow(QSize size);
// The calibration window likewise, after its activation drew the first figure.
app::Flow& calibrationFlow(QSize size);
windows::Form2& calibrationWindow(QSize size);

// A second plot window at the size given, of a flow of its own that no other benchmark draws
// on, after its activation.
app::Flow& separatePlotFlow(QSize size);

// A new plot window at the size given, of a flow of its own, after its activation: for two
// windows of the same size that must not share a drawing.
app::Flow& newPlotFlow(QSize size);

// Closes the windows while the application still exists.
void releaseWindows();

// Runs the event loop until the window has painted what was asked of it (or a second passed).
void settle(QWidget& window);

// What the widgets of one window painted, in window coordinates, since the last reset.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& window);
    ~PaintWatch() override;

    void reset() { pieces_.clear(); }
    // Their union, worked out when asked for rather than at each paint event, which is timed.
    QRegion painted() const;
    // Runs the event loop until something has been painted (or a second passed).
    void waitForPaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::vector<QRegion> pieces_;
};

// Every thread of the process kept on the processor the calling thread runs on, while it lives.
// Qt's raster engine hands the rows of a large blend to its thread pool and waits for them, so a
// repaint of a whole window otherwise takes as long as the pool's threads take to wake up on the
// other processors and to get them from whatever else runs there: it moved by up to 3.5x from
// one process to the next. On one processor the repaint is its whole work, done in turn.
class OnOneProcessor {
public:
    OnOneProcessor();
    ~OnOneProcessor();
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

private:
    std::vector<unsigned char> before_; // the calling thread's affinity, a cpu_set_t
};

// What the window shows now, as its widgets painted it into the backing store (the offscreen
// platform keeps it as an image).
QImage backingImage(QWidget& window);

// Number of pixels a region covers.
long long area(const QRegion& region);

// One drawing call of the construction, in device pixels.
struct DrawCall {
    bool isLine = false;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    int penWidth = 1;
    QRgb colour = 0;
};

// The calls of one curve set with the start values, as the plot window makes them.
std::vector<DrawCall> recordCurveSet(app::Flow& flow, bool chords);

// Resident memory of this process in KiB.
long long residentKiB();

} // namespace bench
