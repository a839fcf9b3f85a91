#pragma once

// The plot as the construction draws it, recorded from the real set-up and CALCOLA, and checks of
// a canvas's retained image against it. Only the retained image is read, at the pixels the
// canvas itself maps the user points to.

#include "curves/calcola.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "open_windows.h"
#include "tests/support/recording.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace test {

using testing_support::Event;
using testing_support::PlotInputs;

// The curve sets of a plot window whose canvas was set up for the factor, as the construction
// draws them, one drawing call a mark: dots and chords, the axes left out.
class PlotCalls {
public:
    explicit PlotCalls(double incr) {
        testing_support::Recording axes;
        testing_support::LoggingCanvas setUp(axes);
        curves::setUpPlot(plot_.m, incr, setUp);
        CX = plot_.m.CX;
        CY = plot_.m.CY;
    }

    // One curve set, appended to what is already drawn.
    void run(const Segments& v, const PlotInputs& in, bool chords) {
        plot_.host.a = v.VALa;
        plot_.host.b = v.VALb;
        plot_.host.c = v.VALc;
        plot_.host.d = v.VALd;
        plot_.host.inputs = in;
        plot_.host.colour = Miocolor;
        plot_.run(chords);
        Miocolor = plot_.host.colour;
        marks.clear();
        for (const Event& e : plot_.log.events) {
            if (e.isDrawing()) {
                marks.push_back(e);
            }
        }
    }

    int dots() const { return static_cast<int>(plot_.log.count(Event::Dot)); }
    int chords() const { return static_cast<int>(plot_.log.count(Event::Line)); }

    float CX = 0.0f;
    float CY = 0.0f;
    curves::PaletteIndex Miocolor = 0;
    std::vector<Event> marks;

private:
    testing_support::PlotRecorder plot_;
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
inline bool nearLaterLines(const engine::CanvasWidget& canvas, const PlotCalls& model,
                           std::size_t from, QPoint p) {
    const QPoint origin = canvas.devicePixel(model.CX, model.CY);
    if (std::abs(p.x() - origin.x()) <= 2 || std::abs(p.y() - origin.y()) <= 2) {
        return true;
    }
    for (std::size_t i = from + 1; i < model.marks.size(); ++i) {
        const Event& m = model.marks[i];
        if (m.kind != Event::Line) {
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
inline QStringList wrongDots(const engine::CanvasWidget& canvas, const PlotCalls& model) {
    QStringList wrong;
    const QImage& image = canvas.image();
    for (std::size_t i = 0; i < model.marks.size(); ++i) {
        const Event& mark = model.marks[i];
        if (mark.kind == Event::Line) {
            continue;
        }
        const QPoint p = canvas.devicePixel(mark.x1, mark.y1);
        if (nearLaterLines(canvas, model, i, p)) {
            continue;
        }
        curves::PaletteIndex last = mark.colour;
        for (std::size_t j = i + 1; j < model.marks.size(); ++j) {
            const Event& later = model.marks[j];
            if (later.kind == Event::Dot && apart(canvas.devicePixel(later.x1, later.y1), p) <= 1) {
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
inline QStringList missingChords(const engine::CanvasWidget& canvas, const PlotCalls& model) {
    QStringList missing;
    const QImage& image = canvas.image();
    for (std::size_t i = 0; i < model.marks.size(); ++i) {
        const Event& mark = model.marks[i];
        if (mark.kind != Event::Line) {
            continue;
        }
        const QRgb wanted = engine::paletteColour(mark.colour);
        for (const float t : {0.25f, 0.5f, 0.75f}) {
            const QPoint p = canvas.devicePixel(mark.x1 + t * (mark.x2 - mark.x1),
                                                mark.y1 + t * (mark.y2 - mark.y1));
            bool covered = nearLaterLines(canvas, model, i, p);
            for (std::size_t j = i + 1; j < model.marks.size() && !covered; ++j) {
                const Event& later = model.marks[j];
                covered = later.kind == Event::Dot &&
                          apart(canvas.devicePixel(later.x1, later.y1), p) <= 2;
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
