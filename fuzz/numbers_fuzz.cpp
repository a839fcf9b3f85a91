// Number texts under an Italian and the C locale: the test and the conversion never crash, a
// numeric text always has a finite value, and the text of a finite value reads back as that
// value to 15 significant digits.

#include "engine/numbers.h"
#include "fuzz/fuzz_values.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

void checkRoundTrip(const QLocale& locale, double value) {
    const QString text = engine::Str(value);
    fuzz::require(engine::IsNumeric(text), "the text of a finite value is not numeric");
    fuzz::require(!text.contains(locale.groupSeparator()), "group separator in a number text");
    const double back = engine::NumberOf(text).value_or(0.0);
    // 15 significant digits leave at most half a unit of the 15th, 5e-15 of the value; reading
    // the text back adds at most one step of the double.
    const double magnitude = std::abs(value);
    const double step = 2.0 * (magnitude - std::nextafter(magnitude, 0.0));
    fuzz::require(std::abs(back - value) <= 5e-15 * magnitude + step,
                  "a value's text does not read back to 15 digits");
}

void checkText(const QLocale& locale, const QString& text, double raw) {
    QLocale::setDefault(locale);
    const bool numeric = engine::IsNumeric(text);
    const double value = engine::NumberOf(text).value_or(0.0);
    if (numeric) {
        fuzz::require(std::isfinite(value), "a numeric text with a non-finite value");
        checkRoundTrip(locale, value);
    } else {
        fuzz::require(value == 0.0, "a text that is not numeric has a value");
    }
    if (std::isfinite(raw)) {
        checkRoundTrip(locale, raw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    static const QLocale c = QLocale::c();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    // The first eight bytes also stand for a double, so every bit pattern gets written out.
    double raw = 0.0;
    if (size >= sizeof raw) {
        std::memcpy(&raw, bytes, sizeof raw);
    }
    checkText(italian, text, raw);
    checkText(c, text, raw);
    return 0;
}
