#pragma once

#include "curves/calcola.h"
#include "curves/canvas.h"

#include <optional>

#include <vector>

namespace curves {

// What one curve set was drawn with, kept when it is drawn so that it can be played again
// whatever the boxes and the segment values hold later.
struct CurveSetInputs {
    double VALa = 0.0;
    double VALb = 0.0;
    double VALc = 0.0;
    double VALd = 0.0;
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
    float P1 = 0.0f;
    float CX = 0.0f;
    float CY = 0.0f;
    // The palette index the set's dots were drawn in.
    PaletteIndex colour = 0;
};

// The inputs of the set that CALCOLA has just drawn with these members and host; none when it
// drew nothing (a segment value was empty).
std::optional<CurveSetInputs> drawnWith(const PlotMembers& m, const PlotHost& host);

// A point as the construction hands it to the canvas: (CX + x, CY - y) in single precision.
struct CanvasPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const CanvasPoint&) const = default;
};

// One step of the sweep as the construction computed it, in canvas coordinates.
struct PlayedStep {
    int step = 0; // theta = step / 2 degrees
    CanvasPoint O;
    CanvasPoint A;      // the end of OA as swung at this step
    CanvasPoint S;      // the start of AB
    CanvasPoint B;      // the end of AB as swung at this step
    CanvasPoint first1; // (X1, Y1), on OA
    CanvasPoint first2; // (X2, Y2), on AB
    CanvasPoint second; // (XE, YE), on the chord
    // The field tests in their order; a later one is false when an earlier one failed.
    bool first1Inside = false;
    bool first2Inside = false;
    bool secondInside = false;

    // Whether the set drew this step whole, curve point included.
    bool drawn() const { return first1Inside && first2Inside && secondInside; }
};

// The 181 steps of the curve set drawn with these inputs, in order, computed by the code that
// draws it.
std::vector<PlayedStep> playbackSteps(const CurveSetInputs& inputs);

} // namespace curves
