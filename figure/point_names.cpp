/*
 * Finds where the construction's letters go on the figure. The first curve set's record is
 * replayed to its members, step 0 of the construction gives the points, and these are mapped to
 * the page's pixels, where curves::placeConstructionLabels picks the boxes. Letter sizes come from
 * one font, as points first and then as pixels through the page's scales.
 */
#include "figure/point_names.h"

#include "curves/calcola.h"
#include "curves/curve_set.h"
#include "curves/labels.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

namespace figure {

namespace {

// At 100 pixels, a metric divided by 100 is a fraction of the font size: an advance of 70 gives
// 0.7 * 10 = 7 points.
QFont nameFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(100);
    return font;
}

} // namespace

double nameWidth(const QString& text) {
    return QFontMetricsF(nameFont()).horizontalAdvance(text) / 100.0 * kNamePoints;
}

std::vector<PointName> pointNames(const std::vector<FigureRecord>& records, const Frame& frame,
                                  const VectorPage& page) {
    const auto first = std::find_if(records.begin(), records.end(), [](const FigureRecord& r) {
        return r.kind == FigureRecord::Kind::CurveSet;
    });
    if (first == records.end()) {
        return {};
    }
    curves::PlotMembers members = curves::SetReplay(first->set).members;
    // Zeroed in the local copy before constructStep reads it, so the record keeps its own values.
    members.V1e = 0.0;
    members.V2e = 0.0;
    const curves::StepPoints ends = curves::constructStep(members, 0);
    // The page's y grows downwards, hence the minus: with the origin at 300 and unitY 50, y = 2
    // lands at 200.
    const auto onPage = [&frame](const curves::Point& p) {
        return curves::PlanePoint{frame.origin.x() + p.x * frame.unitX,
                                  frame.origin.y() - p.y * frame.unitY};
    };
    using curves::ConstructionLetter;
    curves::ConstructionFigure figure;
    const curves::PlanePoint o = onPage({0.0, 0.0});
    const curves::PlanePoint a = onPage(ends.A);
    const curves::PlanePoint b = onPage(ends.B);
    const curves::PlanePoint s = onPage(ends.start);
    // An exact comparison: S gets a point of its own as soon as either coordinate differs from
    // A's.
    const bool fromA = ends.start.x == ends.A.x && ends.start.y == ends.A.y;
    figure.at[static_cast<int>(ConstructionLetter::O)] = o;
    figure.at[static_cast<int>(ConstructionLetter::A)] = a;
    figure.at[static_cast<int>(ConstructionLetter::B)] = b;
    if (!fromA) {
        figure.at[static_cast<int>(ConstructionLetter::S)] = s;
    }
    const QFontMetricsF metrics(nameFont());
    const double capital = metrics.capHeight() / 100.0 * kNamePoints;
    // In the order of ConstructionLetter's values, since sizes and placed boxes are matched to the
    // points by index.
    const QString texts[] = {QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("B"),
                             QStringLiteral("S")};
    for (int i = 0; i < 4; ++i) {
        figure.widths[static_cast<std::size_t>(i)] = nameWidth(texts[i]) / page.xScale;
        figure.heights[static_cast<std::size_t>(i)] = capital / page.yScale;
    }
    figure.segments = {{o, a}, {s, b}};
    figure.pointRadius = 1.5 * frame.dpr;
    figure.segmentHalfWidth = 1.0 * frame.dpr;
    figure.gap = 0.25 * kNamePoints / page.xScale;
    figure.field = curves::PlaneBox{double(frame.area.left()), double(frame.area.top()),
                                    double(frame.area.width()), double(frame.area.height())};
    const auto placed = curves::placeConstructionLabels(figure);
    std::vector<PointName> names;
    for (int i = 0; i < 4; ++i) {
        // A letter without a placed box is left out, so fewer than four names may return.
        if (const auto& label = placed[static_cast<std::size_t>(i)]) {
            names.push_back({texts[i], QRectF(label->box.left, label->box.top, label->box.width,
                                              label->box.height)});
        }
    }
    return names;
}

} // namespace figure
