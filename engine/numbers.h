#pragma once

#include <QString>

#include <optional>

namespace engine {

// Number texts in the user's regional format (the default QLocale).

// True for a text the regional format reads as a finite number; the empty text is not numeric.
// Non-finite values ("nan", "inf", an overflowing exponent) are refused: nothing can be drawn
// from them.
bool IsNumeric(const QString& text);

// The value of a numeric text, or nothing: the test and the conversion in one parse, for readers
// that need both.
std::optional<double> NumberOf(const QString& text);

// Integers plainly, other values in the shortest form of at most 15 significant digits, with the
// regional decimal separator and no group separators.
QString Str(double value);

} // namespace engine
