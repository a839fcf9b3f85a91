/*
 * Packs dots and lines into one record type, gives each a group number and hands them to the next
 * sink when the buffer fills or finish() is called. Groups are sent in the order they were opened,
 * so a shape may join an old group only if no later group has marked a square it covers. cells_,
 * groupOf_, firstOf_ and latest_ describe the current batch and are reset together, while clips_
 * lasts as long as the sink. The caller must end with finish(), since destruction sends nothing.
 */
#include "figure/grouping_sink.h"

#include <algorithm>
#include <span>

namespace figure {

using engine::DotShape;
using engine::LineShape;

GroupingSink::GroupingSink(ShapeSink& next, const QSize& page, std::size_t curveSets)
    : next_(next),
      grid_(engine::Grid::covering(std::max(1, page.width()), std::max(1, page.height()), kCell)),
      cells_(grid_.cells(), -1) {
    // One set reserves 596 entries; from 29 sets on (29 * 580 + 16 = 16836) the cap of 16384
    // applies. add() flushes at kHeld whatever was expected here.
    const std::size_t expected = std::min(kHeld, curveSets * 580 + 16);
    held_.reserve(expected);
    groupOf_.reserve(expected);
}

void GroupingSink::dot(const DotShape& dot, const QRect& client) {
    Shape shape;
    shape.isDot = true;
    shape.a = dot.cx;
    shape.b = dot.cy;
    // The corner is all that is kept of the box: flush() rebuilds it as a square with the diameter
    // as its side, so dot.box must have that form to come out unchanged.
    shape.boxLeft = dot.box.left();
    shape.boxTop = dot.box.top();
    shape.width = dot.diameter;
    shape.colour = dot.colour;
    shape.clip = clipIndex(client);
    add(shape, &dot.box, 1);
}

void GroupingSink::line(const LineShape& line, const QRect& client) {
    Shape shape;
    shape.a = line.ax;
    shape.b = line.ay;
    shape.c = line.bx;
    shape.d = line.by;
    shape.width = line.pen;
    shape.colour = line.colour;
    shape.clip = clipIndex(client);
    // Piece by piece, so a long slanted chord holds the squares it crosses, not its box.
    std::vector<QRect>& boxes = boxes_;
    boxes.clear();
    engine::forEachPiece(line.ax, line.ay, line.bx, line.by, kCell, line.pen / 2.0 + 1.0,
                         [&boxes](const QRect& piece) { boxes.push_back(piece); });
    add(shape, boxes.data(), boxes.size());
}

int GroupingSink::clipIndex(const QRect& client) {
    // Few: one per window size the figure was drawn at.
    for (std::size_t i = clips_.size(); i-- > 0;) {
        if (clips_[i] == client) {
            return static_cast<int>(i);
        }
    }
    // flush() leaves this list alone, so an index stays valid from one batch to the next.
    clips_.push_back(client);
    return static_cast<int>(clips_.size() - 1);
}

// The fields overlap for large values: clip 1 with width 0 and clip 0 with width 16777216 both set
// bit 24, and so share a key if the rest is equal.
std::uint64_t GroupingSink::keyOf(const Shape& shape) {
    return (static_cast<std::uint64_t>(shape.isDot) << 63) ^
           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(shape.colour)) << 44) ^
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(shape.clip)) << 24) ^
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(shape.width));
}

template <typename Visit>
void GroupingSink::forCells(const QRect* boxes, std::size_t count, Visit visit) {
    for (const QRect& box : std::span<const QRect>(boxes, count)) {
        grid_.forEachCell(box, [this, &visit](std::size_t cell) { visit(cells_[cell]); });
    }
}

void GroupingSink::add(const Shape& shape, const QRect* boxes, std::size_t count) {
    const std::uint64_t key = keyOf(shape);
    int latestOver = -1;
    forCells(boxes, count, [&latestOver](int cell) { latestOver = std::max(latestOver, cell); });
    // The newest group of this style, if nothing drawn after it touches the shape. Styles
    // are few, so a short list searched from its end does; keys are compared with the
    // style itself too, as a hash collision must not merge two styles.
    int target = -1;
    for (auto entry = latest_.rbegin(); entry != latest_.rend(); ++entry) {
        if (entry->first == key &&
            sameStyle(
                held_[static_cast<std::size_t>(firstOf_[static_cast<std::size_t>(entry->second)])],
                shape)) {
            // Equality is enough, as a group keeps its own drawing order. If the style's last
            // group is 4, squares marked up to 4 let the shape join; a 5 forces a new group.
            if (entry->second >= latestOver) {
                target = entry->second;
            } else {
                // base() points one past the reverse iterator's element, hence the step. Dropping
                // the outdated entry leaves one per style once the new group is added below; the
                // erase invalidates entry, so the loop must end here.
                latest_.erase(std::next(entry).base());
            }
            break;
        }
    }
    if (target < 0) {
        target = static_cast<int>(firstOf_.size());
        firstOf_.push_back(static_cast<int>(held_.size()));
        latest_.emplace_back(key, target);
    }
    held_.push_back(shape);
    groupOf_.push_back(target);
    forCells(boxes, count, [target](int& cell) { cell = std::max(cell, target); });
    if (held_.size() >= kHeld) {
        flush();
    }
}

bool GroupingSink::sameStyle(const Shape& a, const Shape& b) {
    return a.isDot == b.isDot && a.clip == b.clip && a.colour == b.colour && a.width == b.width;
}

void GroupingSink::flush() {
    // A stable counting sort: groupOf_ 0, 1, 0, 2 gives start 0, 2, 3, 4 and the order 0, 2, 1, 3.
    std::vector<std::size_t> start(firstOf_.size() + 1, 0);
    for (const int group : groupOf_) {
        ++start[static_cast<std::size_t>(group) + 1];
    }
    for (std::size_t group = 1; group < start.size(); ++group) {
        start[group] += start[group - 1];
    }
    std::vector<std::size_t> order(held_.size());
    for (std::size_t i = 0; i < held_.size(); ++i) {
        order[start[static_cast<std::size_t>(groupOf_[i])]++] = i;
    }
    for (const std::size_t i : order) {
        const Shape& shape = held_[i];
        const QRect& client = clips_[static_cast<std::size_t>(shape.clip)];
        if (shape.isDot) {
            DotShape dot;
            dot.cx = shape.a;
            dot.cy = shape.b;
            dot.diameter = shape.width;
            dot.box = QRect(shape.boxLeft, shape.boxTop, shape.width, shape.width);
            dot.colour = shape.colour;
            next_.dot(dot, client);
        } else {
            LineShape line;
            line.ax = shape.a;
            line.ay = shape.b;
            line.bx = shape.c;
            line.by = shape.d;
            line.pen = shape.width;
            line.colour = shape.colour;
            next_.line(line, client);
        }
    }
    held_.clear();
    groupOf_.clear();
    firstOf_.clear();
    latest_.clear();
    // Group numbers restart at 0, so marks left from this batch would look newer than the next
    // batch's groups and split them.
    std::fill(cells_.begin(), cells_.end(), -1);
}

} // namespace figure
