/*
 * Moves shapes and their clips from page pixels to the image's before the engine draws them.
 */
#include "figure/raster_sink.h"

namespace figure {

void RasterSink::dot(const engine::DotShape& dot, const QRect& client) {
    engine::DotShape moved = dot;
    moved.cx -= corner_.x();
    moved.cy -= corner_.y();
    moved.box.translate(-corner_);
    // The clip is shifted before the intersection because drawable_ is in image pixels: with
    // corner x 100, page x 130 becomes 30.
    engine::rasterDot(image_, moved, client.translated(-corner_).intersected(drawable_));
}

void RasterSink::line(const engine::LineShape& line, const QRect& client) {
    engine::LineShape moved = line;
    moved.ax -= corner_.x();
    moved.bx -= corner_.x();
    moved.ay -= corner_.y();
    moved.by -= corner_.y();
    engine::rasterLine(image_, moved, client.translated(-corner_).intersected(drawable_));
}

} // namespace figure
