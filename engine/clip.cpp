#include "engine/clip.h"

#include <algorithm>

namespace engine {

bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top,
                 double right, double bottom) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // Each clipped end is measured from the nearer original end: from a far-away one the small
    // coordinates would cancel out (a line from 1e38 to (225, -3125) would end at (0, 0)).
    const double ax = x1;
    const double ay = y1;
    const double bx = x2;
    const double by = y2;
    const auto at = [&](double t, double& x, double& y) {
        x = t <= 0.5 ? ax + t * dx : bx - (1.0 - t) * dx;
        y = t <= 0.5 ? ay + t * dy : by - (1.0 - t) * dy;
    };
    at(t0, x1, y1);
    at(t1, x2, y2);
    // With both ends that far away the clipped ends can still miss the rectangle by rounding;
    // they belong on it.
    x1 = std::clamp(x1, left, right);
    y1 = std::clamp(y1, top, bottom);
    x2 = std::clamp(x2, left, right);
    y2 = std::clamp(y2, top, bottom);
    return true;
}

} // namespace engine
