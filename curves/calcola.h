#pragma once

#include "curves/canvas.h"

#include <cstdint>
#include <optional>
#include <string>

namespace curves {

// A segment value: a double once its text passed the numeric test, empty before or after a
// failed test.
using SegmentValue = std::optional<double>;

// The plot window's members that the construction reads and writes.
struct PlotMembers {
    float P1 = 0.0f; // pi/180 in single precision
    float CX = 0.0f; // origin on the canvas, also the half-width of the field box
    float CY = 0.0f; // and its half-height

    double V1e = 0.0; // angle increment t1
    double V2e = 0.0; // angle increment t2
    double PX = 0.0;  // start point of AB; (0, 0) selects the end A of OA
    double PY = 0.0;

    double OA = 0.0;
    double AB = 0.0;
    double BETA1 = 0.0;
    double BETA2 = 0.0;
    // V1e * theta rounded. Held as an integral double rather than a 16-bit integer, so a huge
    // increment keeps its rounded value instead of wrapping or overflowing.
    double A2 = 0.0;
    double X1 = 0.0;
    double Y1 = 0.0;
    double X2 = 0.0;
    double Y2 = 0.0;
    double XE = 0.0;
    double YE = 0.0;
};

// What the construction needs from the windows around it.
class PlotHost {
public:
    virtual ~PlotHost() = default;

    virtual SegmentValue VALa() const = 0;
    virtual SegmentValue VALb() const = 0;
    virtual SegmentValue VALc() const = 0;
    virtual SegmentValue VALd() const = 0;
    virtual PaletteIndex Miocolor() const = 0;
    virtual void setMiocolor(PaletteIndex value) = 0;

    // The plot inputs V1e, V2e, PX and PY, read afresh from their boxes; each may report and
    // repair its box, and then gives what the box holds.
    virtual double LeggiText1() = 0;
    virtual double LeggiText2() = 0;
    virtual double LeggiText3() = 0;
    virtual double LeggiText4() = 0;

    // True only while the run was started by the chords button.
    virtual bool chordsWanted() const = 0;
    virtual void message(const std::string& text) = 0;
};

// Single precision as the hardware rounds it, with values beyond its range going to infinity
// explicitly: a plain conversion of such a value is undefined.
float toSingle(double value);

// pi/180 as the program uses it: the single value of pi divided by 180 in single precision.
inline constexpr float kP1 = 3.1415927f / 180.0f;

inline constexpr float kPlotScaleWidth = 600.0f;

// The plot's set-up at each activation: P1, a scale kPlotScaleWidth wide and Incr times as high,
// the origin CX, CY (10 units right of the centre) and the two axes through it, pen 2.
void setUpPlot(PlotMembers& m, double Incr, Canvas& canvas);

// A point of the construction in model coordinates: origin O, y upward.
struct Point {
    double x = 0.0;
    double y = 0.0;
};

// How the second-level point fared against the field box: the x test comes first.
enum class FieldTest { Inside, OutsideX, OutsideY };

// Everything one step of the sweep constructs, whether or not it is drawn.
struct StepPoints {
    double theta = 0.0;      // degrees, 0 ... 90
    double s = 0.0;          // sin theta: the fraction of each segment and of the chord
    double A2 = 0.0;         // V1e * theta rounded; meaningful only when V1e is not 0
    Point A;                 // the end of OA as swung at this step
    Point start;             // where AB starts: (PX, PY), or the end of the unswung OA for (0, 0)
    Point B;                 // the end of AB as swung at this step
    Point onOA;              // the first-level points (X1, Y1)
    Point onAB;              // and (X2, Y2)
    Point second;            // the second-level point (XE, YE) on the chord between them
    bool onOAInside = false; // drawn; the rest of the step is drawn only when this holds
    bool onABInside = false; // drawn (when onOAInside); the chord and second level need it
    FieldTest secondTest = FieldTest::Inside;
};

// Takes the segment values in as CALCOLA does: OA, AB and the angles BETA1, BETA2 in radians.
void takeSegments(PlotMembers& m, double VALa, double VALb, double VALc, double VALd);

// The sweep's steps: theta = step / 2 degrees, from 0 to 90.
inline constexpr int kLastStep = 180;
inline constexpr int kStepCount = kLastStep + 1;

// One step (0 ... kLastStep, theta = step / 2) of the curve set for the members as CALCOLA holds
// them at that step: P1, CX, CY, the segments taken in and the plot inputs as read for the step.
// CALCOLA draws from exactly these values.
StepPoints constructStep(const PlotMembers& m, int step);

// Draws one step as CALCOLA does, from the points constructStep gave for it: the first-level
// dots, the chord every fifth time (K counts the steps between chords) when chords are wanted,
// and the second-level dot, or the message that names the field test it failed. Keeps X1 ... YE
// and A2 in the members as the step leaves them.
void drawStep(PlotMembers& m, PlotHost& host, Canvas& canvas, const StepPoints& p, int& K);

// Draws one curve set: both first-level paths, every fifth chord on request and the
// second-level curve.
void CALCOLA(PlotMembers& m, PlotHost& host, Canvas& canvas);

} // namespace curves
