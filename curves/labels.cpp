/*
 * Finds places for letters beside the points of a figure. For each letter in turn, a greedy search
 * tries the eight sides at three growing distances, and a judging step scores each candidate box
 * by what it covers and how much line it crosses. A box once placed becomes something for later
 * letters to avoid and is not moved again, so the order of the requests decides who gets the
 * better places. The construction's entry point turns its figure into such a scene and hands the
 * results back by letter.
 */
#include "curves/labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace curves {

namespace {

// Must equal the number of LabelSide enumerators, since sidesFrom casts the numbers 0 to 7 to that
// type.
constexpr int kSides = 8;
// How far out the letter goes when no side next to its point is clear, in letter heights
// beyond the gap.
constexpr std::array<double, 3> kRings = {0.0, 0.5, 1.0};

double overlapArea(const PlaneBox& p, const PlaneBox& q) {
    const double w = std::min(p.right(), q.right()) - std::max(p.left, q.left);
    const double h = std::min(p.bottom(), q.bottom()) - std::max(p.top, q.top);
    // Both extents are tested because boxes apart in x and in y give two negative numbers, whose
    // product would pass for an area.
    return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

PlaneBox square(PlanePoint centre, double radius) {
    return {centre.x - radius, centre.y - radius, 2.0 * radius, 2.0 * radius};
}

// The sides in the order they are tried: the preferred one, then alternately either way round.
std::array<LabelSide, kSides> sidesFrom(LabelSide preferred) {
    // For AboveRight (1) the order comes out as 1, 0, 2, 7, 3, 6, 4, 5, ending on the opposite
    // side.
    std::array<LabelSide, kSides> order{};
    const int first = static_cast<int>(preferred);
    order[0] = preferred;
    int k = 1;
    for (int step = 1; k < kSides; ++step) {
        for (const int sign : {-1, 1}) {
            // Four steps either way round reach the same opposite side, so it is taken once.
            if (k < kSides && !(step == kSides / 2 && sign == 1)) {
                // The remainder of a negative number is negative in C++, hence the second kSides:
                // 1 - 2 gives -1, then 7.
                order[static_cast<std::size_t>(k++)] =
                    static_cast<LabelSide>(((first + sign * step) % kSides + kSides) % kSides);
            }
        }
    }
    return order;
}

// Crossing is a length and covering an area with penalties, so the two are compared separately and
// not added.
struct Trial {
    bool clear = false;
    double crossing = 0.0;
    double covering = 0.0;
};

Trial judge(const PlaneBox& box, const std::vector<PlacedLabel>& placed, const LabelScene& scene) {
    Trial trial;
    for (const PlacedLabel& other : placed) {
        trial.covering += overlapArea(box, other.box);
    }
    for (const PlaneBox& obstacle : scene.obstacles) {
        trial.covering += overlapArea(box, obstacle);
    }
    for (const PlanePoint& point : scene.points) {
        if (box.touchesDisc(point, scene.pointRadius)) {
            // A point half hidden hides as much as one covered whole.
            trial.covering += std::max(1.0, overlapArea(box, square(point, scene.pointRadius)));
        }
    }
    if (scene.field && !scene.field->contains(box)) {
        trial.covering += box.width * box.height - overlapArea(box, *scene.field);
        // The extra 1 keeps a box that sticks out by a sliver from counting as clear, even if the
        // area difference rounds to zero.
        trial.covering += 1.0;
    }
    // An exact comparison works here: overlapArea returns exactly 0.0 for boxes apart, and the
    // penalties are at least about 1.
    trial.clear = trial.covering == 0.0;
    // Growing the box by the half width lets the centre line alone stand for the stroke's
    // thickness.
    const PlaneBox widened{box.left - scene.segmentHalfWidth, box.top - scene.segmentHalfWidth,
                           box.width + 2.0 * scene.segmentHalfWidth,
                           box.height + 2.0 * scene.segmentHalfWidth};
    for (const PlaneSegment& segment : scene.segments) {
        trial.crossing += widened.lengthInside(segment);
    }
    return trial;
}

} // namespace

bool PlaneBox::intersects(const PlaneBox& other) const {
    return left < other.right() && other.left < right() && top < other.bottom() &&
           other.top < bottom();
}

bool PlaneBox::touchesDisc(PlanePoint centre, double radius) const {
    // The clamped point is the box's nearest to the centre, or the centre itself when that lies
    // inside. Width and height must not be negative, as std::clamp needs its bounds in order.
    const double nx = std::clamp(centre.x, left, right());
    const double ny = std::clamp(centre.y, top, bottom());
    return std::hypot(centre.x - nx, centre.y - ny) < radius;
}

bool PlaneBox::contains(const PlaneBox& other) const {
    return other.left >= left && other.right() <= right() && other.top >= top &&
           other.bottom() <= bottom();
}

double PlaneBox::lengthInside(const PlaneSegment& segment) const {
    // Liang-Barsky: the part of the segment's parameter range within all four edges.
    const double dx = segment.b.x - segment.a.x;
    const double dy = segment.b.y - segment.a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    // Each pair holds p and q such that the point at t is within that edge when p * t <= q. For a
    // box from 0 to 10 both ways and a segment from (-10, 5) to (10, 5), the left edge gives t0 =
    // 0.5, the right t1 = 1, and the length is 0.5 * 20 = 10.
    const std::array<std::pair<double, double>, 4> edges = {
        std::pair{-dx, segment.a.x - left}, std::pair{dx, right() - segment.a.x},
        std::pair{-dy, segment.a.y - top}, std::pair{dy, bottom() - segment.a.y}};
    for (const auto& [p, q] : edges) {
        // Parallel to this edge: the segment lies wholly on one side, and dividing by p must be
        // avoided.
        if (p == 0.0) {
            if (q < 0.0) {
                return 0.0;
            }
            continue;
        }
        const double t = q / p;
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        if (p < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return 0.0;
        }
    }
    const double length = (t1 - t0) * std::hypot(dx, dy);
    // Ends at infinity would give an infinite or NaN length and spoil the crossing sum, so such a
    // segment counts as not crossing.
    return std::isfinite(length) ? length : 0.0;
}

PlaneBox labelBox(const LabelRequest& label, LabelSide side, double distance) {
    const double w = label.width;
    const double h = label.height;
    const double x = label.at.x;
    const double y = label.at.y;
    // With y growing downward, the sides above subtract the height as well as the distance.
    // Diagonal sides keep the distance in both x and y.
    switch (side) {
    case LabelSide::Right:
        return {x + distance, y - h / 2.0, w, h};
    case LabelSide::AboveRight:
        return {x + distance, y - distance - h, w, h};
    case LabelSide::Above:
        return {x - w / 2.0, y - distance - h, w, h};
    case LabelSide::AboveLeft:
        return {x - distance - w, y - distance - h, w, h};
    case LabelSide::Left:
        return {x - distance - w, y - h / 2.0, w, h};
    case LabelSide::BelowLeft:
        return {x - distance - w, y + distance, w, h};
    case LabelSide::Below:
        return {x - w / 2.0, y + distance, w, h};
    case LabelSide::BelowRight:
        return {x + distance, y + distance, w, h};
    }
    return {x + distance, y - distance - h, w, h};
}

std::vector<PlacedLabel> placeLabels(std::span<const LabelRequest> labels,
                                     const LabelScene& scene) {
    std::vector<PlacedLabel> placed;
    placed.reserve(labels.size());
    for (const LabelRequest& label : labels) {
        // Three candidates in falling order of worth; the strict comparisons below let the
        // earliest tried win a tie.
        std::optional<PlacedLabel> offTheLines;
        std::optional<PlacedLabel> leastCrossing;
        double crossing = std::numeric_limits<double>::max();
        std::optional<PlacedLabel> leastCovering;
        double covering = std::numeric_limits<double>::max();
        for (const double ring : kRings) {
            // With a gap of 4 and a height of 12 the distances are 4, 10 and 16. The letter's own
            // point is usually among the scene's points, so a gap below the point radius makes the
            // nearest ring count as covering it.
            const double distance = scene.gap + ring * label.height;
            for (const LabelSide side : sidesFrom(label.preferred)) {
                const PlaneBox box = labelBox(label, side, distance);
                const Trial trial = judge(box, placed, scene);
                const PlacedLabel candidate{box, side, trial.clear, trial.crossing == 0.0};
                if (trial.clear && trial.crossing == 0.0) {
                    offTheLines = candidate;
                    break;
                }
                if (trial.clear && trial.crossing < crossing) {
                    crossing = trial.crossing;
                    leastCrossing = candidate;
                }
                if (!trial.clear && trial.covering < covering) {
                    covering = trial.covering;
                    leastCovering = candidate;
                }
            }
            // The inner break leaves only the sides; this one stops the rings. A clear box that
            // crosses a line does not stop the search, so a farther one off the lines still beats
            // it.
            if (offTheLines) {
                break;
            }
        }
        // With neither of the first two set, no trial was clear, so the last holds the one
        // covering least, given finite sizes.
        placed.push_back(offTheLines     ? *offTheLines
                         : leastCrossing ? *leastCrossing
                                         : *leastCovering);
    }
    return placed;
}

LabelSide preferredSide(ConstructionLetter letter) {
    switch (letter) {
    case ConstructionLetter::O:
        return LabelSide::BelowLeft;
    case ConstructionLetter::P1:
        return LabelSide::AboveLeft;
    case ConstructionLetter::S:
    case ConstructionLetter::P:
        return LabelSide::BelowRight;
    case ConstructionLetter::A:
    case ConstructionLetter::B:
    case ConstructionLetter::P2:
        return LabelSide::AboveRight;
    }
    return LabelSide::AboveRight;
}

std::array<std::optional<PlacedLabel>, kConstructionLetters>
placeConstructionLabels(const ConstructionFigure& figure) {
    LabelScene scene;
    scene.pointRadius = figure.pointRadius;
    scene.segments = figure.segments;
    scene.segmentHalfWidth = figure.segmentHalfWidth;
    scene.obstacles = figure.obstacles;
    scene.field = figure.field;
    scene.gap = figure.gap;
    std::vector<LabelRequest> requests;
    std::vector<int> letters;
    // All points are gathered before any letter is placed, so an early letter also avoids the
    // points of later ones.
    for (int i = 0; i < kConstructionLetters; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (const std::optional<PlanePoint>& at = figure.at[k]) {
            scene.points.push_back(*at);
            requests.push_back({*at, figure.widths[k], figure.heights[k],
                                preferredSide(static_cast<ConstructionLetter>(i))});
            letters.push_back(i);
        }
    }
    const std::vector<PlacedLabel> placed = placeLabels(requests, scene);
    std::array<std::optional<PlacedLabel>, kConstructionLetters> result;
    for (std::size_t j = 0; j < placed.size(); ++j) {
        // Absent letters leave gaps: without S (3), the fourth placed box belongs to P1 (4), which
        // the stored index restores.
        result[static_cast<std::size_t>(letters[j])] = placed[j];
    }
    return result;
}

} // namespace curves
