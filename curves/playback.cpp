#include "curves/playback.h"

namespace curves {

namespace {

// Inside the field this is the point the construction hands to the canvas. The ends of the swung
// segments may lie far outside it: beyond the single range they become infinite rather than
// undefined.
CanvasPoint onCanvas(Point p, double CX, double CY) {
    return {toSingle(CX + p.x), toSingle(CY - p.y)};
}

} // namespace

std::optional<CurveSetInputs> drawnWith(const PlotMembers& m, const PlotHost& host) {
    const SegmentValue a = host.VALa();
    const SegmentValue b = host.VALb();
    const SegmentValue c = host.VALc();
    const SegmentValue d = host.VALd();
    if (!a || !b || !c || !d) {
        return std::nullopt;
    }
    // The plot inputs as the last step read them: a bad text is repaired at the first step, so
    // every step read these.
    return CurveSetInputs{*a,   *b,   *c,   *d,   m.V1e, m.V2e,
                          m.PX, m.PY, m.P1, m.CX, m.CY,  host.Miocolor()};
}

std::vector<PlayedStep> playbackSteps(const CurveSetInputs& in) {
    PlotMembers m;
    m.P1 = in.P1;
    m.CX = in.CX;
    m.CY = in.CY;
    m.V1e = in.V1e;
    m.V2e = in.V2e;
    m.PX = in.PX;
    m.PY = in.PY;
    takeSegments(m, in.VALa, in.VALb, in.VALc, in.VALd);
    const double CX = static_cast<double>(in.CX);
    const double CY = static_cast<double>(in.CY);

    std::vector<PlayedStep> steps;
    steps.reserve(181);
    for (int step = 0; step <= 180; ++step) {
        // The points CALCOLA draws from.
        const StepPoints p = constructStep(m, step);
        PlayedStep played;
        played.step = step;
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
        steps.push_back(played);
    }
    return steps;
}

} // namespace curves
