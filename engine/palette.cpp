/*
 * Maps palette indices to opaque colours and asks the application for its window background.
 */
#include "engine/palette.h"

#include <QApplication>
#include <QPalette>

#include <array>

namespace engine {

QRgb paletteColour(curves::PaletteIndex index) {
    static constexpr std::array<QRgb, kPaletteSize> colours = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    // The table holds no alpha; index 17 wraps to entry 1 and gives 0xFF000080.
    return 0xFF000000u | colours[static_cast<std::size_t>(paletteEntry(index))];
}

QColor windowColour() {
    return QApplication::palette().color(QPalette::Window);
}

} // namespace engine
