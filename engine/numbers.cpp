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

bool IsNumeric(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

double Val(const QString& text) {
    return IsNumeric(text) ? QLocale().toDouble(text) : 0.0;
}

QString Str(double value) {
    // 'g' with 15 digits already drops trailing zeros and prints integers without a fraction.
    return numberLocale().toString(value, 'g', 15);
}

} // namespace engine
