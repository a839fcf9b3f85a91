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

// The least contrast the veil leaves a finished set against the window colour, and the least the
// parts keep against the window, the veiled sets and (the chord and P) the played set's colours.
inline constexpr double kVeiledContrast = 2.0;
inline constexpr double kPartContrast = 3.0;

// A colour of the finished figure under the veil: blended towards the window colour as far as it
// can be while it keeps kVeiledContrast against it; a colour that reads less than that already
// stays as it is. The blend is by an opacity of the window colour in 255ths, rounded to 8 bits a
// channel, as the overlay paints it.
QRgb veiledColour(QRgb colour, QRgb window);

// Picks the three colours from the palette for what is visible: the colours of everything on the
// plot (every set's dots and chords, the black axes and curves), shown veiled, those of the set
// being played (which stand at full strength on the veiled field), and the window colour. Only
// palette colours that read against the window colour (kPartContrast) are candidates. Each part
// in turn, the segments, then P, then the chord, gets a candidate that keeps kPartContrast against
// every veiled colour and, for P and the chord, which move over the played set's drawing, against
// the played set's colours; among those the one farthest from everything visible and from the
// parts chosen before it, so the three differ. Where none keeps it, the one whose least contrast
// is the highest. A pure function of its arguments.
PartColours partColours(std::span<const curves::PaletteIndex> visible,
                        std::span<const curves::PaletteIndex> played, QRgb window);

// The contrast ratio of two colours as the accessibility guidelines define it: 1 to 21.
double contrastRatio(QRgb a, QRgb b);
// How far apart two colours look: the distance of their CIE L*a*b* coordinates.
double colourDistance(QRgb a, QRgb b);

} // namespace player
