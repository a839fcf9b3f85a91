#include "figure/painter_sink.h"

#include "engine/palette.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace figure {

using engine::DotShape;
using engine::LineShape;
using engine::paletteColour;

PainterSink::PainterSink(QPainter& painter, const QRect& page)
    : painter_(painter), page_(page),
      // PDF (files and printers) draws a round dot as a zero-length stroke with round caps,
      // a fifth of the work of an ellipse's four curves, to the same filled disc.
      dotsAsPoints_(painter.paintEngine() != nullptr &&
                    painter.paintEngine()->type() == QPaintEngine::Pdf) {
    painter_.setRenderHint(QPainter::Antialiasing);
}

void PainterSink::dot(const DotShape& dot, const QRect& client) {
    const QColor colour(paletteColour(dot.colour));
    const double radius = dot.diameter / 2.0;
    if (clips(client, dot.box)) {
        QPainterPath disc;
        disc.addEllipse(QPointF(dot.cx, dot.cy), radius, radius);
        fill(disc.intersected(clientPath(client)), colour);
        return;
    }
    if (dotsAsPoints_) {
        if (mode_ != Mode::Stroke || colour != colour_ || pen_ != dot.diameter) {
            mode_ = Mode::Stroke;
            colour_ = colour;
            pen_ = dot.diameter;
            painter_.setPen(QPen(colour, dot.diameter, Qt::SolidLine, Qt::RoundCap));
            painter_.setBrush(Qt::NoBrush);
        }
        painter_.drawLine(QPointF(dot.cx, dot.cy), QPointF(dot.cx, dot.cy));
        return;
    }
    if (mode_ != Mode::Fill || colour != colour_) {
        mode_ = Mode::Fill;
        colour_ = colour;
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
    }
    painter_.drawEllipse(QPointF(dot.cx, dot.cy), radius, radius);
}

void PainterSink::line(const LineShape& line, const QRect& client) {
    const QColor colour(paletteColour(line.colour));
    const double reach = line.pen / 2.0;
    const QRectF bounds = QRectF(QPointF(line.ax, line.ay), QPointF(line.bx, line.by))
                              .normalized()
                              .adjusted(-reach, -reach, reach, reach);
    if (clips(client, bounds.toAlignedRect())) {
        QPainterPath path;
        path.moveTo(line.ax, line.ay);
        path.lineTo(line.bx, line.by);
        QPainterPathStroker stroker;
        stroker.setWidth(line.pen);
        stroker.setCapStyle(Qt::RoundCap);
        fill(stroker.createStroke(path).intersected(clientPath(client)), colour);
        return;
    }
    if (mode_ != Mode::Stroke || colour != colour_ || line.pen != pen_) {
        mode_ = Mode::Stroke;
        colour_ = colour;
        pen_ = line.pen;
        painter_.setPen(QPen(colour, line.pen, Qt::SolidLine, Qt::RoundCap));
        painter_.setBrush(Qt::NoBrush);
    }
    painter_.drawLine(QPointF(line.ax, line.ay), QPointF(line.bx, line.by));
}

bool PainterSink::clips(const QRect& client, const QRect& box) const {
    return !client.contains(page_) && !client.contains(box);
}

QPainterPath PainterSink::clientPath(const QRect& client) {
    QPainterPath path;
    path.addRect(QRectF(client));
    return path;
}

void PainterSink::fill(const QPainterPath& path, const QColor& colour) {
    mode_ = Mode::None;
    painter_.fillPath(path, colour);
}

} // namespace figure
