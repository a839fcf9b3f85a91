#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// One figure of a benchmark: its real time per iteration in microseconds, or one of its
// counters when a counter is named.
struct Measure {
    std::string benchmark;
    std::string counter;
};

// A line of the summary: the program's figure against its floor, and the ratio it should keep.
struct Row {
    std::string what;
    Measure figure;
    Measure floor;
    std::string unit;
    double goal = 0.0;
};

// The rows the benchmarks registered, in the order of registration.
std::vector<Row>& summaryRows();

// Prints the usual console output and keeps every repetition, so that the summary can show the
// median of each figure.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // A table in Markdown: figure, floor, ratio, goal.
    void printSummary(std::ostream& out) const;

private:
    bool lookup(const Measure& measure, double& value) const;

    std::map<std::string, std::map<std::string, std::vector<double>>> values_;
    std::map<std::string, std::map<std::string, double>> medians_;
};

} // namespace bench
