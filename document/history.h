#pragma once

#include "curves/curve_set.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace document {

// What a step of the plot's history did.
enum class StepKind : std::uint8_t {
    Drawing,  // drew a curve set onto the plot
    Clearing, // cleared the plot (and drew it afresh)
    Opening,  // put a construction's sets in place of the plot's
};

// The four segment values VALa ... VALd.
using SegmentValues = std::array<curves::SegmentValue, 4>;

// One step as it changed the plot's curve sets and the colour counter.
struct Step {
    StepKind kind = StepKind::Drawing;
    // A clearing or an opening starts from an empty plot: what the plot held before, to undo it.
    std::vector<curves::CurveSet> before;
    // The sets the step drew, in order.
    std::vector<curves::CurveSet> drawn;
    curves::PaletteIndex counterBefore = 0;
    curves::PaletteIndex counterAfter = 0;
    // An opening also puts the file's segment values in place of the ones before.
    std::optional<SegmentValues> segmentsBefore;
    std::optional<SegmentValues> segmentsAfter;

    bool clears() const { return kind != StepKind::Drawing; }
    // How many curve sets the step holds: what the history's size is counted in.
    std::size_t weight() const { return before.size() + drawn.size(); }
};

// The plot's sets once the step is done again, and once it is taken back.
void redoOn(std::vector<curves::CurveSet>& sets, const Step& step);
void undoOn(std::vector<curves::CurveSet>& sets, const Step& step);

// Steps kept for undo, and curve sets held by them all (a clearing holds the sets it took away):
// beyond either bound the oldest steps are forgotten.
inline constexpr std::size_t kStepLimit = 1000;
inline constexpr std::size_t kSetLimit = 200000;

// The plot's undo history: the curve sets on the plot since it was last cleared, and the steps
// that led there, each with what it drew (Drawing, kept for the caller: the canvas's records).
// The steps before the cursor can be undone, the ones after it redone until a new step is taken.
template <typename Drawing> class History {
public:
    struct Entry {
        Step step;
        Drawing drawing;
        // Never reused: tells a step apart from one that later took its place.
        std::uint64_t id = 0;
    };

    explicit History(std::size_t stepLimit = kStepLimit, std::size_t setLimit = kSetLimit)
        : stepLimit_(stepLimit), setLimit_(setLimit) {}

    // The curve sets on the plot, oldest first, as a construction file holds them.
    const std::vector<curves::CurveSet>& sets() const { return sets_; }

    // Steps kept, of which the first done() are done.
    std::size_t size() const { return entries_.size(); }
    std::size_t done() const { return done_; }
    const Entry& entry(std::size_t index) const { return entries_[index]; }
    Entry& entry(std::size_t index) { return entries_[index]; }
    // Steps forgotten so far: done() + forgotten() counts every step before the plot's state.
    std::uint64_t forgotten() const { return forgotten_; }

    // What "Annulla" and "Ripeti" would do; null when nothing.
    const Step* nextUndo() const { return done_ > 0 ? &entries_[done_ - 1].step : nullptr; }
    const Step* nextRedo() const {
        return done_ < entries_.size() ? &entries_[done_].step : nullptr;
    }

    // A new step, done: the steps that could be redone go. Gives back the drawings of the oldest
    // steps it forgot, oldest first, for the caller to fold into what no undo reaches.
    std::vector<Drawing> push(Step step, Drawing drawing) {
        dropRedo();
        redoOn(sets_, step);
        weight_ += step.weight();
        entries_.push_back(Entry{std::move(step), std::move(drawing), ++lastId_});
        ++done_;
        std::vector<Drawing> forgotten;
        while (entries_.size() > 1 && (entries_.size() > stepLimit_ || weight_ > setLimit_)) {
            weight_ -= entries_.front().step.weight();
            forgotten.push_back(std::move(entries_.front().drawing));
            entries_.pop_front();
            --done_;
            ++forgotten_;
        }
        return forgotten;
    }

    // Takes back the last done step; gives it, or null when none is done.
    const Entry* undo() {
        if (done_ == 0) {
            return nullptr;
        }
        --done_;
        undoOn(sets_, entries_[done_].step);
        return &entries_[done_];
    }

    // Forgets the steps that could be redone.
    void dropRedo() {
        while (entries_.size() > done_) {
            weight_ -= entries_.back().step.weight();
            entries_.pop_back();
        }
    }
    // Does the first undone step again; gives it, or null when none is undone.
    const Entry* redo() {
        if (done_ == entries_.size()) {
            return nullptr;
        }
        redoOn(sets_, entries_[done_].step);
        return &entries_[done_++];
    }

    // The drawing of the last done step, to which drawing that is no step of its own belongs;
    // null when no step is done.
    Drawing* lastDrawing() { return done_ > 0 ? &entries_[done_ - 1].drawing : nullptr; }

private:
    std::size_t stepLimit_;
    std::size_t setLimit_;
    std::deque<Entry> entries_;
    std::size_t done_ = 0;
    std::size_t weight_ = 0;
    std::uint64_t forgotten_ = 0;
    std::uint64_t lastId_ = 0;
    std::vector<curves::CurveSet> sets_;
};

} // namespace document
