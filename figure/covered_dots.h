#pragma once

#include "document/figure_records.h"

#include <QRect>

#include <cstdint>
#include <vector>

namespace figure {

// Which dots a later dot hides wholly: one of the same diameter and clip at the same place. The
// canvas is opaque, so leaving such a dot out of a vector file changes no pixel of any render
// (the later disc covers it exactly), and a construction draws its dots many times over: across
// the curve sets of a figure, one in two. Found by a first replay of the records, which keeps,
// for each pixel of the area, the last dot placed there.
class CoveredDots {
public:
    // Nothing is left out when the area is too large for the table.
    CoveredDots(const std::vector<FigureRecord>& records, const QRect& area);

    // A sink that passes on the shapes of the records, replayed in the same order, less the
    // covered dots.
    class Filter : public ShapeSink {
    public:
        Filter(const CoveredDots& covered, ShapeSink& next) : covered_(covered), next_(next) {}
        void dot(const engine::DotShape& dot, const QRect& client) override;
        void line(const engine::LineShape& line, const QRect& client) override {
            next_.line(line, client);
        }

    private:
        const CoveredDots& covered_;
        ShapeSink& next_;
        std::uint32_t count_ = 0;
    };

private:
    static constexpr std::size_t kLargestArea = std::size_t{1} << 23;
    static constexpr std::uint8_t kNone = 255;

    // The cell of a dot, or -1 when its place is not in the table.
    long long cellOf(const engine::DotShape& dot) const;
    std::uint8_t kindOf(const engine::DotShape& dot, const QRect& client, bool add);

    QRect area_;
    bool active_ = false;
    std::vector<std::uint32_t> last_; // the number of the last dot at each pixel, plus one
    std::vector<std::uint8_t> kind_;  // and its diameter and clip, in kinds_
    std::vector<std::pair<int, QRect>> kinds_;
};

} // namespace figure
