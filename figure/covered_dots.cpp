/*
 * Finds hidden dots in two passes that number the dots alike. The constructor replays the records
 * through Counter and keeps, per pixel, the number and kind of the last dot; Filter then counts
 * the dots of a second replay and drops one when its pixel holds a higher number of the same kind.
 * A Filter therefore serves one full replay of the same records, from the first.
 */
#include "figure/covered_dots.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace figure {

namespace {

// Counts the dots as the replay gives them.
class Counter : public ShapeSink {
public:
    explicit Counter(std::function<void(const engine::DotShape&, const QRect&)> dot)
        : dot_(std::move(dot)) {}
    void dot(const engine::DotShape& dot, const QRect& client) override { dot_(dot, client); }
    void line(const engine::LineShape& /*line*/, const QRect& /*client*/) override {}

private:
    std::function<void(const engine::DotShape&, const QRect&)> dot_;
};

} // namespace

CoveredDots::CoveredDots(const std::vector<FigureRecord>& records, const QRect& area)
    : area_(area) {
    const auto cells = static_cast<std::size_t>(std::max(0, area.width())) *
                       static_cast<std::size_t>(std::max(0, area.height()));
    // Returning here leaves active_ false, so Filter passes everything on. An area of 4096 x 2048
    // is exactly the limit and still gets a table.
    if (cells == 0 || cells > kLargestArea) {
        return;
    }
    last_.assign(cells, 0);
    kind_.assign(cells, kNone);
    std::uint32_t count = 0;
    bool overflow = false;
    Counter counter([&](const engine::DotShape& dot, const QRect& client) {
        if (count == std::numeric_limits<std::uint32_t>::max()) {
            overflow = true;
            return;
        }
        // Dots outside the area are numbered too, because Filter counts them as well. Numbers
        // start at 1, leaving 0 for a pixel without dots.
        ++count;
        const long long cell = cellOf(dot);
        if (cell >= 0) {
            last_[static_cast<std::size_t>(cell)] = count;
            kind_[static_cast<std::size_t>(cell)] = kindOf(dot, client, true);
        }
    });
    for (const FigureRecord& record : records) {
        replay(record, counter);
    }
    active_ = !overflow;
    if (!active_) {
        last_ = {};
        kind_ = {};
    }
}

long long CoveredDots::cellOf(const engine::DotShape& dot) const {
    const int x = dot.box.left() - area_.left();
    const int y = dot.box.top() - area_.top();
    if (x < 0 || y < 0 || x >= area_.width() || y >= area_.height()) {
        return -1;
    }
    return static_cast<long long>(y) * area_.width() + x;
}

// Kinds take indices 0 to 254; once those are used up, further ones become kNone, and dots beneath
// them are kept.
std::uint8_t CoveredDots::kindOf(const engine::DotShape& dot, const QRect& client, bool add) {
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        if (kinds_[i].first == dot.diameter && kinds_[i].second == client) {
            return static_cast<std::uint8_t>(i);
        }
    }
    if (!add || kinds_.size() >= kNone) {
        return kNone;
    }
    kinds_.emplace_back(dot.diameter, client);
    return static_cast<std::uint8_t>(kinds_.size() - 1);
}

void CoveredDots::Filter::dot(const engine::DotShape& dot, const QRect& client) {
    // Counted before any test, to stay in step with the constructor. With dots 5 and 9 alike at
    // one pixel, 9 > 5 drops the first, while the last meets its own number and is drawn.
    ++count_;
    if (covered_.active_) {
        const long long cell = covered_.cellOf(dot);
        if (cell >= 0) {
            const auto at = static_cast<std::size_t>(cell);
            const std::uint8_t kind = covered_.kind_[at];
            // Hidden when the last dot here came later and has the same diameter and clip.
            if (covered_.last_[at] > count_ && kind != kNone &&
                covered_.kinds_[kind].first == dot.diameter &&
                covered_.kinds_[kind].second == client) {
                return;
            }
        }
    }
    next_.dot(dot, client);
}

} // namespace figure
