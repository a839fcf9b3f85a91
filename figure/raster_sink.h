#pragma once

#include "document/figure_records.h"

#include <QImage>
#include <QPoint>
#include <QRect>

namespace figure {

// A figure's shapes drawn into an image by the canvas's own rasteriser, so that a replay gives the
// canvas's pixels: the image's corner at the device pixel given, and nothing drawn outside the
// part of the image given (the whole image unless told).
class RasterSink : public ShapeSink {
public:
    explicit RasterSink(QImage& image) : RasterSink(image, QPoint(0, 0), image.rect()) {}
    RasterSink(QImage& image, const QPoint& corner, const QRect& drawable)
        : image_(image), corner_(corner), drawable_(drawable.intersected(image.rect())) {}

    void dot(const engine::DotShape& dot, const QRect& client) override;
    void line(const engine::LineShape& line, const QRect& client) override;

private:
    QImage& image_;
    QPoint corner_;
    QRect drawable_;
};

} // namespace figure
