/*
 * Gives a curve set its identity and sets up its replay. Equality and hash both reduce a set to
 * the same words of raw bits, so sets that compare equal also hash alike. The replay copies the
 * set, fills the plot's members from it and takes the segments in.
 */
#include "curves/curve_set.h"

#include <array>
#include <bit>

namespace curves {

namespace {

// Bits, not values: 0.0 and -0.0 differ. A field missing from this key would be ignored by both
// equality and hash.
std::array<std::uint64_t, 13> key(const CurveSet& s) {
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    const auto single = [](float value) {
        return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value));
    };
    return {bits(s.VALa),
            bits(s.VALb),
            bits(s.VALc),
            bits(s.VALd),
            bits(s.V1e),
            bits(s.V2e),
            bits(s.PX),
            bits(s.PY),
            single(s.P1),
            single(s.CX),
            single(s.CY),
            static_cast<std::uint64_t>(s.chords),
            static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.colour))};
}

} // namespace

bool CurveSet::operator==(const CurveSet& other) const {
    return key(*this) == key(other);
}

std::uint64_t CurveSet::hash() const {
    // FNV-1a over the key's words.
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint64_t word : key(*this)) {
        h = (h ^ word) * 1099511628211ull;
    }
    return h;
}

std::vector<PaletteIndex> CurveSet::colours() const {
    std::vector<PaletteIndex> shown{colour};
    // Colour 14 with chords gives 14, 1, 2, 0; colour 3 without chords gives 3, 0.
    if (counterAfter() != colour) {
        shown.push_back(counterAfter());
    }
    if (chords) {
        shown.push_back(static_cast<PaletteIndex>(counterAfter() + 1));
    }
    shown.push_back(kForeground);
    return shown;
}

SetReplay::SetReplay(const CurveSet& set) : set_(set), Miocolor_(set.counterBefore()) {
    members.P1 = set.P1;
    members.CX = set.CX;
    members.CY = set.CY;
    members.V1e = set.V1e;
    members.V2e = set.V2e;
    members.PX = set.PX;
    members.PY = set.PY;
    takeSegments(members, set.VALa, set.VALb, set.VALc, set.VALd);
}

} // namespace curves
