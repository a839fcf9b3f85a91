/*
 * Collects finished benchmark runs and prints them as a Markdown table of ratios. Rows are
 * registered in one shared list; ReportRuns files times and counters under the benchmark's name,
 * and printSummary looks up both sides of each row there. It must therefore run after the
 * benchmarks, and a row with a side that was not measured is left out.
 */
#include "bench/summary.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// The time of an iteration is kept under this key, next to the counters.
const std::string kTime = "";

// Needs at least one value, which lookup checks. An even count averages the middle two: 1, 2, 4, 9
// gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// "%.3g" alone would turn 1234.6 into 1.23e+03, so from 1000 up a whole number is printed: 1235.
std::string format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 1000.0 ? "%.0f" : "%.3g", value);
    return text;
}

} // namespace

std::vector<Row>& summaryRows() {
    static std::vector<Row> rows;
    return rows;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred || run.iterations == 0) {
            continue;
        }
        // The registered name without suffixes such as /iterations:1, which the library adds for
        // settings, so that it matches the names in the rows.
        const std::string& name = run.run_name.function_name;
        if (run.run_type == Run::RT_Aggregate) {
            // Only when the single repetitions are not reported.
            if (run.aggregate_name == "median") {
                medians_[name][kTime] = run.real_accumulated_time * 1e6;
                for (const auto& [counter, value] : run.counters) {
                    medians_[name][counter] = value.value;
                }
            }
            continue;
        }
        auto& values = values_[name];
        // The accumulated time is in seconds: 0.5 s over 1000 iterations gives 500 us, whatever
        // unit the benchmark displays.
        values[kTime].push_back(run.real_accumulated_time * 1e6 /
                                static_cast<double>(run.iterations));
        for (const auto& [counter, value] : run.counters) {
            values[counter].push_back(value.value);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

// Prefers the median of the kept repetitions to the library's own aggregate; value stays untouched
// when neither exists.
bool SummaryReporter::lookup(const Measure& measure, double& value) const {
    const auto runs = values_.find(measure.benchmark);
    if (runs != values_.end()) {
        const auto found = runs->second.find(measure.counter);
        if (found != runs->second.end() && !found->second.empty()) {
            value = median(found->second);
            return true;
        }
    }
    const auto aggregate = medians_.find(measure.benchmark);
    if (aggregate != medians_.end()) {
        const auto found = aggregate->second.find(measure.counter);
        if (found != aggregate->second.end()) {
            value = found->second;
            return true;
        }
    }
    return false;
}

void SummaryReporter::printSummary(std::ostream& out) const {
    out << "\n| figure | program | floor | unit | ratio | goal | met |\n"
        << "|---|---:|---:|---|---:|---:|---|\n";
    for (const Row& row : summaryRows()) {
        double figure = 0.0;
        double floor = 0.0;
        if (!lookup(row.figure, figure) || !lookup(row.floor, floor)) {
            continue;
        }
        const double ratio = floor != 0.0 ? figure / floor : 0.0;
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        // A row without a goal only shows the scale of a cost.
        char goalText[32] = "-";
        if (row.goal > 0.0) {
            std::snprintf(goalText, sizeof goalText, "<= %.2f", row.goal);
        }
        // Compares the unrounded ratio, so 1.104 against a goal of 1.1 prints as 1.10 but says no.
        const char* met = row.goal <= 0.0 ? "-" : ratio <= row.goal ? "yes" : "no";
        out << "| " << row.what << " | " << format(figure) << " | " << format(floor) << " | "
            << row.unit << " | " << ratioText << " | " << goalText << " | " << met << " |\n";
    }
}

} // namespace bench
