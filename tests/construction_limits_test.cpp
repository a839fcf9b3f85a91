// Inputs far outside what the windows produce: the construction and the calibration figure must
// still never hand a non-finite coordinate to the canvas. Cases found by fuzzing.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "tests/support/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using testing_support::Event;

bool allFinite(const testing_support::Recording& log) {
    for (const Event& e : log.events) {
        if (e.isDrawing() && !(std::isfinite(e.x1) && std::isfinite(e.y1) && std::isfinite(e.x2) &&
                               std::isfinite(e.y2))) {
            return false;
        }
    }
    return true;
}

struct FieldCase {
    const char* name;
    float half;
    int dots;
    int lines;
};

class HugeField : public testing::TestWithParam<FieldCase> {};

// An infinite field holds every model point but no canvas point: nothing is drawn. The largest
// finite field and a merely large one draw the whole set at finite canvas points.
TEST_P(HugeField, NoInfiniteCoordinateReachesTheCanvas) {
    testing_support::PlotRecorder plot;
    plot.m.CX = GetParam().half;
    plot.m.CY = GetParam().half;
    plot.run(true);
    EXPECT_TRUE(allFinite(plot.log));
    EXPECT_EQ(plot.log.count(Event::Dot), static_cast<std::size_t>(GetParam().dots));
    EXPECT_EQ(plot.log.count(Event::Line), static_cast<std::size_t>(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    Construction, HugeField,
    testing::Values(FieldCase{"infinite", std::numeric_limits<float>::infinity(), 0, 0},
                    FieldCase{"largest_float", std::numeric_limits<float>::max(), 3 * 181, 36},
                    FieldCase{"large", 1e30f, 3 * 181, 36}),
    [](const testing::TestParamInfo<FieldCase>& row) { return std::string(row.param.name); });

struct FactorCase {
    const char* name;
    double Incr;
    int dots;
};

class ExtremeFactor : public testing::TestWithParam<FactorCase> {};

// A factor whose scale height overflows single precision, or is not a number, leaves the figure
// nowhere to go; a large finite one still draws it.
TEST_P(ExtremeFactor, CalibrationDrawsOnlyFiniteCoordinates) {
    testing_support::CalibrationRecorder figure;
    figure.COORDINATE(GetParam().Incr);
    EXPECT_TRUE(allFinite(figure.log));
    EXPECT_EQ(figure.log.count(Event::Dot), static_cast<std::size_t>(GetParam().dots));
}

INSTANTIATE_TEST_SUITE_P(
    Calibration, ExtremeFactor,
    testing::Values(FactorCase{"overflowing", 1e300, 0},
                    FactorCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), 0},
                    FactorCase{"infinite", std::numeric_limits<double>::infinity(), 0},
                    FactorCase{"large", 1e30, 3600}),
    [](const testing::TestParamInfo<FactorCase>& row) { return std::string(row.param.name); });

} // namespace
