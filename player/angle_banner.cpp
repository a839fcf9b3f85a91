/*
 * Sets up a hidden label in enlarged bold print that lets the mouse through, replaces its text on
 * request and paints it through texts_, with QLabel's own painting as the fallback.
 */
#include "player/angle_banner.h"

#include "player/control_bar.h"

#include <QFontMetrics>

#include <cmath>

namespace player {

AngleBanner::AngleBanner(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Angolo del passo"));
    QFont large = font();
    large.setBold(true);
    // Measured from the font before setFont replaces it: a line height of 20 pixels gives 48.
    large.setPixelSize(static_cast<int>(std::lround(kScale * QFontMetrics(font()).height())));
    setFont(large);
    setContentsMargins(12, 0, 12, 0);
    // As wide as the widest angle, so that it does not shift while it plays.
    setMinimumWidth(fontMetrics().horizontalAdvance(ControlBar::angleText(88.5, 0.999)) + 32);
    hide();
}

void AngleBanner::showAngle(const QString& text) {
    setText(text);
}

void AngleBanner::paintEvent(QPaintEvent* event) {
    if (!texts_.paint(*this)) {
        QLabel::paintEvent(event);
    }
}

} // namespace player
