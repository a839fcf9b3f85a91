#include "player/construction_overlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace player {

ConstructionOverlay::ConstructionOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Costruzione della curva"));
    hide();
}

void ConstructionOverlay::begin(QRgb colour) {
    colour_ = colour;
    parts_.reset();
    trail_.clear();
    lastDamage_ = QRegion();
}

void ConstructionOverlay::end() {
    parts_.reset();
    trail_.clear();
    trail_.shrink_to_fit();
    lastDamage_ = QRegion();
}

QRect ConstructionOverlay::bounds(const QLineF& line) const {
    return QRectF(line.p1(), line.p2())
        .normalized()
        .adjusted(-kLineMargin, -kLineMargin, kLineMargin, kLineMargin)
        .toAlignedRect();
}

QRect ConstructionOverlay::bounds(const QPointF& point) const {
    return QRectF(point.x() - kPointMargin, point.y() - kPointMargin, 2 * kPointMargin,
                  2 * kPointMargin)
        .toAlignedRect();
}

void ConstructionOverlay::showStep(const MovingParts& parts, const QRectF& dot) {
    QRegion damage(dot.toAlignedRect());
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const std::optional<QLineF> old = parts_ ? parts_->lines[i] : std::optional<QLineF>();
        // A part that stands still (a segment with no increment) is not repainted.
        if (parts_ && old == parts.lines[i]) {
            continue;
        }
        if (old) {
            damage += bounds(*old);
        }
        if (parts.lines[i]) {
            damage += bounds(*parts.lines[i]);
        }
    }
    for (std::size_t i = 0; i < parts.points.size(); ++i) {
        if (parts_ && parts_->points[i] == parts.points[i]) {
            continue;
        }
        if (parts_) {
            damage += bounds(parts_->points[i]);
        }
        damage += bounds(parts.points[i]);
    }
    parts_ = parts;
    trail_.push_back(dot);
    lastDamage_ = damage & rect();
    update(lastDamage_);
}

void ConstructionOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor colour(colour_);
    const QRegion& area = event->region();
    for (const QRectF& dot : trail_) {
        if (area.intersects(dot.toAlignedRect())) {
            painter.fillRect(dot, colour);
        }
    }
    if (!parts_) {
        return;
    }
    // Not antialiased, like the canvas's own lines: crisp at these widths, and a frame costs
    // half as much. Parts that the repaint does not reach are not drawn at all.
    painter.setPen(QPen(colour, kLinePen, Qt::SolidLine, Qt::RoundCap));
    for (const std::optional<QLineF>& line : parts_->lines) {
        if (line && area.intersects(bounds(*line))) {
            painter.drawLine(*line);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const QPointF& point : parts_->points) {
        if (area.intersects(bounds(point))) {
            painter.drawEllipse(point, kPointDiameter / 2.0, kPointDiameter / 2.0);
        }
    }
}

} // namespace player
