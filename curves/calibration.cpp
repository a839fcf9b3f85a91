#include "curves/calibration.h"

#include <cmath>

namespace curves {

void COORDINATE(CalibrationMembers& m, double Incr, Canvas& canvas) {
    canvas.setScaleWidth(kCalibrationScaleWidth);
    canvas.setPenWidth(1);
    canvas.setScaleHeight(static_cast<float>(Incr * static_cast<double>(canvas.scaleWidth())));
    m.CX = canvas.scaleWidth() / 2.0f + 20000.0f;
    m.CY = canvas.scaleHeight() / 2.0f;
    // A factor that overflows the single-precision scale (or is not a number) leaves the figure
    // no finite place on the canvas: nothing is drawn.
    if (!std::isfinite(canvas.scaleHeight())) {
        return;
    }
    canvas.line(m.CX, 0.0f, m.CX, canvas.scaleHeight(), kForeground);
    canvas.line(0.0f, m.CY, canvas.scaleWidth(), m.CY, kForeground);
    TRACCIA(m, canvas);
}

void TRACCIA(CalibrationMembers& m, Canvas& canvas) {
    const double p1 = static_cast<double>(m.P1);
    const double radius = static_cast<double>(kCalibrationRadius);
    const double cx = static_cast<double>(m.CX);
    const double cy = static_cast<double>(m.CY);
    // The angle is advanced by repeated addition, not by counting: the figure has exactly the
    // points that sum produces (3600, the last just past 359.9).
    for (double phi = 0.0; phi <= 360.0; phi += 0.1) {
        m.XR = radius * std::cos(p1 * phi);
        m.YR = radius * std::sin(p1 * phi);
        canvas.setPenWidth(1);
        canvas.dot(static_cast<float>(cx + m.XR), static_cast<float>(cy + m.YR),
                   kCalibrationColour);
    }
}

} // namespace curves
