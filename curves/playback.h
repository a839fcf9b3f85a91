#pragma once

#include "curves/curve_set.h"

#include <vector>

namespace curves {

// A point as the construction hands it to the canvas: (CX + x, CY - y) in single precision.
struct CanvasPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const CanvasPoint&) const = default;
};

// One step of the sweep as the construction computed it, in canvas coordinates.
struct PlayedStep {
    int step = 0;       // theta = step / 2 degrees
    double theta = 0.0; // degrees
    double s = 0.0;     // sin theta, the fraction along each segment and the chord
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

// The kStepCount steps of the curve set drawn with these inputs, in order, computed by the code
// that draws it.
std::vector<PlayedStep> playbackSteps(const CurveSet& set);

// Whether the set drew anything but its dots at O: a set whose every later step fell outside the
// field (say OA = 100000) has nothing to play.
bool showsMoreThanOrigin(const std::vector<PlayedStep>& steps);
// The same for a set, computed step by step only until one shows more: most sets do at their
// first step, so knowing it costs a step, not the set's 181.
bool showsMoreThanOrigin(const CurveSet& set);

} // namespace curves
