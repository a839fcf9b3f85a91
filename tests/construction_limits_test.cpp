// Inputs far outside what the windows produce: the construction and the calibration figure must
// still never hand a non-finite coordinate to the canvas. Cases found by fuzzing.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "tests/support/fixed_plot_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class RecordingCanvas : public curves::Canvas {
public:
    void setScaleWidth(float width) override { scaleWidth_ = width; }
    void setScaleHeight(float height) override { scaleHeight_ = height; }
    float scaleWidth() const override { return scaleWidth_; }
    float scaleHeight() const override { return scaleHeight_; }
    void setPenWidth(int) override {}
    void dot(float x, float y, curves::PaletteIndex) override {
        ++dots;
        finite = finite && std::isfinite(x) && std::isfinite(y);
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex) override {
        ++lines;
        finite = finite && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) &&
                 std::isfinite(y2);
    }
    void clear() override {}

    int dots = 0;
    int lines = 0;
    bool finite = true;

private:
    float scaleWidth_ = 0.0f;
    float scaleHeight_ = 0.0f;
};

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
    curves::PlotMembers m;
    m.P1 = curves::kP1;
    m.CX = GetParam().half;
    m.CY = GetParam().half;
    testing_support::FixedPlotHost host;
    host.chords = true;
    RecordingCanvas canvas;
    curves::CALCOLA(m, host, canvas);
    EXPECT_TRUE(canvas.finite);
    EXPECT_EQ(canvas.dots, GetParam().dots);
    EXPECT_EQ(canvas.lines, GetParam().lines);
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
    curves::CalibrationMembers m;
    m.P1 = curves::kP1;
    RecordingCanvas canvas;
    curves::COORDINATE(m, GetParam().Incr, canvas);
    EXPECT_TRUE(canvas.finite);
    EXPECT_EQ(canvas.dots, GetParam().dots);
}

INSTANTIATE_TEST_SUITE_P(
    Calibration, ExtremeFactor,
    testing::Values(FactorCase{"overflowing", 1e300, 0},
                    FactorCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), 0},
                    FactorCase{"infinite", std::numeric_limits<double>::infinity(), 0},
                    FactorCase{"large", 1e30, 3600}),
    [](const testing::TestParamInfo<FactorCase>& row) { return std::string(row.param.name); });

} // namespace
