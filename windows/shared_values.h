#pragma once

#include "curves/calcola.h"

namespace windows {

// The values that pass between the windows. One object of the window flow owns them for the whole
// run and hands them to the windows that read or write them.
struct SharedValues {
    // The aspect factor: written by the calibration, read by the plot when it sets up its canvas.
    double Incr = 0.51;
    // The segments as the entry window last read them; the construction reads them.
    curves::SegmentValue VALa;
    curves::SegmentValue VALb;
    curves::SegmentValue VALc;
    curves::SegmentValue VALd;
    // The colour of the last curve set; the construction raises it at each set.
    curves::PaletteIndex Miocolor = 0;
};

} // namespace windows
