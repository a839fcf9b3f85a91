// The steps the construction is played back from are the ones it draws: every played point
// lands on the dot the curve set drew, in the same order, and a step the set cut short is marked.

#include "curves/calcola.h"
#include "curves/playback.h"
#include "tests/support/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace curves {
// Found by argument lookup from the assertions' messages.
std::ostream& operator<<(std::ostream& out, const CanvasPoint& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}
} // namespace curves

namespace {

using curves::CanvasPoint;

struct Dot {
    CanvasPoint at;
    curves::PaletteIndex colour = 0;
};

struct PlayCase {
    std::string name;
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
    float CY = 225.0f;    // the factor 0.75
    bool someCut = false; // the field cuts some steps short
};

std::ostream& operator<<(std::ostream& out, const PlayCase& c) {
    return out << c.name;
}

// The set drawn by the construction with the start values and the case's inputs, and the steps
// played back from the inputs it was drawn with.
struct Played {
    std::vector<Dot> drawn;
    std::vector<curves::PlayedStep> steps;
};

Played play(const PlayCase& c) {
    testing_support::PlotRecorder plot;
    testing_support::ScriptedHost& host = plot.host;
    host.colour = 4;
    plot.m.CX = 310.0f;
    plot.m.CY = c.CY;
    host.inputs = {c.V1e, c.V2e, c.PX, c.PY};
    plot.run();
    std::vector<Dot> drawn;
    for (const testing_support::Event& dot : plot.log.of(testing_support::Event::Dot)) {
        drawn.push_back({{dot.x1, dot.y1}, dot.colour});
    }

    curves::CurveSet set;
    set.VALa = *host.a;
    set.VALb = *host.b;
    set.VALc = *host.c;
    set.VALd = *host.d;
    set.V1e = c.V1e;
    set.V2e = c.V2e;
    set.PX = c.PX;
    set.PY = c.PY;
    set.P1 = curves::kP1;
    set.CX = 310.0f;
    set.CY = c.CY;
    set.colour = host.colour;
    return {drawn, curves::playbackSteps(set)};
}

class PlaybackLandsOnTheSet : public testing::TestWithParam<PlayCase> {};

TEST_P(PlaybackLandsOnTheSet, EverySecondLevelPointOnItsDot) {
    const Played played = play(GetParam());
    ASSERT_EQ(played.steps.size(), 181u);
    std::vector<CanvasPoint> curve;
    for (const Dot& dot : played.drawn) {
        if (dot.colour == curves::kForeground) {
            curve.push_back(dot.at);
        }
    }
    std::vector<CanvasPoint> playedCurve;
    int cut = 0;
    for (const curves::PlayedStep& step : played.steps) {
        if (step.drawn()) {
            playedCurve.push_back(step.second);
        } else {
            ++cut;
        }
    }
    ASSERT_GE(curve.size(), 20u) << "the set draws too little of its curve to show anything";
    ASSERT_EQ(playedCurve.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // Exact: the single-precision values the canvas was handed.
        EXPECT_TRUE(playedCurve[i] == curve[i])
            << "curve dot " << i << ": played " << playedCurve[i] << ", drawn " << curve[i];
    }
    EXPECT_EQ(cut > 0, GetParam().someCut) << cut << " steps cut short";
}

TEST_P(PlaybackLandsOnTheSet, FirstLevelPointsOnTheirDots) {
    const Played played = play(GetParam());
    std::vector<CanvasPoint> paths;
    for (const Dot& dot : played.drawn) {
        if (dot.colour != curves::kForeground) {
            paths.push_back(dot.at);
        }
    }
    std::vector<CanvasPoint> playedPaths;
    for (const curves::PlayedStep& step : played.steps) {
        if (step.first1Inside) {
            playedPaths.push_back(step.first1);
        }
        if (step.first2Inside) {
            playedPaths.push_back(step.first2);
        }
    }
    ASSERT_EQ(playedPaths.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(playedPaths[i] == paths[i])
            << "path dot " << i << ": played " << playedPaths[i] << ", drawn " << paths[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackLandsOnTheSet,
    testing::Values(PlayCase{"start_values"}, PlayCase{"swung_t1_1_t2_2", 1.0, 2.0},
                    PlayCase{"swung_from_a_start_point", 3.0, -1.5, -40.0, 60.0},
                    // AB starts near the right edge: its far part leaves the field.
                    PlayCase{"AB_leaving_the_field", 0.0, 0.0, 250.0, 0.0, 225.0f, true},
                    // A field 60 high: the top of OA is cut, and every step after it.
                    PlayCase{"OA_leaving_a_low_field", 0.0, 0.0, 0.0, 0.0, 60.0f, true}),
    [](const testing::TestParamInfo<PlayCase>& row) { return row.param.name; });

constexpr double kDegree = std::numbers::pi / 180.0;

// The ends of the segments, worked out by hand: with no increments OA and AB stand still at the
// entered angles; at theta = 0 the OA point is O and the AB point is A.
TEST(PlaybackSegments, StartValuesStandStill) {
    const Played played = play(PlayCase{"start_values"});
    const double ax = 86.0 * std::cos(55.0 * kDegree);
    const double ay = 86.0 * std::sin(55.0 * kDegree);
    const double bx = ax + 112.0 * std::cos(-27.0 * kDegree);
    const double by = ay + 112.0 * std::sin(-27.0 * kDegree);
    for (const curves::PlayedStep& step : played.steps) {
        EXPECT_TRUE((step.O == CanvasPoint{310.0f, 225.0f})) << step.O;
        EXPECT_NEAR(step.A.x, 310.0 + ax, 1e-3) << "step " << step.step;
        EXPECT_NEAR(step.A.y, 225.0 - ay, 1e-3) << "step " << step.step;
        EXPECT_TRUE(step.S == step.A) << "step " << step.step;
        EXPECT_NEAR(step.B.x, 310.0 + bx, 1e-3) << "step " << step.step;
        EXPECT_NEAR(step.B.y, 225.0 - by, 1e-3) << "step " << step.step;
    }
    EXPECT_TRUE(played.steps.front().first1 == played.steps.front().O);
    EXPECT_TRUE(played.steps.front().second == played.steps.front().O);
    EXPECT_TRUE(played.steps.front().first2 == played.steps.front().A);
    EXPECT_NEAR(played.steps.back().second.x, 310.0 + bx, 1e-3);
    EXPECT_NEAR(played.steps.back().second.y, 225.0 - by, 1e-3);
}

// With t1 = 1, A2 is theta rounded half to even: at 0.5 degrees OA lies on the x axis, at 90 it
// is back at its entered angle. S stays at the end of the unswung OA.
TEST(PlaybackSegments, SwungOAFollowsTheRoundedFactor) {
    const Played played = play(PlayCase{"swung", 1.0, 0.0});
    const curves::PlayedStep& half = played.steps[1];
    EXPECT_TRUE((half.A == CanvasPoint{310.0f + 86.0f, 225.0f})) << half.A;
    const curves::PlayedStep& last = played.steps.back();
    EXPECT_NEAR(last.A.x, 310.0 + 86.0 * std::cos(55.0 * kDegree), 1e-3);
    EXPECT_NEAR(last.A.y, 225.0 - 86.0 * std::sin(55.0 * kDegree), 1e-3);
    EXPECT_TRUE(half.S == last.S) << half.S << " " << last.S;
    EXPECT_NEAR(half.S.x, 310.0 + 86.0 * std::cos(55.0 * kDegree), 1e-3);
}

// Values far beyond the field give infinite ends, never undefined conversions, and no step is
// drawn that the construction would not draw.
TEST(PlaybackSegments, HugeSegmentsStayDefined) {
    curves::CurveSet set;
    set.VALa = 1e308;
    set.VALb = 55.0;
    set.VALc = 1e308;
    set.VALd = -27.0;
    set.P1 = curves::kP1;
    set.CX = 310.0f;
    set.CY = 225.0f;
    const std::vector<curves::PlayedStep> steps = curves::playbackSteps(set);
    EXPECT_FALSE(steps.front().first2Inside);
    EXPECT_TRUE(std::isinf(steps.front().A.x));
    for (const curves::PlayedStep& step : steps) {
        EXPECT_FALSE(step.drawn()) << "step " << step.step;
    }
}

} // namespace
