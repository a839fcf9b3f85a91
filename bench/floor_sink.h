#pragma once

#include "document/figure_records.h"
#include "engine/palette.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>

namespace bench {

// The floors' drawing: each dot a filled square (a dot of up to 3 pixels fills its whole box on
// the canvas), each chord a square-capped line, as the canvas draws them, through the painter's
// own clip.
class FloorSink : public figure::ShapeSink {
public:
    explicit FloorSink(QPainter& painter) : painter_(painter) {}
    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        painter_.fillRect(dot.box, QColor(engine::paletteColour(dot.colour)));
    }
    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        painter_.setPen(QPen(QColor(engine::paletteColour(line.colour)), line.pen, Qt::SolidLine,
                             Qt::SquareCap));
        painter_.drawLine(QPointF(line.ax, line.ay), QPointF(line.bx, line.by));
    }

private:
    QPainter& painter_;
};

} // namespace bench
