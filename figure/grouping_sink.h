#pragma once

#include "document/figure_records.h"
#include "engine/grid.h"

#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace figure {

// Passes shapes on grouped by colour, size and clip, which makes far fewer paths and style
// changes than the drawing order, where the dots of the two paths and of the curve alternate.
// A shape only moves ahead of shapes it does not touch (tracked on a grid of squares), so every
// pixel still ends in the colour of the last shape drawn over it. The shapes are held a bounded
// number at a time.
class GroupingSink : public ShapeSink {
public:
    // Room is made at once for the shapes of about as many curve sets (a set makes up to 543
    // dots and 36 chords), up to the number held at a time.
    GroupingSink(ShapeSink& next, const QSize& page, std::size_t curveSets);

    void dot(const engine::DotShape& dot, const QRect& client) override;

    void line(const engine::LineShape& line, const QRect& client) override;

    // Passes on what is still held.
    void finish() { flush(); }

private:
    static constexpr int kCell = 16;
    static constexpr std::size_t kHeld = 1 << 14;

    // A dot (centre a, b) or a line (a, b to c, d), compact: tens of thousands are held.
    struct Shape {
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double d = 0.0;
        int width = 1; // a dot's diameter, a line's pen
        int boxLeft = 0;
        int boxTop = 0;
        int clip = 0; // in clips_
        curves::PaletteIndex colour = 0;
        bool isDot = false;
    };

    int clipIndex(const QRect& client);
    static std::uint64_t keyOf(const Shape& shape);

    template <typename Visit> void forCells(const QRect* boxes, std::size_t count, Visit visit);

    void add(const Shape& shape, const QRect* boxes, std::size_t count);

    static bool sameStyle(const Shape& a, const Shape& b);

    // The held shapes group by group, each group in its drawing order.
    void flush();

    ShapeSink& next_;
    engine::Grid grid_;
    std::vector<int> cells_; // the newest group that drew in each square
    std::vector<Shape> held_;
    std::vector<int> groupOf_;
    std::vector<int> firstOf_; // each group's first shape
    std::vector<std::pair<std::uint64_t, int>> latest_;
    std::vector<QRect> clips_;
    std::vector<QRect> boxes_; // a line's pieces, kept to save allocations
};

} // namespace figure
