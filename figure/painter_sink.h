#pragma once

#include "document/figure_records.h"

#include <QColor>
#include <QRect>
#include <QTransform>

class QPainter;
class QPainterPath;

namespace figure {

// The figure's shapes drawn with a painter, smoothed: device pixels mapped onto the target by
// toTarget, a dot's diameter and a pen's width times sizeFactor, dots as filled circles. A shape
// that reaches outside its own client area, where that is smaller than the area drawn, is clipped
// by its outline, so no output relies on the device's own clipping.
class PainterSink : public ShapeSink {
public:
    PainterSink(QPainter& painter, const QRect& area, const QTransform& toTarget,
                double sizeFactor);

    void dot(const engine::DotShape& dot, const QRect& client) override;
    void line(const engine::LineShape& line, const QRect& client) override;

private:
    enum class Mode { None, Fill, Stroke };

    bool clips(const QRect& client, const QRect& box) const;
    QPainterPath clientPath(const QRect& client) const;
    void fill(const QPainterPath& path, const QColor& colour);

    QPainter& painter_;
    QRect area_;
    QTransform toTarget_;
    double sizeFactor_;
    Mode mode_ = Mode::None;
    QColor colour_;
    double width_ = 0.0;
};

} // namespace figure
