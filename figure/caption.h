#pragma once

#include "curves/curve_set.h"
#include "figure/layout.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace figure {

// A curve set's values as a teacher reads them: segments and angles, increments, start point of
// AB, chords. In the locale's numbers; the degree sign or, for files read by tools that may not
// take it, the word.
QString describeSet(const curves::CurveSet& set, const QLocale& locale, bool degreesAsWords);

// The caption: the segments once when every set shares them, then each set's increments and start
// point in its colour; at most kCaptionSets sets, then how many more.
inline constexpr std::size_t kCaptionSets = 40;
std::vector<CaptionLine> captionLines(const std::vector<FigureRecord>& records);

} // namespace figure
