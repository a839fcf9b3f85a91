#pragma once

#include "curves/canvas.h"

namespace curves {

// The calibration window's members that its test figure uses.
struct CalibrationMembers {
    float P1 = 0.0f; // pi/180 in single precision
    float CX = 0.0f; // centre of the circle on the canvas
    float CY = 0.0f;
    double XR = 0.0; // offset of the current circle point from the centre
    double YR = 0.0;
};

inline constexpr float kCalibrationScaleWidth = 146367.36f;
inline constexpr float kCalibrationRadius = 36367.363f;
inline constexpr PaletteIndex kCalibrationColour = 4;

// Sets the scale for the aspect factor Incr (scale height over scale width), draws the axes and
// then the circle.
void COORDINATE(CalibrationMembers& m, double Incr, Canvas& canvas);

// The circle of equal radius in x and y user units, one dot every tenth of a degree.
void TRACCIA(CalibrationMembers& m, Canvas& canvas);

} // namespace curves
