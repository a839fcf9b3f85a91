#pragma once

namespace engine {

// Liang-Barsky: clips the segment to the rectangle; false when nothing of it is inside. Lines
// are clipped in double before Qt's rasteriser, which works in fixed point, sees them.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top,
                 double right, double bottom);

} // namespace engine
