#include "player/contrast.h"

#include "engine/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace player {

namespace {

// The palette colours the parts may take, in the order that breaks ties: black is the curve's
// and the axes' colour, the greys and white hardly show on the field.
constexpr std::array<curves::PaletteIndex, 12> kCandidates = {12, 9, 2, 5,  13, 4,
                                                              1,  3, 6, 10, 11, 14};
// Below this a line of two pixels is hard to tell from the field.
constexpr double kLeastContrast = 3.0;

double linear(int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c) {
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

Lab labOf(QRgb c) {
    const double r = linear(qRed(c));
    const double g = linear(qGreen(c));
    const double b = linear(qBlue(c));
    // sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        constexpr double epsilon = 216.0 / 24389.0;
        constexpr double kappa = 24389.0 / 27.0;
        return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double nearest(QRgb colour, const std::vector<QRgb>& others) {
    double least = std::numeric_limits<double>::max();
    for (const QRgb other : others) {
        least = std::min(least, colourDistance(colour, other));
    }
    return least;
}

} // namespace

double contrastRatio(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double colourDistance(QRgb a, QRgb b) {
    const Lab p = labOf(a);
    const Lab q = labOf(b);
    return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b);
}

PartColours partColours(std::span<const curves::PaletteIndex> visible,
                        std::span<const curves::PaletteIndex> played, QRgb window) {
    std::vector<curves::PaletteIndex> candidates;
    for (const curves::PaletteIndex c : kCandidates) {
        if (contrastRatio(engine::paletteColour(c), window) >= kLeastContrast) {
            candidates.push_back(c);
        }
    }
    if (candidates.size() < 3) {
        // A field few colours read on: the ones that read best.
        candidates.assign(kCandidates.begin(), kCandidates.end());
        std::stable_sort(candidates.begin(), candidates.end(),
                         [window](curves::PaletteIndex p, curves::PaletteIndex q) {
                             return contrastRatio(engine::paletteColour(p), window) >
                                    contrastRatio(engine::paletteColour(q), window);
                         });
        candidates.resize(3);
    }

    std::vector<QRgb> shown{window};
    for (const curves::PaletteIndex c : visible) {
        shown.push_back(engine::paletteColour(c));
    }
    std::vector<QRgb> ofPlayedSet;
    for (const curves::PaletteIndex c : played) {
        shown.push_back(engine::paletteColour(c));
        ofPlayedSet.push_back(engine::paletteColour(c));
    }

    // The segments first, then the point on the chord, then the chord: the order in which the
    // eye follows the construction.
    std::array<curves::PaletteIndex, 3> chosen{};
    std::vector<curves::PaletteIndex> taken;
    for (curves::PaletteIndex& part : chosen) {
        double bestFar = -1.0;
        double bestFromPlayed = -1.0;
        for (const curves::PaletteIndex c : candidates) {
            if (std::find(taken.begin(), taken.end(), c) != taken.end()) {
                continue;
            }
            const QRgb colour = engine::paletteColour(c);
            const double far = nearest(colour, shown);
            // Where everything is as near (every colour already on the plot), the played set,
            // which shows at full strength, decides.
            const double fromPlayed = ofPlayedSet.empty() ? 0.0 : nearest(colour, ofPlayedSet);
            if (far > bestFar || (far == bestFar && fromPlayed > bestFromPlayed)) {
                bestFar = far;
                bestFromPlayed = fromPlayed;
                part = c;
            }
        }
        taken.push_back(part);
        shown.push_back(engine::paletteColour(part));
    }
    return {chosen[0], chosen[2], chosen[1]};
}

} // namespace player
