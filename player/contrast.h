#pragma once

#include "curves/canvas.h"

#include <QRgb>

#include <span>

namespace player {

// The colours of the construction's parts: the segments with the points on them (P1, P2) and
// the letters O, A, B; the chord between P1 and P2; the point P on the chord.
struct PartColours {
    curves::PaletteIndex segments = 0;
    curves::PaletteIndex chord = 0;
    curves::PaletteIndex point = 0;

    bool operator==(const PartColours&) const = default;
};

// Picks the three colours from the palette for what is visible: the colours of everything on the
// plot (every set's dots and chords, the black axes and curves), those of the set being played
// (which stand at full strength on the dimmed field), and the window colour. Only palette colours
// that read against the window colour (a contrast ratio of 3:1 or more) are candidates; each part
// in turn gets the candidate farthest from everything visible and from the parts chosen before
// it, so the three differ from each other. A pure function of its arguments.
PartColours partColours(std::span<const curves::PaletteIndex> visible,
                        std::span<const curves::PaletteIndex> played, QRgb window);

// The contrast ratio of two colours as the accessibility guidelines define it: 1 to 21.
double contrastRatio(QRgb a, QRgb b);
// How far apart two colours look: the distance of their CIE L*a*b* coordinates.
double colourDistance(QRgb a, QRgb b);

} // namespace player
