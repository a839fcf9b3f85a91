#pragma once

#include "curves/curve_set.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// Where the plot window's activations drew the axes again over the curve sets since the plot was
// last cleared, as counts of the sets before them. The first set-up after a clearing is implied.
// Axes drawn again with no set since they were last drawn change no pixel: kept once, so that
// the marks never outnumber the sets, nor a file's "axes" lines the bound.
class AxesMarks {
public:
    void drewAxes(std::size_t sets) {
        if (setUp_ && sets != lastAt_) {
            marks_.push_back(sets);
        }
        setUp_ = true;
        lastAt_ = sets;
    }
    void cleared() {
        marks_.clear();
        setUp_ = false;
    }
    const std::vector<std::size_t>& marks() const { return marks_; }

private:
    std::vector<std::size_t> marks_;
    bool setUp_ = false;
    // The sets the axes were last drawn over.
    std::size_t lastAt_ = 0;
};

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
    // The axes marks: a clearing undone brings its sets back with theirs.
    AxesMarks axesBefore;
    AxesMarks axesAfter;

    bool clears() const { return kind != StepKind::Drawing; }
    // How many curve sets the step holds: what the history's size is counted in.
    std::size_t weight() const { return before.size() + drawn.size(); }
};

// The plot's sets once the step is done again, and once it is taken back.
void redoOn(std::vector<curves::CurveSet>& sets, const Step& step);
void undoOn(std::vector<curves::CurveSet>& sets, const Step& step);

// The most curve sets the plot holds since it was last cleared, and so a construction file: the
// plot refuses the set beyond, the reader a file of more, the writer a construction of more.
inline constexpr std::size_t kMaxSets = 200000;

// Steps kept for undo, and curve sets held by them all (a clearing holds the sets it took away):
// beyond either bound the oldest steps are forgotten.
inline constexpr std::size_t kStepLimit = 1000;
inline constexpr std::size_t kSetLimit = kMaxSets;

} // namespace document
