#pragma once

#include <QSize>

class QIODevice;

namespace figure {

class Figure;

// Writes the figure as a TikZ picture of the given size in device pixels, each pixel
// pointsPerPixel PostScript points; false when a write to the device fails.
bool writeTikz(QIODevice& device, const Figure& figure, const QSize& pixels, double pointsPerPixel);

} // namespace figure
