#include "engine/canvas_shapes.h"

#include "engine/clip.h"
#include "engine/palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace engine {

int clampPen(int pixels) {
    // Wider than any screen is as wide as it gets; beyond that the pixel arithmetic would
    // overflow.
    constexpr int kWidestPen = 1 << 16;
    return std::clamp(pixels, 1, kWidestPen);
}

// At a ratio of 1 (the usual screen) the sizes are taken as they are: the rounding calls cost
// about as much as a small dot's own pixels.
int PixelMapping::clientWidth() const {
    return dpr == 1.0 ? width : static_cast<int>(std::ceil(width * dpr));
}

int PixelMapping::clientHeight() const {
    return dpr == 1.0 ? height : static_cast<int>(std::ceil(height * dpr));
}

int PixelMapping::devicePen(int penWidth) const {
    return std::max(1, dpr == 1.0 ? penWidth : static_cast<int>(std::lround(penWidth * dpr)));
}

// The comparison is exact, so the slightest change of scale, size or ratio makes two mappings
// differ.
bool PixelMapping::operator==(const PixelMapping& other) const {
    return scaleWidth == other.scaleWidth && scaleHeight == other.scaleHeight &&
           width == other.width && height == other.height && dpr == other.dpr;
}

std::optional<DotShape> dotShape(const PixelMapping& mapping, int penWidth, float x, float y,
                                 curves::PaletteIndex colour) {
    const double px = mapping.deviceX(static_cast<double>(x));
    const double py = mapping.deviceY(static_cast<double>(y));
    const int diameter = mapping.devicePen(penWidth);
    const int clientWidth = mapping.clientWidth();
    const int clientHeight = mapping.clientHeight();
    // Also refuses NaN, and keeps far-away points from overflowing the integer conversion.
    if (!(px > -diameter && px < clientWidth + diameter && py > -diameter &&
          py < clientHeight + diameter)) {
        return std::nullopt;
    }
    // The centre is snapped to a pixel centre (odd diameters) or a pixel corner (even ones), so
    // a dot has the same round, centred shape wherever it falls.
    const double half = diameter / 2.0;
    DotShape dot;
    dot.cx = diameter % 2 != 0 ? std::floor(px) + 0.5 : std::round(px);
    dot.cy = diameter % 2 != 0 ? std::floor(py) + 0.5 : std::round(py);
    dot.diameter = diameter;
    dot.box =
        QRect(static_cast<int>(dot.cx - half), static_cast<int>(dot.cy - half), diameter, diameter);
    dot.colour = colour;
    return dot;
}

std::optional<LineShape> lineShape(const PixelMapping& mapping, int penWidth, float x1, float y1,
                                   float x2, float y2, curves::PaletteIndex colour) {
    LineShape line;
    line.ax = mapping.deviceX(static_cast<double>(x1));
    line.ay = mapping.deviceY(static_cast<double>(y1));
    line.bx = mapping.deviceX(static_cast<double>(x2));
    line.by = mapping.deviceY(static_cast<double>(y2));
    if (!std::isfinite(line.ax) || !std::isfinite(line.ay) || !std::isfinite(line.bx) ||
        !std::isfinite(line.by)) {
        return std::nullopt;
    }
    line.pen = mapping.devicePen(penWidth);
    // Clipped in double first: the rasteriser works in fixed point and must not see huge values.
    const double margin = line.pen + 1.0;
    if (!clipSegment(line.ax, line.ay, line.bx, line.by, -margin, -margin,
                     mapping.clientWidth() + margin, mapping.clientHeight() + margin)) {
        return std::nullopt;
    }
    line.colour = colour;
    return line;
}

QRect rasterDot(QImage& image, const DotShape& dot, const QRect& client) {
    const double half = dot.diameter / 2.0;
    const double limit = half * half + 1e-9;
    const QRgb rgb = paletteColour(dot.colour);
    const int x0 = std::max(dot.box.left(), client.left());
    const int y0 = std::max(dot.box.top(), client.top());
    const int x1 = std::min(dot.box.left() + dot.diameter, client.left() + client.width());
    const int y1 = std::min(dot.box.top() + dot.diameter, client.top() + client.height());
    // Up to 3 pixels across, every pixel of the box lies within the disc (a corner of the 3 x 3
    // box is 2 squared away, the disc reaches 2.25).
    if (dot.diameter <= 3) {
        for (int j = y0; j < y1; ++j) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(j));
            std::fill(row + x0, row + std::max(x0, x1), rgb);
        }
        if (x0 < x1 && y0 < y1) {
            return {x0, y0, x1 - x0, y1 - y0};
        }
        return {};
    }
    for (int j = y0; j < y1; ++j) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(j));
        const double dy = j + 0.5 - dot.cy;
        for (int i = x0; i < x1; ++i) {
            const double dx = i + 0.5 - dot.cx;
            if (dx * dx + dy * dy <= limit) {
                row[i] = rgb;
            }
        }
    }
    if (x0 < x1 && y0 < y1) {
        return {x0, y0, x1 - x0, y1 - y0};
    }
    return {};
}

// Reports no touched area; CanvasWidget::drawLine works that out from the line's geometry.
void rasterLine(QImage& image, const LineShape& line, const QRect& client) {
    QPainter painter(&image);
    painter.setClipRect(client);
    painter.setPen(
        QPen(QColor(paletteColour(line.colour)), line.pen, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(line.ax, line.ay), QPointF(line.bx, line.by));
}

} // namespace engine
