#pragma once

#include "document/figure_records.h"
#include "figure/layout.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace figure {

// A letter of the construction on the figure: its box in the page's device pixels, the text's
// baseline at the box's foot, centred across it.
struct PointName {
    QString text;
    QRectF box;
};

// The letters' size, in points of the vectors' page.
inline constexpr double kNamePoints = 10.0;
// How wide a letter is at that size, in points (Liberation Sans, which Helvetica's and Arial's
// widths match).
double nameWidth(const QString& text);

// O, A and B of the first curve set (and S, where AB starts away from A), the segments as
// entered, placed round their points as the construction player places them: clear of each
// other, of the points and of the figure's edge, off the segments where they can be.
std::vector<PointName> pointNames(const std::vector<FigureRecord>& records, const Frame& frame,
                                  const VectorPage& page);

} // namespace figure
