#pragma once

#include "curves/canvas.h"

#include <QColor>

namespace engine {

// The 16 colours in the CGA text-mode order; 1 to 6 at half intensity.
inline constexpr int kPaletteSize = 16;

// The colour an index stands for: any index wraps into the palette, by its lowest four bits.
constexpr int paletteEntry(curves::PaletteIndex index) {
    return static_cast<int>(index) & (kPaletteSize - 1);
}
static_assert((kPaletteSize & (kPaletteSize - 1)) == 0, "an index wraps by its lowest bits");

QRgb paletteColour(curves::PaletteIndex index);

// The windows' background colour, which the canvases clear to.
QColor windowColour();

} // namespace engine
