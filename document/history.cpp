#include "document/history.h"

namespace document {

void redoOn(std::vector<curves::CurveSet>& sets, const Step& step) {
    if (step.clears()) {
        sets.clear();
    }
    sets.insert(sets.end(), step.drawn.begin(), step.drawn.end());
}

void undoOn(std::vector<curves::CurveSet>& sets, const Step& step) {
    if (step.clears()) {
        sets = step.before;
        return;
    }
    // The step's sets are the last ones on the plot.
    const std::size_t keep = sets.size() >= step.drawn.size() ? sets.size() - step.drawn.size() : 0;
    sets.resize(keep);
}

} // namespace document
