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
constexpr double kLeastContrast = kPartContrast;

// The colour with the window colour over it at the opacity, in 255ths.
QRgb blend(QRgb colour, QRgb window, int opacity) {
    const auto channel = [opacity](int under, int over) {
        return (over * opacity + under * (255 - opacity) + 127) / 255;
    };
    return qRgb(channel(qRed(colour), qRed(window)), channel(qGreen(colour), qGreen(window)),
                channel(qBlue(colour), qBlue(window)));
}

// How far apart in L*a*b* two parts must be to be told apart at a glance.
constexpr int kApart = 40;

double nearestPart(QRgb colour, const std::vector<curves::PaletteIndex>& parts) {
    double least = std::numeric_limits<double>::max();
    for (const curves::PaletteIndex part : parts) {
        least = std::min(least, colourDistance(colour, engine::paletteColour(part)));
    }
    return least;
}

double leastContrast(QRgb colour, const std::vector<QRgb>& against) {
    double least = std::numeric_limits<double>::max();
    for (const QRgb other : against) {
        least = std::min(least, contrastRatio(colour, other));
    }
    return least;
}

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

QRgb veiledColour(QRgb colour, QRgb window) {
    colour |= 0xFF000000u;
    if (contrastRatio(colour, window) < kVeiledContrast) {
        return colour;
    }
    // The contrast falls as the opacity grows: the highest opacity that keeps it.
    int low = 0;
    int high = 255;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (contrastRatio(blend(colour, window, mid), window) >= kVeiledContrast) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return blend(colour, window, low);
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
    std::vector<QRgb> veiled;
    for (const curves::PaletteIndex c : visible) {
        shown.push_back(engine::paletteColour(c));
        veiled.push_back(veiledColour(engine::paletteColour(c), window));
    }
    std::vector<QRgb> ofPlayedSet;
    for (const curves::PaletteIndex c : played) {
        shown.push_back(engine::paletteColour(c));
        ofPlayedSet.push_back(engine::paletteColour(c));
        // The played set is on the veiled figure too, where its drawing has not come yet.
        veiled.push_back(veiledColour(engine::paletteColour(c), window));
    }
    // What P and the chord move over: the veiled figure and the played set's drawing.
    std::vector<QRgb> underMoving = veiled;
    for (const QRgb c : ofPlayedSet) {
        // The curve's black is the curve the chord draws, not a colour it must stand out from.
        if (c != engine::paletteColour(curves::kForeground)) {
            underMoving.push_back(c);
        }
    }

    // The point on the chord first, then the chord, which move over the played set's drawing and
    // have the fewest colours to keep apart from, then the segments.
    std::array<curves::PaletteIndex, 3> chosen{};
    std::vector<curves::PaletteIndex> taken;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        curves::PaletteIndex& part = chosen[k];
        const std::vector<QRgb>& against = k == 2 ? veiled : underMoving;
        const auto bestOf = [&](const std::vector<curves::PaletteIndex>& among) {
            double best = -1.0;
            for (const curves::PaletteIndex c : among) {
                best = std::max(best, leastContrast(engine::paletteColour(c), against));
            }
            return best;
        };
        std::vector<curves::PaletteIndex> untaken;
        for (const curves::PaletteIndex c : candidates) {
            if (std::find(taken.begin(), taken.end(), c) == taken.end()) {
                untaken.push_back(c);
            }
        }
        const double reachable = std::min(bestOf(untaken), kPartContrast);
        // Where no colour keeps kPartContrast, a little less is given up for the rest.
        const double enough = reachable < kPartContrast ? 0.85 * reachable : reachable;
        // Where that costs no more contrast: the parts told apart from each other, and none in
        // the played set's own colours, whose drawing they lie on.
        std::vector<curves::PaletteIndex> pool = untaken;
        for (const auto& [least, notPlayed] :
             {std::pair{kApart, true}, std::pair{0, true}, std::pair{kApart, false}}) {
            std::vector<curves::PaletteIndex> tier;
            for (const curves::PaletteIndex c : untaken) {
                if (nearestPart(engine::paletteColour(c), taken) >= least &&
                    (!notPlayed || std::find(played.begin(), played.end(), c) == played.end())) {
                    tier.push_back(c);
                }
            }
            if (!tier.empty() && bestOf(tier) >= enough) {
                pool = tier;
                break;
            }
        }
        const double wanted = std::min(bestOf(pool), kPartContrast);
        double bestFar = -1.0;
        double bestFromPlayed = -1.0;
        for (const curves::PaletteIndex c : pool) {
            const QRgb colour = engine::paletteColour(c);
            if (leastContrast(colour, against) < wanted) {
                continue;
            }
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
    return {chosen[2], chosen[1], chosen[0]};
}

} // namespace player
