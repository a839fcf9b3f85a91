#include "engine/canvas_widget.h"

#include "engine/clip.h"
#include "engine/palette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Side of the squares the damage is tracked in, in logical pixels. A figure spread over the
// window (a circle and its axes, a curve set) repaints the squares it touched rather than its
// bounding box; fewer, larger squares make cheaper bookkeeping and a coarser repaint.
constexpr int kDamageTile = 32;

// The place of a tile in the row-by-row flags, widened before multiplying.
std::size_t tileIndex(int row, int columns, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setFocusPolicy(Qt::NoFocus);
}

const QImage& CanvasWidget::image() const {
    ensureImage(devicePixelRatioF());
    return image_;
}

void CanvasWidget::setScaleWidth(float width) {
    scaleWidth_ = width;
}
void CanvasWidget::setScaleHeight(float height) {
    scaleHeight_ = height;
}

float CanvasWidget::scaleWidth() const {
    return scaleWidth_ != 0.0f ? scaleWidth_ : static_cast<float>(width());
}

float CanvasWidget::scaleHeight() const {
    return scaleHeight_ != 0.0f ? scaleHeight_ : static_cast<float>(height());
}

void CanvasWidget::setPenWidth(int pixels) {
    // Wider than any screen is as wide as it gets; beyond that the pixel arithmetic would
    // overflow.
    constexpr int kWidestPen = 1 << 16;
    penWidth_ = std::clamp(pixels, 1, kWidestPen);
}

// The device pixel ratio is read once per drawing call and passed down: reading it walks from
// the widget to its screen, which costs more than the drawing of a small dot.
double CanvasWidget::deviceX(double x, double dpr) const {
    return x / static_cast<double>(scaleWidth()) * width() * dpr;
}

double CanvasWidget::deviceY(double y, double dpr) const {
    return y / static_cast<double>(scaleHeight()) * height() * dpr;
}

QPoint CanvasWidget::devicePixel(float x, float y) const {
    const double dpr = devicePixelRatioF();
    return {static_cast<int>(std::floor(deviceX(static_cast<double>(x), dpr))),
            static_cast<int>(std::floor(deviceY(static_cast<double>(y), dpr)))};
}

void CanvasWidget::dot(float x, float y, curves::PaletteIndex colour) {
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    const double px = deviceX(static_cast<double>(x), dpr);
    const double py = deviceY(static_cast<double>(y), dpr);
    const int diameter = std::max(1, static_cast<int>(std::lround(penWidth_ * dpr)));
    const int clientWidth = static_cast<int>(std::ceil(width() * dpr));
    const int clientHeight = static_cast<int>(std::ceil(height() * dpr));
    // Also refuses NaN, and keeps far-away points from overflowing the integer conversion.
    if (!(px > -diameter && px < clientWidth + diameter && py > -diameter &&
          py < clientHeight + diameter)) {
        return;
    }
    // The centre is snapped to a pixel centre (odd diameters) or a pixel corner (even ones), so
    // a dot has the same round, centred shape wherever it falls.
    const double half = diameter / 2.0;
    const double cx = diameter % 2 != 0 ? std::floor(px) + 0.5 : std::round(px);
    const double cy = diameter % 2 != 0 ? std::floor(py) + 0.5 : std::round(py);
    const int left = static_cast<int>(cx - half);
    const int top = static_cast<int>(cy - half);
    const QRgb rgb = paletteColour(colour);
    const double limit = half * half + 1e-9;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + diameter, clientWidth);
    const int y1 = std::min(top + diameter, clientHeight);
    for (int j = y0; j < y1; ++j) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(j));
        const double dy = j + 0.5 - cy;
        for (int i = x0; i < x1; ++i) {
            const double dx = i + 0.5 - cx;
            if (dx * dx + dy * dy <= limit) {
                row[i] = rgb;
            }
        }
    }
    if (x0 < x1 && y0 < y1) {
        addDamage(QRect(x0, y0, x1 - x0, y1 - y0), dpr);
    }
}

void CanvasWidget::line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) {
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    double ax = deviceX(static_cast<double>(x1), dpr);
    double ay = deviceY(static_cast<double>(y1), dpr);
    double bx = deviceX(static_cast<double>(x2), dpr);
    double by = deviceY(static_cast<double>(y2), dpr);
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
        return;
    }
    const int penPixels = std::max(1, static_cast<int>(std::lround(penWidth_ * dpr)));
    const double clientWidth = std::ceil(width() * dpr);
    const double clientHeight = std::ceil(height() * dpr);
    // Clipped in double first: the rasteriser works in fixed point and must not see huge values.
    const double margin = penPixels + 1.0;
    if (!clipSegment(ax, ay, bx, by, -margin, -margin, clientWidth + margin,
                     clientHeight + margin)) {
        return;
    }
    QPainter painter(&image_);
    painter.setClipRect(QRect(0, 0, static_cast<int>(clientWidth), static_cast<int>(clientHeight)));
    painter.setPen(QPen(QColor(paletteColour(colour)), penPixels, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(ax, ay), QPointF(bx, by));
    // Damaged piece by piece, each no longer than a damage square, so that a long axis or a
    // slanted chord marks the squares it crosses and not its whole bounding box.
    const QRect client(0, 0, static_cast<int>(clientWidth), static_cast<int>(clientHeight));
    const double pieceLength = kDamageTile * dpr;
    const int pieces = std::max(
        1,
        static_cast<int>(std::ceil(std::max(std::abs(bx - ax), std::abs(by - ay)) / pieceLength)));
    for (int piece = 0; piece < pieces; ++piece) {
        const double t0 = static_cast<double>(piece) / pieces;
        const double t1 = static_cast<double>(piece + 1) / pieces;
        const QRectF bounds = QRectF(QPointF(ax + t0 * (bx - ax), ay + t0 * (by - ay)),
                                     QPointF(ax + t1 * (bx - ax), ay + t1 * (by - ay)))
                                  .normalized();
        const QRect touched =
            bounds.toAlignedRect().adjusted(-penPixels, -penPixels, penPixels, penPixels) & client;
        if (!touched.isEmpty()) {
            addDamage(touched, dpr);
        }
    }
}

void CanvasWidget::clear() {
    ensureImage(devicePixelRatioF());
    image_.fill(windowColour());
    damage_ = QRect();
    std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), 0);
    heldDamage_ = QRegion();
    update();
}

void CanvasWidget::ensureImage(double dpr) const {
    const int needWidth = std::max(1, static_cast<int>(std::ceil(width() * dpr)));
    const int needHeight = std::max(1, static_cast<int>(std::ceil(height() * dpr)));
    if (!image_.isNull() && image_.width() >= needWidth && image_.height() >= needHeight) {
        return;
    }
    QImage grown(std::max(needWidth, image_.width()), std::max(needHeight, image_.height()),
                 QImage::Format_RGB32);
    grown.fill(windowColour());
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
}

void CanvasWidget::addDamage(const QRect& deviceRect, double dpr) {
    const QRect logical(static_cast<int>(std::floor(deviceRect.left() / dpr)),
                        static_cast<int>(std::floor(deviceRect.top() / dpr)),
                        static_cast<int>(std::ceil(deviceRect.width() / dpr)) + 1,
                        static_cast<int>(std::ceil(deviceRect.height() / dpr)) + 1);
    // One repaint request for a whole burst of drawing, covering just what it touched.
    if (damage_.isNull()) {
        QTimer::singleShot(0, this, &CanvasWidget::flushDamage);
    }
    damage_ |= logical;

    const int columns = (width() + kDamageTile - 1) / kDamageTile;
    const int rows = (height() + kDamageTile - 1) / kDamageTile;
    if (columns != tileColumns_ || rows != tileRows_) {
        // The client changed size: what was marked on the old grid is kept as it was.
        heldDamage_ += pendingDamageRegion();
        tileColumns_ = columns;
        tileRows_ = rows;
        dirtyTiles_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    }
    if (columns == 0 || rows == 0) {
        return;
    }
    const int left = std::clamp(logical.left() / kDamageTile, 0, columns - 1);
    const int right = std::clamp(logical.right() / kDamageTile, 0, columns - 1);
    const int top = std::clamp(logical.top() / kDamageTile, 0, rows - 1);
    const int bottom = std::clamp(logical.bottom() / kDamageTile, 0, rows - 1);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            dirtyTiles_[tileIndex(row, columns, column)] = 1;
        }
    }
}

QRegion CanvasWidget::pendingDamageRegion() const {
    QRegion region = heldDamage_;
    const QRect client = rect();
    for (int row = 0; row < tileRows_; ++row) {
        int column = 0;
        while (column < tileColumns_) {
            if (dirtyTiles_[tileIndex(row, tileColumns_, column)] == 0) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < tileColumns_ &&
                   dirtyTiles_[tileIndex(row, tileColumns_, column)] != 0) {
                ++column;
            }
            region += QRect(first * kDamageTile, row * kDamageTile, (column - first) * kDamageTile,
                            kDamageTile) &
                      client;
        }
    }
    return region & damage_;
}

void CanvasWidget::flushDamage() {
    if (!damage_.isNull()) {
        update(pendingDamageRegion());
        damage_ = QRect();
        std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), 0);
        heldDamage_ = QRegion();
    }
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (image_.isNull()) {
        // Nothing drawn yet: the window colour that the image would be filled with.
        for (const QRect& rect : event->region()) {
            painter.fillRect(rect, windowColour());
        }
        return;
    }
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    for (const QRect& rect : event->region()) {
        const QRectF source(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr,
                            rect.height() * dpr);
        painter.drawImage(QRectF(rect), image_, source);
    }
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    if (!image_.isNull()) {
        ensureImage(devicePixelRatioF());
    }
    QWidget::resizeEvent(event);
}

} // namespace engine
