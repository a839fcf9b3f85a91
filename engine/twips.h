#pragma once

#include <QRect>
#include <QSize>

namespace engine {

// Twips are 1/1440 inch; they become device-independent pixels through the screen's logical DPI.
int twips(int value);
QSize twipsSize(int width, int height);
QRect twipsRect(int left, int top, int width, int height);

} // namespace engine
