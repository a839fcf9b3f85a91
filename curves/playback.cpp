#include "curves/playback.h"

#include <cmath>
#include <limits>

namespace curves {

namespace {

// The field test and the conversions exactly as the construction makes them.
bool outside(double value, float half) {
    const double extent = static_cast<double>(half);
    return !(std::abs(value) <= extent) ||
           !(extent + std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max()));
}

float toSingle(double value) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// The ends of the swung segments may lie far outside the field: beyond the single range they
// become infinite rather than undefined.
CanvasPoint onCanvas(double x, double y, double CX, double CY) {
    return {toSingle(CX + x), toSingle(CY - y)};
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
    const double p1 = static_cast<double>(in.P1);
    const double OA = in.VALa;
    const double BETA1 = p1 * in.VALb;
    const double AB = in.VALc;
    const double BETA2 = p1 * in.VALd;
    const double CX = static_cast<double>(in.CX);
    const double CY = static_cast<double>(in.CY);

    std::vector<PlayedStep> steps;
    steps.reserve(181);
    for (int step = 0; step <= 180; ++step) {
        const double theta = step * 0.5;
        const double s = std::sin(p1 * theta);
        PlayedStep played;
        played.step = step;
        played.O = onCanvas(0.0, 0.0, CX, CY);

        double f1 = 1.0;
        if (in.V1e != 0.0) {
            const double A2 = std::nearbyint(in.V1e * theta);
            const float angle = in.P1 * toSingle(A2);
            f1 = std::sin(static_cast<double>(angle));
        }
        played.A = onCanvas(OA * std::cos(f1 * BETA1), OA * std::sin(f1 * BETA1), CX, CY);
        const double X1 = s * OA * std::cos(f1 * BETA1);
        const double Y1 = s * OA * std::sin(f1 * BETA1);
        played.first1 = onCanvas(X1, Y1, CX, CY);
        played.first1Inside = !outside(X1, in.CX) && !outside(Y1, in.CY);

        double f2 = 1.0;
        if (in.V2e != 0.0) {
            f2 = std::sin(p1 * (in.V2e * theta));
        }
        double sx = in.PX;
        double sy = in.PY;
        if (in.PX == 0.0 && in.PY == 0.0) {
            sx = OA * std::cos(BETA1);
            sy = OA * std::sin(BETA1);
        }
        played.S = onCanvas(sx, sy, CX, CY);
        played.B = onCanvas(sx + AB * std::cos(f2 * BETA2), sy + AB * std::sin(f2 * BETA2), CX, CY);
        const double X2 = sx + s * AB * std::cos(f2 * BETA2);
        const double Y2 = sy + s * AB * std::sin(f2 * BETA2);
        played.first2 = onCanvas(X2, Y2, CX, CY);
        played.first2Inside = played.first1Inside && !outside(X2, in.CX) && !outside(Y2, in.CY);

        const double XE = X1 + s * (X2 - X1);
        const double YE = Y1 + s * (Y2 - Y1);
        played.second = onCanvas(XE, YE, CX, CY);
        played.secondInside = played.first2Inside && !outside(XE, in.CX) && !outside(YE, in.CY);
        steps.push_back(played);
    }
    return steps;
}

} // namespace curves
