#pragma once

// The windows of a flow opened as the windows before them leave them, for the window tests and
// the benchmarks alike (no Qt Test here):
//
//     windows::Form4& plot = test::openPlot(flow);            // calibrated, the start values
//     windows::Form3& entry = test::openEntry(flow, test::factorAt(3));

#include "app/flow.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

namespace test {

// The entry window's start values, as "AVANTI" takes them from its boxes.
struct Segments {
    double VALa = 86.0;
    double VALb = 55.0;
    double VALc = 112.0;
    double VALd = -27.0;
};

// The factor the calibration window sets with its bar at the position, worked out as the window
// works it out: the step times the position, then the start added, in double.
inline double factorAt(int position) {
    return position * windows::Form2::kFactorStep + windows::Form2::kStartFactor;
}

// The factor the windows are opened at unless a test needs another: one the bar gives once moved,
// so that a window using the start factor in place of the calibrated one draws elsewhere.
inline const double kCalibratedFactor = factorAt(12); // 0.75

// The segment values as "AVANTI" with the start values leaves them.
inline void enterSegments(app::Flow& flow) {
    const Segments start;
    flow.values().VALa = start.VALa;
    flow.values().VALb = start.VALb;
    flow.values().VALc = start.VALc;
    flow.values().VALd = start.VALd;
}

// The shared values as the calibration at the factor and "AVANTI" with the start values leave
// them, before the plot window is shown.
inline void enterStartValues(app::Flow& flow, double factor) {
    flow.values().Incr = factor;
    enterSegments(flow);
}

// The entry window as "OK - continua" shows it after the calibration at the factor.
inline windows::Form3& openEntry(app::Flow& flow, double factor = kCalibratedFactor) {
    flow.values().Incr = factor;
    windows::Form3& entry = flow.form3();
    flow.show(entry);
    return entry;
}

// The plot window as "AVANTI" shows it with the start values after the calibration at the
// factor: its activation has set the plot up and drawn the first curve set.
inline windows::Form4& openPlot(app::Flow& flow, double factor = kCalibratedFactor) {
    enterStartValues(flow, factor);
    windows::Form4& plot = flow.form4();
    flow.show(plot);
    return plot;
}

} // namespace test
