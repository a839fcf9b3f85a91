#pragma once

// The plot as the construction is meant to draw it, worked out from its formulas independently of
// the program, and checks of a canvas's retained image against it. Only the retained image is
// read, at the pixels the canvas itself maps the user points to.

#include "curves/calcola.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace test {

struct Segments {
    double VALa = 86.0; // the entry window's start values
    double VALb = 55.0;
    double VALc = 112.0;
    double VALd = -27.0;
};

struct PlotInputs {
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
};

// One drawing call, in canvas user units.
struct Mark {
    bool chord = false; // a dot at (x1, y1) otherwise
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    curves::PaletteIndex colour = 0;
};

class PlotModel {
public:
    // The origin and field box as the plot window sets them up: scale 600 wide, Incr x 600 high.
    explicit PlotModel(double incr)
        : CX(600.0f / 2.0f + 10.0f), CY(static_cast<float>(incr * 600.0) / 2.0f) {}

    // One curve set, appended to what is already drawn.
    void run(const Segments& v, const PlotInputs& in, bool chords) {
        const float P1 = 3.1415927f / 180.0f;
        const double p1 = static_cast<double>(P1);
        const double cx = static_cast<double>(CX);
        const double cy = static_cast<double>(CY);
        const auto outside = [](double value, float half) {
            return std::abs(value) > static_cast<double>(half);
        };
        Miocolor = static_cast<curves::PaletteIndex>(Miocolor + 1);
        const double BETA1 = p1 * v.VALb;
        const double BETA2 = p1 * v.VALd;
        int K = 0;
        for (int step = 0; step <= 180; ++step) {
            const double theta = step * 0.5;
            const double s = std::sin(p1 * theta);
            double f1 = 1.0;
            if (in.V1e != 0.0) {
                const float A2 = static_cast<float>(std::nearbyint(in.V1e * theta));
                f1 = static_cast<double>(std::sin(P1 * A2));
            }
            const double X1 = s * v.VALa * std::cos(f1 * BETA1);
            const double Y1 = s * v.VALa * std::sin(f1 * BETA1);
            if (!outside(X1, CX) && !outside(Y1, CY)) {
                dot(cx + X1, cy - Y1, Miocolor);
                const double f2 = in.V2e == 0.0 ? 1.0 : std::sin(p1 * (in.V2e * theta));
                const bool atA = in.PX == 0.0 && in.PY == 0.0;
                const double sx = atA ? v.VALa * std::cos(BETA1) : in.PX;
                const double sy = atA ? v.VALa * std::sin(BETA1) : in.PY;
                const double X2 = sx + s * v.VALc * std::cos(f2 * BETA2);
                const double Y2 = sy + s * v.VALc * std::sin(f2 * BETA2);
                if (!outside(X2, CX) && !outside(Y2, CY)) {
                    dot(cx + X2, cy - Y2, Miocolor);
                    if (chords && K == 4) {
                        K = 0;
                        marks.push_back({true, static_cast<float>(cx + X1),
                                         static_cast<float>(cy - Y1), static_cast<float>(cx + X2),
                                         static_cast<float>(cy - Y2),
                                         static_cast<curves::PaletteIndex>(Miocolor + 1)});
                    } else if (chords) {
                        ++K;
                    }
                    const double XE = X1 + s * (X2 - X1);
                    const double YE = Y1 + s * (Y2 - Y1);
                    if (!outside(XE, CX) && !outside(YE, CY)) {
                        dot(cx + XE, cy - YE, curves::kForeground);
                    }
                }
            }
            if (Miocolor == 14) {
                Miocolor = 1;
            }
        }
    }

    int dots() const {
        int n = 0;
        for (const Mark& mark : marks) {
            n += mark.chord ? 0 : 1;
        }
        return n;
    }
    int chords() const { return static_cast<int>(marks.size()) - dots(); }

    const float CX;
    const float CY;
    curves::PaletteIndex Miocolor = 0;
    std::vector<Mark> marks;

private:
    void dot(double x, double y, curves::PaletteIndex colour) {
        marks.push_back({false, static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, colour});
    }
};

inline QString describe(QPoint p, QRgb seen, QRgb wanted) {
    return QStringLiteral("(%1, %2) is #%3, wanted #%4")
        .arg(p.x())
        .arg(p.y())
        .arg(seen & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
        .arg(wanted & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// Chebyshev distance in device pixels.
inline int apart(QPoint a, QPoint b) {
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

// True when the pixel lies within reach of the axes or of a chord drawn after mark `from`; the
// axes are drawn again by every activation, so they may cover anything drawn before them.
inline bool nearLaterLines(const engine::CanvasWidget& canvas, const PlotModel& model,
                           std::size_t from, QPoint p) {
    const QPoint origin = canvas.devicePixel(model.CX, model.CY);
    if (std::abs(p.x() - origin.x()) <= 2 || std::abs(p.y() - origin.y()) <= 2) {
        return true;
    }
    for (std::size_t i = from + 1; i < model.marks.size(); ++i) {
        const Mark& m = model.marks[i];
        if (!m.chord) {
            continue;
        }
        const QPointF a = canvas.devicePixel(m.x1, m.y1);
        const QPointF b = canvas.devicePixel(m.x2, m.y2);
        const QPointF d = b - a;
        const double length2 = QPointF::dotProduct(d, d);
        const double t =
            length2 == 0.0 ? 0.0
                           : std::clamp(QPointF::dotProduct(QPointF(p) - a, d) / length2, 0.0, 1.0);
        const QPointF q = a + t * d - QPointF(p);
        if (std::hypot(q.x(), q.y()) < 3.0) {
            return true;
        }
    }
    return false;
}

// Every dot's centre pixel must hold the colour of the last dot that covers it (a dot of pen 3
// covers the 3 x 3 pixels around its centre). Returns the pixels that do not.
inline QStringList wrongDots(const engine::CanvasWidget& canvas, const PlotModel& model) {
    QStringList wrong;
    const QImage& image = canvas.image();
    for (std::size_t i = 0; i < model.marks.size(); ++i) {
        const Mark& mark = model.marks[i];
        if (mark.chord) {
            continue;
        }
        const QPoint p = canvas.devicePixel(mark.x1, mark.y1);
        if (nearLaterLines(canvas, model, i, p)) {
            continue;
        }
        curves::PaletteIndex last = mark.colour;
        for (std::size_t j = i + 1; j < model.marks.size(); ++j) {
            const Mark& later = model.marks[j];
            if (!later.chord && apart(canvas.devicePixel(later.x1, later.y1), p) <= 1) {
                last = later.colour;
            }
        }
        const QRgb wanted = engine::paletteColour(last);
        const QRgb seen = image.pixel(p);
        if (seen != wanted) {
            wrong << describe(p, seen, wanted);
        }
    }
    return wrong;
}

// Every chord must have pixels of its colour at a quarter, half and three quarters of its
// length, where no later dot or line covers it. Returns the places where it has none.
inline QStringList missingChords(const engine::CanvasWidget& canvas, const PlotModel& model) {
    QStringList missing;
    const QImage& image = canvas.image();
    for (std::size_t i = 0; i < model.marks.size(); ++i) {
        const Mark& mark = model.marks[i];
        if (!mark.chord) {
            continue;
        }
        const QRgb wanted = engine::paletteColour(mark.colour);
        for (const float t : {0.25f, 0.5f, 0.75f}) {
            const QPoint p = canvas.devicePixel(mark.x1 + t * (mark.x2 - mark.x1),
                                                mark.y1 + t * (mark.y2 - mark.y1));
            bool covered = nearLaterLines(canvas, model, i, p);
            for (std::size_t j = i + 1; j < model.marks.size() && !covered; ++j) {
                const Mark& later = model.marks[j];
                covered = !later.chord && apart(canvas.devicePixel(later.x1, later.y1), p) <= 2;
            }
            if (covered) {
                continue;
            }
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    found = image.pixel(p + QPoint(dx, dy)) == wanted;
                }
            }
            if (!found) {
                missing << describe(p, image.pixel(p), wanted);
            }
        }
    }
    return missing;
}

// The client area of the canvas in its retained image.
inline QRect clientPixels(const engine::CanvasWidget& canvas) {
    const double dpr = canvas.devicePixelRatioF();
    return {0, 0, static_cast<int>(std::ceil(canvas.width() * dpr)),
            static_cast<int>(std::ceil(canvas.height() * dpr))};
}

inline int countColour(const engine::CanvasWidget& canvas, QRgb colour) {
    const QImage& image = canvas.image();
    const QRect area = clientPixels(canvas);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            n += row[x] == colour ? 1 : 0;
        }
    }
    return n;
}

inline int countPalette(const engine::CanvasWidget& canvas, curves::PaletteIndex index) {
    return countColour(canvas, engine::paletteColour(index));
}

} // namespace test
