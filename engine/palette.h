#pragma once

#include "curves/canvas.h"

#include <QColor>

namespace engine {

// The 16 colours in the CGA text-mode order; 1 to 6 at half intensity.
QRgb paletteColour(curves::PaletteIndex index);

// The windows' background colour, which the canvases clear to.
QColor windowColour();

} // namespace engine
