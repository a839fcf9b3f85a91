#include "curves/calcola.h"

#include <cmath>
#include <limits>

namespace curves {

namespace {

// Written as "not inside" so that a NaN coordinate counts as outside and never reaches the
// canvas. A field so large that the canvas point (origin + value) leaves the single-precision
// range counts as outside too, so no infinite coordinate reaches the canvas either.
bool outside(double value, float half) {
    const double extent = static_cast<double>(half);
    return !(std::abs(value) <= extent) ||
           !(extent + std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max()));
}

float toCanvas(double value) {
    return static_cast<float>(value);
}

} // namespace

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

void setUpPlot(PlotMembers& m, double Incr, Canvas& canvas) {
    m.P1 = kP1;
    canvas.setPenWidth(2);
    canvas.setScaleWidth(kPlotScaleWidth);
    // The scale is read back from the canvas, which holds it in single precision.
    canvas.setScaleHeight(static_cast<float>(Incr * static_cast<double>(canvas.scaleWidth())));
    m.CX = canvas.scaleWidth() / 2.0f + 10.0f;
    m.CY = canvas.scaleHeight() / 2.0f;
    canvas.line(m.CX, 0.0f, m.CX, canvas.scaleHeight(), kForeground);
    canvas.line(0.0f, m.CY, canvas.scaleWidth(), m.CY, kForeground);
}

void takeSegments(PlotMembers& m, double VALa, double VALb, double VALc, double VALd) {
    const double p1 = static_cast<double>(m.P1);
    m.OA = VALa;
    m.BETA1 = p1 * VALb;
    m.AB = VALc;
    m.BETA2 = p1 * VALd;
}

StepPoints constructStep(const PlotMembers& m, int step) {
    const double p1 = static_cast<double>(m.P1);
    StepPoints p;
    p.theta = step * 0.5;
    p.s = std::sin(p1 * p.theta);

    double f1 = 1.0;
    if (m.V1e != 0.0) {
        // Rounded half to even, as the sweep relies on it (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
        p.A2 = std::nearbyint(m.V1e * p.theta);
        // The product is single; its sine is taken in double, not by the float overload.
        const float angle = m.P1 * toSingle(p.A2);
        f1 = std::sin(static_cast<double>(angle));
    }
    p.A = {m.OA * std::cos(f1 * m.BETA1), m.OA * std::sin(f1 * m.BETA1)};
    p.onOA = {p.s * m.OA * std::cos(f1 * m.BETA1), p.s * m.OA * std::sin(f1 * m.BETA1)};
    p.onOAInside = !outside(p.onOA.x, m.CX) && !outside(p.onOA.y, m.CY);

    double f2 = 1.0;
    if (m.V2e != 0.0) {
        f2 = std::sin(p1 * (m.V2e * p.theta));
    }
    p.start = {m.PX, m.PY};
    if (m.PX == 0.0 && m.PY == 0.0) {
        // The end A of the unswung OA: the start point does not follow the swing.
        p.start = {m.OA * std::cos(m.BETA1), m.OA * std::sin(m.BETA1)};
    }
    p.B = {p.start.x + m.AB * std::cos(f2 * m.BETA2), p.start.y + m.AB * std::sin(f2 * m.BETA2)};
    p.onAB = {p.start.x + p.s * m.AB * std::cos(f2 * m.BETA2),
              p.start.y + p.s * m.AB * std::sin(f2 * m.BETA2)};
    p.onABInside = !outside(p.onAB.x, m.CX) && !outside(p.onAB.y, m.CY);

    p.second = {p.onOA.x + p.s * (p.onAB.x - p.onOA.x), p.onOA.y + p.s * (p.onAB.y - p.onOA.y)};
    if (outside(p.second.x, m.CX)) {
        p.secondTest = FieldTest::OutsideX;
    } else if (outside(p.second.y, m.CY)) {
        p.secondTest = FieldTest::OutsideY;
    }
    return p;
}

void drawStep(PlotMembers& m, PlotHost& host, Canvas& canvas, const StepPoints& p, int& K) {
    const double CX = static_cast<double>(m.CX);
    const double CY = static_cast<double>(m.CY);
    if (m.V1e != 0.0) {
        m.A2 = p.A2;
    }
    m.X1 = p.onOA.x;
    m.Y1 = p.onOA.y;

    if (p.onOAInside) {
        canvas.setPenWidth(3);
        canvas.dot(toCanvas(CX + m.X1), toCanvas(CY - m.Y1), host.Miocolor());

        m.X2 = p.onAB.x;
        m.Y2 = p.onAB.y;
        if (p.onABInside) {
            canvas.dot(toCanvas(CX + m.X2), toCanvas(CY - m.Y2), host.Miocolor());
            if (host.chordsWanted()) {
                if (K == 4) {
                    K = 0;
                    canvas.setPenWidth(1);
                    canvas.line(toCanvas(CX + m.X1), toCanvas(CY - m.Y1), toCanvas(CX + m.X2),
                                toCanvas(CY - m.Y2),
                                static_cast<PaletteIndex>(host.Miocolor() + 1));
                } else {
                    ++K;
                }
            }
            m.XE = p.second.x;
            m.YE = p.second.y;
            if (p.secondTest == FieldTest::OutsideX) {
                host.message("fuori campo XE");
            } else if (p.secondTest == FieldTest::OutsideY) {
                host.message("fuori campo YE");
            } else {
                canvas.setPenWidth(3);
                canvas.dot(toCanvas(CX + m.XE), toCanvas(CY - m.YE), kForeground);
            }
        }
    }
}

void CALCOLA(PlotMembers& m, PlotHost& host, Canvas& canvas) {
    const SegmentValue a = host.VALa();
    const SegmentValue b = host.VALb();
    const SegmentValue c = host.VALc();
    const SegmentValue d = host.VALd();
    // A value left empty by a failed check: there is nothing to construct.
    if (!a || !b || !c || !d) {
        return;
    }

    host.setMiocolor(static_cast<PaletteIndex>(host.Miocolor() + 1));
    takeSegments(m, *a, *b, *c, *d);

    // Starting at 0 behaves as the empty counter does: unequal to 4, and 1 once raised.
    int K = 0;

    // theta = 0, 0.5, ..., 90 counted on an integer so the steps are exact.
    for (int step = 0; step <= kLastStep; ++step) {
        m.V1e = host.LeggiText1();
        m.V2e = host.LeggiText2();
        m.PX = host.LeggiText3();
        m.PY = host.LeggiText4();

        drawStep(m, host, canvas, constructStep(m, step), K);

        if (host.Miocolor() == 14) {
            host.setMiocolor(1);
        }
    }
}

} // namespace curves
