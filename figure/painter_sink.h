#pragma once

#include "figure/figure.h"

#include <QColor>
#include <QRect>

class QPainter;
class QPainterPath;

namespace figure {

// The figure's shapes drawn with a painter in device pixels, smoothed, over the whole page. A
// shape that was clipped by a smaller client area than the page's when it was drawn is clipped
// the same way here, by its outline, so no output relies on the device's own clipping.
class PainterSink : public ShapeSink {
public:
    PainterSink(QPainter& painter, const QRect& page);

    void dot(const engine::DotShape& dot, const QRect& client) override;

    void line(const engine::LineShape& line, const QRect& client) override;

private:
    enum class Mode { None, Fill, Stroke };

    // Whether the shape's pixels reach outside a client area that does not cover the page.
    bool clips(const QRect& client, const QRect& box) const;
    static QPainterPath clientPath(const QRect& client);
    void fill(const QPainterPath& path, const QColor& colour);

    QPainter& painter_;
    QRect page_;
    bool dotsAsPoints_;
    Mode mode_ = Mode::None;
    QColor colour_;
    int pen_ = 0;
};

} // namespace figure
