#pragma once

#include "curves/canvas.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace engine {

// Where user units fall on a canvas's device pixels: its user scale, its client size in logical
// pixels and its device pixel ratio, as they stand at one moment.
struct PixelMapping {
    float scaleWidth = 1.0f;
    float scaleHeight = 1.0f;
    int width = 0;
    int height = 0;
    double dpr = 1.0;

    double deviceX(double x) const { return x / static_cast<double>(scaleWidth) * width * dpr; }
    double deviceY(double y) const { return y / static_cast<double>(scaleHeight) * height * dpr; }
    // The client area in device pixels; drawing is clipped to it.
    int clientWidth() const;
    int clientHeight() const;
    QRect client() const { return {0, 0, clientWidth(), clientHeight()}; }
    // A pen width in device pixels, at least 1.
    int devicePen(int penWidth) const;

    bool operator==(const PixelMapping& other) const;
};

// A filled round dot in device pixels: its snapped centre, its diameter, and the pixels it may
// cover before clipping.
struct DotShape {
    double cx = 0.0;
    double cy = 0.0;
    int diameter = 1;
    QRect box;
    curves::PaletteIndex colour = curves::kForeground;
};

// A straight line in device pixels, already clipped to a margin around the client area.
struct LineShape {
    double ax = 0.0;
    double ay = 0.0;
    double bx = 0.0;
    double by = 0.0;
    int pen = 1;
    curves::PaletteIndex colour = curves::kForeground;
};

// Pen widths as the canvas takes them: at least 1, at most wider than any screen.
int clampPen(int pixels);

// The shapes the canvas draws for its verbs; nothing when the shape falls wholly outside.
std::optional<DotShape> dotShape(const PixelMapping& mapping, int penWidth, float x, float y,
                                 curves::PaletteIndex colour);
std::optional<LineShape> lineShape(const PixelMapping& mapping, int penWidth, float x1, float y1,
                                   float x2, float y2, curves::PaletteIndex colour);

// Rasterises the shapes into an image of at least the client's size, clipped to the client, as
// the canvas shows them: no antialiasing, so every pixel is either set or left alone. Returns the
// pixels touched (empty when none).
QRect rasterDot(QImage& image, const DotShape& dot, const QRect& client);
void rasterLine(QImage& image, const LineShape& line, const QRect& client);

} // namespace engine
