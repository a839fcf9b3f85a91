/*
 * Draws dots and lines on a QPainter by two routes. A shape that needs no clipping is drawn
 * directly, with pen and brush set again when the mode, the colour or a line's width differs from
 * the cached one; one that does is built as an outline, cut to its client area and filled. The
 * cache holds as long as nobody else changes the painter's pen or brush while the sink is in use.
 */
#include "figure/painter_sink.h"

#include "engine/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace figure {

PainterSink::PainterSink(QPainter& painter, const QRect& area, const QTransform& toTarget,
                         double sizeFactor)
    : painter_(painter), area_(area), toTarget_(toTarget), sizeFactor_(sizeFactor) {
    painter_.setRenderHint(QPainter::Antialiasing);
}

void PainterSink::dot(const engine::DotShape& dot, const QRect& client) {
    const QColor colour(engine::paletteColour(dot.colour));
    const QPointF centre = toTarget_.map(QPointF(dot.cx, dot.cy));
    const double radius = dot.diameter * sizeFactor_ / 2.0;
    if (clips(client, dot.box)) {
        QPainterPath disc;
        disc.addEllipse(centre, radius, radius);
        fill(disc.intersected(clientPath(client)), colour);
        return;
    }
    if (mode_ != Mode::Fill || colour != colour_) {
        mode_ = Mode::Fill;
        colour_ = colour;
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
    }
    painter_.drawEllipse(centre, radius, radius);
}

void PainterSink::line(const engine::LineShape& line, const QRect& client) {
    const QColor colour(engine::paletteColour(line.colour));
    const double reach = line.pen / 2.0;
    const QRectF bounds = QRectF(QPointF(line.ax, line.ay), QPointF(line.bx, line.by))
                              .normalized()
                              .adjusted(-reach, -reach, reach, reach);
    const QPointF a = toTarget_.map(QPointF(line.ax, line.ay));
    const QPointF b = toTarget_.map(QPointF(line.bx, line.by));
    const double width = line.pen * sizeFactor_;
    if (clips(client, bounds.toAlignedRect())) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        // Intersection works on filled areas, so the line is first turned into its outline, with
        // the same round caps as the direct pen so that both routes look alike.
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::RoundCap);
        fill(stroker.createStroke(path).intersected(clientPath(client)), colour);
        return;
    }
    if (mode_ != Mode::Stroke || colour != colour_ || width != width_) {
        mode_ = Mode::Stroke;
        colour_ = colour;
        width_ = width;
        painter_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter_.setBrush(Qt::NoBrush);
    }
    painter_.drawLine(a, b);
}

// Whether the shape's pixels reach outside a client area that does not cover the area drawn.
bool PainterSink::clips(const QRect& client, const QRect& box) const {
    // Both tests are in device pixels, before the mapping. With an area 400 wide, a client 300
    // wide cuts a dot's box from 290 to 309; a client that covers the area cuts nothing.
    return !client.contains(area_) && !client.contains(box);
}

QPainterPath PainterSink::clientPath(const QRect& client) const {
    QPainterPath path;
    path.addRect(QRectF(client));
    return toTarget_.map(path);
}

void PainterSink::fill(const QPainterPath& path, const QColor& colour) {
    // Marks the cached pen and brush as unknown, so the next direct shape sets them again.
    mode_ = Mode::None;
    painter_.fillPath(path, colour);
}

} // namespace figure
