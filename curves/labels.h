#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace curves {

// Plain plane geometry for placing the letters of a figure, in any unit with y growing downward.
struct PlanePoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PlanePoint&) const = default;
};

struct PlaneSegment {
    PlanePoint a;
    PlanePoint b;
};

struct PlaneBox {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    // Whether the two share some area; boxes that only touch do not.
    bool intersects(const PlaneBox& other) const;
    // Whether the disc of the radius around the point reaches into the box.
    bool touchesDisc(PlanePoint centre, double radius) const;
    // How long a stretch of the segment runs inside the box.
    double lengthInside(const PlaneSegment& segment) const;
    bool contains(const PlaneBox& other) const;

    bool operator==(const PlaneBox&) const = default;
};

// The sides a letter may stand on, around its point, in the order round it.
enum class LabelSide { Right, AboveRight, Above, AboveLeft, Left, BelowLeft, Below, BelowRight };

struct LabelRequest {
    PlanePoint at;
    double width = 0.0;
    double height = 0.0;
    // Tried first; then the sides next to it, nearest first.
    LabelSide preferred = LabelSide::AboveRight;
};

// What the letters must keep clear of.
struct LabelScene {
    // The points drawn, none of which a letter may cover, as discs of this radius.
    std::vector<PlanePoint> points;
    double pointRadius = 0.0;
    // The lines drawn, which a letter keeps off where it can, of this half width.
    std::vector<PlaneSegment> segments;
    double segmentHalfWidth = 0.0;
    // Areas no letter may cover (a bar over the figure).
    std::vector<PlaneBox> obstacles;
    // Where the letters must stay whole, when given.
    std::optional<PlaneBox> field;
    // The room between a letter's box and its point.
    double gap = 0.0;
};

struct PlacedLabel {
    PlaneBox box;
    LabelSide side = LabelSide::AboveRight;
    // Clear of the other letters, the points, the obstacles and the field's edge (false only
    // where no place round the point was).
    bool clear = false;
    // Clear of the segments too.
    bool offTheLines = false;
};

// The box of a letter on the side of its point, `distance` away from it.
PlaneBox labelBox(const LabelRequest& label, LabelSide side, double distance);

// Places the letters in the order given, each on the first side round its point (its preferred
// one, then the nearest others, then a little farther out) that is clear of the letters placed
// before it, of the points, of the obstacles and of the field's edge, and off the segments;
// where no side is off the segments, the clear one that crosses them least; where none is
// clear, the one that covers least. A pure function of its arguments.
std::vector<PlacedLabel> placeLabels(std::span<const LabelRequest> labels, const LabelScene& scene);

// The construction's letters: the ends of the segments (S, the start of AB, only where it is not
// at A), then the moving points on OA, on AB and on the chord.
enum class ConstructionLetter { O, A, B, S, P1, P2, P };
inline constexpr int kConstructionLetters = 7;

// The construction as drawn at one step, in the figure's units.
struct ConstructionFigure {
    // Where each letter's point is; absent where it is not shown.
    std::array<std::optional<PlanePoint>, kConstructionLetters> at;
    // The letters' sizes.
    std::array<double, kConstructionLetters> widths{};
    std::array<double, kConstructionLetters> heights{};
    // OA, AB and the chord as drawn.
    std::vector<PlaneSegment> segments;
    // The points' radius, the lines' half width and the room between a letter and its point.
    double pointRadius = 0.0;
    double segmentHalfWidth = 0.0;
    double gap = 0.0;
    // What the letters must leave free and where they must stay.
    std::vector<PlaneBox> obstacles;
    std::optional<PlaneBox> field;
};

// The side each letter is tried on first: O below left, off both axes; A and B above right, P1
// above left, off the chord that leaves it to the right; S and P below right.
LabelSide preferredSide(ConstructionLetter letter);

// The letters of the construction placed by placeLabels, in the order of ConstructionLetter,
// every end and point of the figure kept clear; absent where the point is.
std::array<std::optional<PlacedLabel>, kConstructionLetters>
placeConstructionLabels(const ConstructionFigure& figure);

} // namespace curves
