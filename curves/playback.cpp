#include "curves/playback.h"

#include <algorithm>

namespace curves {

namespace {

// Inside the field this is the point the construction hands to the canvas. The ends of the swung
// segments may lie far outside it: beyond the single range they become infinite rather than
// undefined.
CanvasPoint onCanvas(Point p, double CX, double CY) {
    return {toSingle(CX + p.x), toSingle(CY - p.y)};
}

} // namespace

namespace {

PlayedStep playedStep(const PlotMembers& m, double CX, double CY, int step) {
    // The points CALCOLA draws from.
    const StepPoints p = constructStep(m, step);
    PlayedStep played;
    played.step = step;
    played.theta = p.theta;
    played.s = p.s;
    played.O = onCanvas({0.0, 0.0}, CX, CY);
    played.A = onCanvas(p.A, CX, CY);
    played.S = onCanvas(p.start, CX, CY);
    played.B = onCanvas(p.B, CX, CY);
    played.first1 = onCanvas(p.onOA, CX, CY);
    played.first2 = onCanvas(p.onAB, CX, CY);
    played.second = onCanvas(p.second, CX, CY);
    played.first1Inside = p.onOAInside;
    played.first2Inside = played.first1Inside && p.onABInside;
    played.secondInside = played.first2Inside && p.secondTest == FieldTest::Inside;
    return played;
}

bool elsewhere(const PlayedStep& step) {
    return (step.first1Inside && !(step.first1 == step.O)) ||
           (step.first2Inside && !(step.first2 == step.O)) ||
           (step.secondInside && !(step.second == step.O));
}

} // namespace

std::vector<PlayedStep> playbackSteps(const CurveSet& set) {
    const PlotMembers m = SetReplay(set).members;
    std::vector<PlayedStep> steps;
    steps.reserve(kStepCount);
    for (int step = 0; step <= kLastStep; ++step) {
        steps.push_back(
            playedStep(m, static_cast<double>(set.CX), static_cast<double>(set.CY), step));
    }
    return steps;
}

bool showsMoreThanOrigin(const std::vector<PlayedStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), elsewhere);
}

bool showsMoreThanOrigin(const CurveSet& set) {
    const PlotMembers m = SetReplay(set).members;
    for (int step = 0; step <= kLastStep; ++step) {
        if (elsewhere(
                playedStep(m, static_cast<double>(set.CX), static_cast<double>(set.CY), step))) {
            return true;
        }
    }
    return false;
}

} // namespace curves
