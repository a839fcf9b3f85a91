#pragma once

#include "figure/covered_dots.h"
#include "figure/grouping_sink.h"
#include "figure/layout.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace figure {

// The records replayed one at a time, each one's shapes grouped by style within it and passed on
// before the next record begins, so that a writer can give each curve set its own group; the
// progress told every few records; the dots that later ones hide left out when covered is given.
// False when the progress stopped it.
template <typename Begin, typename End>
bool replayGrouped(const std::vector<FigureRecord>& records, const QSize& page, ShapeSink& sink,
                   const Progress& progress, Begin begin, End end,
                   const CoveredDots* covered = nullptr) {
    const int total = static_cast<int>(std::min<std::size_t>(records.size(), INT_MAX));
    int done = 0;
    GroupingSink grouping(sink, page, 1);
    std::optional<CoveredDots::Filter> filter;
    if (covered != nullptr) {
        filter.emplace(*covered, grouping);
    }
    ShapeSink& front = filter ? static_cast<ShapeSink&>(*filter) : grouping;
    for (const FigureRecord& record : records) {
        begin(record);
        replay(record, front);
        grouping.finish();
        end(record);
        ++done;
        if (progress && (done % 16 == 0 || done == total) && !progress(done, total)) {
            return false;
        }
    }
    return true;
}

} // namespace figure
