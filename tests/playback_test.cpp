// The steps the construction is played back from are the ones it draws: every played point
// lands on the dot the curve set drew, in the same order, and a step the set cut short is marked.
// A set's record draws it again call for call, and tells sets apart bit for bit.

#include "curves/calcola.h"
#include "curves/curve_set.h"
#include "curves/playback.h"
#include "tests/support/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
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

// --- What a set was drawn with, drawn again ----------------------------------------------------

struct ReplayCase {
    const char* name;
    curves::PaletteIndex counter; // before the run
    bool chords;
    double V1e;
    double PX;
};

std::ostream& operator<<(std::ostream& out, const ReplayCase& c) {
    return out << c.name;
}

// The drawing calls of a recording, to be compared call by call.
std::vector<testing_support::Event> drawing(const testing_support::Recording& log) {
    std::vector<testing_support::Event> calls;
    for (const testing_support::Event& e : log.events) {
        if (e.isDrawing()) {
            calls.push_back(e);
        }
    }
    return calls;
}

class SetReplayDrawsTheSet : public testing::TestWithParam<ReplayCase> {};

// The set as the construction drew it, and drawn again from its record alone: the same calls in
// the same colours, the counter folding from 14 to 1 included.
TEST_P(SetReplayDrawsTheSet, SameCallsInTheSameColours) {
    const ReplayCase& c = GetParam();
    testing_support::PlotRecorder plot;
    plot.m.CX = 310.0f;
    plot.m.CY = 225.0f;
    plot.host.colour = c.counter;
    plot.host.inputs = {c.V1e, 0.25, c.PX, 0.0};
    plot.run(c.chords);

    curves::CurveSet set;
    set.VALa = 86.0;
    set.VALb = 55.0;
    set.VALc = 112.0;
    set.VALd = -27.0;
    set.V1e = c.V1e;
    set.V2e = 0.25;
    set.PX = c.PX;
    set.P1 = curves::kP1;
    set.CX = 310.0f;
    set.CY = 225.0f;
    set.chords = c.chords;
    set.colour = static_cast<curves::PaletteIndex>(c.counter + 1);
    EXPECT_EQ(set.counterBefore(), c.counter);
    EXPECT_EQ(set.counterAfter(), plot.host.colour);

    testing_support::Recording again;
    testing_support::LoggingCanvas canvas(again);
    curves::SetReplay replay(set);
    curves::CALCOLA(replay.members, replay, canvas);

    const std::vector<testing_support::Event> drawn = drawing(plot.log);
    const std::vector<testing_support::Event> replayed = drawing(again);
    ASSERT_EQ(replayed.size(), drawn.size());
    ASSERT_GT(drawn.size(), 300u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(replayed[i].kind, drawn[i].kind) << "call " << i;
        EXPECT_EQ(replayed[i].colour, drawn[i].colour) << "call " << i;
        EXPECT_EQ(replayed[i].pen, drawn[i].pen) << "call " << i;
        EXPECT_TRUE(replayed[i].x1 == drawn[i].x1 && replayed[i].y1 == drawn[i].y1 &&
                    replayed[i].x2 == drawn[i].x2 && replayed[i].y2 == drawn[i].y2)
            << "call " << i;
    }
    EXPECT_EQ(replay.Miocolor(), plot.host.colour);
}

INSTANTIATE_TEST_SUITE_P(
    CurveSet, SetReplayDrawsTheSet,
    testing::Values(ReplayCase{"first_colour", 0, false, 0.0, 0.0},
                    ReplayCase{"chords_swung", 5, true, 2.0, 0.0},
                    ReplayCase{"counter_13_raised_to_14_folds_to_1", 13, true, 0.0, 20.0}),
    [](const testing::TestParamInfo<ReplayCase>& row) { return std::string(row.param.name); });

// Two sets are the same only when every field is, bit for bit: a set drawn again with chords, in
// another colour or with -0 for 0 is another set.
TEST(CurveSetIdentity, EveryFieldBitForBit) {
    curves::CurveSet base;
    base.VALa = 86.0;
    base.VALb = 55.0;
    base.VALc = 112.0;
    base.VALd = -27.0;
    base.P1 = curves::kP1;
    base.CX = 310.0f;
    base.CY = 225.0f;
    base.colour = 4;
    const std::vector<std::pair<const char*, std::function<void(curves::CurveSet&)>>> changes = {
        {"VALa", [](curves::CurveSet& s) { s.VALa = 86.5; }},
        {"VALb", [](curves::CurveSet& s) { s.VALb = -55.0; }},
        {"VALc", [](curves::CurveSet& s) { s.VALc = 113.0; }},
        {"VALd", [](curves::CurveSet& s) { s.VALd = 27.0; }},
        {"V1e", [](curves::CurveSet& s) { s.V1e = -0.0; }},
        {"V2e", [](curves::CurveSet& s) { s.V2e = 0.25; }},
        {"PX", [](curves::CurveSet& s) { s.PX = 20.0; }},
        {"PY", [](curves::CurveSet& s) { s.PY = 1e-300; }},
        {"P1", [](curves::CurveSet& s) { s.P1 = std::nextafter(s.P1, 1.0f); }},
        {"CX", [](curves::CurveSet& s) { s.CX = 311.0f; }},
        {"CY", [](curves::CurveSet& s) { s.CY = 224.0f; }},
        {"chords", [](curves::CurveSet& s) { s.chords = true; }},
        {"colour", [](curves::CurveSet& s) { s.colour = 5; }},
    };
    for (const auto& [field, change] : changes) {
        curves::CurveSet other = base;
        change(other);
        EXPECT_FALSE(other == base) << field;
        EXPECT_NE(other.hash(), base.hash()) << field;
    }
    curves::CurveSet same = base;
    EXPECT_TRUE(same == base);
    EXPECT_EQ(same.hash(), base.hash());
    // A value that is not a number is still the same bits.
    base.PX = std::numeric_limits<double>::quiet_NaN();
    same.PX = base.PX;
    EXPECT_TRUE(same == base);
}

// Something to play beyond the dots at O, as the construction drew the set: its angle and sine at
// each step, and whether any dot lies elsewhere.
struct ShowCase {
    std::string name;
    double OA = 86.0;
    double AB = 112.0;
    double PX = 0.0;
    double PY = 0.0;
    bool shows = true;
};

std::ostream& operator<<(std::ostream& out, const ShowCase& c) {
    return out << c.name;
}

class SomethingToShow : public testing::TestWithParam<ShowCase> {};

TEST_P(SomethingToShow, OnlyWhereADotLiesOffO) {
    const ShowCase& c = GetParam();
    curves::CurveSet set;
    set.VALa = c.OA;
    set.VALb = 55.0;
    set.VALc = c.AB;
    set.VALd = -27.0;
    set.PX = c.PX;
    set.PY = c.PY;
    set.P1 = curves::kP1;
    set.CX = 310.0f;
    set.CY = 225.0f;
    set.colour = 1;
    const std::vector<curves::PlayedStep> steps = curves::playbackSteps(set);
    EXPECT_EQ(curves::showsMoreThanOrigin(steps), c.shows);
    // The angle of each step, for what the player shows beside it.
    ASSERT_EQ(steps.size(), 181u);
    EXPECT_EQ(steps[72].theta, 36.0);
    EXPECT_NEAR(steps[72].s, std::sin(36.0 * kDegree), 1e-7);
    EXPECT_EQ(steps[73].theta, 36.5);
    EXPECT_EQ(steps.front().s, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Playback, SomethingToShow,
    testing::Values(ShowCase{"start_values"},
                    // Every step after the first outside the field, and AB's first dot at A too.
                    ShowCase{"OA_100000", 100000.0, 112.0, 0.0, 0.0, false},
                    ShowCase{"OA_100000_AB_from_50_50", 100000.0, 112.0, 50.0, 50.0, true},
                    ShowCase{"both_segments_0", 0.0, 0.0, 0.0, 0.0, false},
                    ShowCase{"OA_0", 0.0, 112.0, 0.0, 0.0, true},
                    // Both segments and the start of AB far outside: nothing drawn at all.
                    ShowCase{"all_outside", 1e6, 1e6, 1e6, 1e6, false}),
    [](const testing::TestParamInfo<ShowCase>& row) { return row.param.name; });

} // namespace
