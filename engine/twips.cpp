/*
 * Converts twips to whole pixels by the primary screen's horizontal DPI, or 96 without a screen.
 */
#include "engine/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace engine {

namespace {

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace

int twips(int value) {
    // At 96 DPI, 100 twips are 6.67 pixels, rounded to 7.
    return static_cast<int>(std::lround(value * logicalDpi() / 1440.0));
}

QSize twipsSize(int width, int height) {
    return {twips(width), twips(height)};
}

QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

} // namespace engine
