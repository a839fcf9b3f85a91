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

// The caption offered to the teacher: the segments once when every set shares them, then the
// increments and start point of each distinct set once, in drawing order, in its colour; at most
// kCaptionSets sets, then how many more.
inline constexpr std::size_t kCaptionSets = 40;
std::vector<CaptionLine> captionLines(const std::vector<FigureRecord>& records);

// The lines as one text, one a line, as the dialog's box shows them.
QString captionText(const std::vector<CaptionLine>& lines);

// The caption the teacher typed, a line a line (blank lines at its ends dropped): a line left as
// offered keeps its set's colour, the others are in the foreground colour.
std::vector<CaptionLine> typedCaption(const QString& text, const std::vector<CaptionLine>& offered);

} // namespace figure
