#include "engine/numbers.h"

#include <QLocale>

#include <cmath>

namespace engine {

namespace {

QLocale numberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

std::optional<double> NumberOf(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (ok && std::isfinite(value)) {
        return value;
    }
    return std::nullopt;
}

bool IsNumeric(const QString& text) {
    return NumberOf(text).has_value();
}

QString Str(double value) {
    // 'g' with 15 digits already drops trailing zeros and prints integers without a fraction.
    const QLocale locale = numberLocale();
    QString text = locale.toString(value, 'g', 15);
    // The very largest doubles round up past the double range at 15 digits; they are written as
    // the largest 15-digit number instead, so the text still reads back as a number.
    if (std::isfinite(value) && !IsNumeric(text)) {
        return locale.toString(std::copysign(1.79769313486231e308, value), 'g', 15);
    }
    return text;
}

} // namespace engine
