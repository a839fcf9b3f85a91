// The construction and the calibration figure against a logging canvas and a scripted host:
// no display, no Qt.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "tests/support/recording.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A case names only what it changes from the start values, by designated initializers; GCC warns
// about each member such an initializer leaves at its default.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace {

using curves::PaletteIndex;
using curves::PlotMembers;
using curves::SegmentValue;
using testing_support::PlotInputs;

// Theta runs from 0 to 90 degrees in half degrees, both ends included: step s stands for theta = s
// * 0.5, so the last step is 180.
constexpr int kSteps = 181;
constexpr double kDegree = std::numbers::pi / 180.0;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

using testing_support::Event;
using testing_support::ScriptedHost;

// What one step drew, in drawing order: the OA dot, the AB dot, the second-level dot.
struct StepDrawing {
    std::vector<Event> dots;
    std::vector<Event> lines;
    std::vector<Event> messages;
};

// What a run starts from. What a case leaves out is the plot window's with a 600-wide canvas at
// factor 0.51 (field 310 x 153), the entry window's start values, colour 0, no chords and no
// increments.
struct RunSetUp {
    float CX = 310.0f;
    float CY = 153.0f;
    SegmentValue a = 86.0;
    SegmentValue b = 55.0;
    SegmentValue c = 112.0;
    SegmentValue d = -27.0;
    PaletteIndex colour = 0;
    bool chords = false;
    // What the four plot input boxes hold, read again at every step.
    PlotInputs inputs;
    // Changes what the boxes hold as they are read: inside LeggiText<which> at sweep step `step`.
    std::function<void(int step, int which, PlotInputs& inputs)> script;
};

// Bundles a run's members, host and canvas with one recording that they all write to. The host's
// hooks capture this object's address, so a Plot must stay where it was built: a copy's hooks
// would still act on the original.
struct Plot {
    // Sets P1, CX and CY directly instead of going through setUpPlot, so no axis lines enter the
    // log and the cases can count every line as a chord.
    explicit Plot(const RunSetUp& setUp = {}) {
        m.P1 = curves::kP1;
        m.CX = setUp.CX;
        m.CY = setUp.CY;
        host.a = setUp.a;
        host.b = setUp.b;
        host.c = setUp.c;
        host.d = setUp.d;
        host.colour = setUp.colour;
        host.chords = setUp.chords;
        host.inputs = setUp.inputs;
        if (setUp.script) {
            // The script is copied into the hook because the set-up may be a temporary, which is
            // gone by the time the run reads its inputs.
            host.script = [this, script = setUp.script](int step, int which) {
                script(step, which, host.inputs);
            };
        }
        // A snapshot is taken as the next step begins, when the members still hold what the
        // previous step left. At the first step the counter is still -1 and nothing has been
        // constructed, so that call is skipped; the last step's snapshot is added after CALCOLA
        // returns, which makes 181 in a full run.
        host.onStep = [this] {
            if (recording.step >= 0) {
                after.push_back(m);
            }
        };
    }

    // Clears the log and the snapshots but leaves the members and the host alone, so a second call
    // carries on from the colour the first one left. The counter must go back to -1, or the first
    // hook call would store a snapshot from the earlier run.
    void operator()() {
        recording.step = -1;
        log.clear();
        after.clear();
        curves::CALCOLA(m, host, canvas);
        after.push_back(m);
    }

    // Gathers one step's events by kind and keeps their drawing order, so dots[0] is OA's point,
    // dots[1] AB's and dots[2] the second-level one, as far as the step got. Input reads are
    // passed over.
    StepDrawing at(int s) const {
        StepDrawing d;
        for (const Event& e : log) {
            if (e.step != s) {
                continue;
            }
            if (e.kind == Event::Dot) {
                d.dots.push_back(e);
            } else if (e.kind == Event::Line) {
                d.lines.push_back(e);
            } else if (e.kind == Event::Message) {
                d.messages.push_back(e);
            }
        }
        return d;
    }

    // Collects one kind of event over the whole run, in drawing order and whatever its step.
    std::vector<Event> all(Event::Kind kind) const {
        std::vector<Event> result;
        for (const Event& e : log) {
            if (e.kind == kind) {
                result.push_back(e);
            }
        }
        return result;
    }

    // The canvas point of a model point.
    Point canvasOf(Point p) const {
        // The model's y axis points up and the canvas's down, hence the minus. With the origin at
        // (310, 153), A at about (49.33, 70.45) lands at (359.33, 82.55).
        return {static_cast<double>(m.CX) + p.x, static_cast<double>(m.CY) - p.y};
    }
    // Inverse of canvasOf for an event's first point. The result carries the single-precision
    // rounding of the canvas, so it suits comparisons with a tolerance.
    Point modelOf(const Event& e) const {
        return {static_cast<double>(e.x1) - static_cast<double>(m.CX),
                static_cast<double>(m.CY) - static_cast<double>(e.y1)};
    }

    PlotMembers m;
    // Must stay ahead of log, canvas and host: members are initialised in order of declaration,
    // and those three are built from it.
    testing_support::Recording recording;
    std::vector<Event>& log = recording.events;
    // The members as each step left them (filled when a run draws all its steps).
    std::vector<PlotMembers> after;
    testing_support::LoggingCanvas canvas{recording};
    ScriptedHost host{recording};
};

// Cases print as their names.
template <typename T>
requires requires(const T& c) {
    c.name;
}
// The constraint limits this printer to types with a name, so other values keep GoogleTest's own
// printing. It is found by argument-dependent lookup, which is why it sits in the same namespace
// as the case types.
void PrintTo(const T& c, std::ostream* os) {
    *os << c.name;
}

// Row names for parameterised cases.
struct RowName {
    // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
    // within an instantiation, so the cases' names follow that rule.
    template <typename T> std::string operator()(const testing::TestParamInfo<T>& row) const {
        return row.param.name;
    }
};

// One run of CALCOLA from its set-up, and what the case checks of what it drew.
struct RunCase {
    const char* name;
    RunSetUp setUp;
    // A plain function pointer, so the lambdas in the tables cannot capture anything; what a check
    // needs must come from the run or from namespace scope.
    void (*check)(const Plot& run);
};

// Shared by several tables, each instantiated under its own prefix. Two instantiations with the
// same prefix would clash, so a new table needs a new one.
class Runs : public testing::TestWithParam<RunCase> {};

// The check gets the finished run as const and so cannot run it again. An ASSERT that fails inside
// a check leaves just that check, which is the last thing done here.
TEST_P(Runs, Draw) {
    Plot run(GetParam().setUp);
    run();
    GetParam().check(run);
}

// The fraction s = sin(theta) by which the points move along their segments; step 60 is theta = 30
// and gives 0.5. P1 is single and widened before the product, and the exact comparisons with the
// members depend on keeping that order of operations.
double sweep(int step) {
    return std::sin(static_cast<double>(curves::kP1) * (step * 0.5));
}

// Length and angle in degrees from the x axis to a model point. It uses the double kDegree rather
// than the single P1, so its results are compared with a tolerance.
Point polar(double length, double degrees) {
    return {length * std::cos(degrees * kDegree), length * std::sin(degrees * kDegree)};
}

Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}

const Point kO{0.0, 0.0};
const Point kA = polar(86.0, 55.0);
// The angle of AB is measured from the x axis, not from OA: B is A (49.33, 70.45) plus (99.79,
// -50.85), which is about (149.12, 19.60).
const Point kB = add(kA, polar(112.0, -27.0));

// Canvas coordinates arrive in single precision around a few hundred units: 1e-3 is far above
// their rounding and far below anything a wrong formula would give.
constexpr double kTolerance = 1e-3;

// Compares an event's first point, given in canvas coordinates; model points have to pass through
// canvasOf first. The checks are not fatal, so both coordinates are reported when both are off.
void expectAt(const Event& dot, Point expected) {
    EXPECT_NEAR(dot.x1, expected.x, kTolerance);
    EXPECT_NEAR(dot.y1, expected.y, kTolerance);
}

// Tests both pairs of coordinates whatever the kind of event, so an infinity or NaN in a dot's
// second pair counts as well.
bool finite(const Event& e) {
    return std::isfinite(e.x1) && std::isfinite(e.y1) && std::isfinite(e.x2) && std::isfinite(e.y2);
}

// --- The start values -----------------------------------------------------------------------

struct EndCase {
    const char* name;
    int step;
    // Index into the step's dots, which are in drawing order.
    int dot; // 0 OA, 1 AB, 2 second level
    Point model;
};

class StartValuesEnds : public testing::TestWithParam<EndCase> {};

// At step 0 the sweep is 0, so the OA and AB points sit at the starts of their segments and the
// second-level point sits on the OA point. At step 180 the sweep is 1: both reach their ends and
// the second-level point coincides with the AB point, at B.
TEST_P(StartValuesEnds, LieAtOAndAAndB) {
    Plot run;
    run();
    const StepDrawing d = run.at(GetParam().step);
    // Fatal, because the next line indexes the dots and a step cut short by the field would have
    // fewer than three.
    ASSERT_EQ(d.dots.size(), 3u);
    expectAt(d.dots[static_cast<std::size_t>(GetParam().dot)], run.canvasOf(GetParam().model));
}

INSTANTIATE_TEST_SUITE_P(
    Curves, StartValuesEnds,
    testing::Values(EndCase{"OA_at_0_is_O", 0, 0, kO}, EndCase{"AB_at_0_is_A", 0, 1, kA},
                    EndCase{"Second_at_0_is_O", 0, 2, kO}, EndCase{"OA_at_90_is_A", 180, 0, kA},
                    EndCase{"AB_at_90_is_B", 180, 1, kB}, EndCase{"Second_at_90_is_B", 180, 2, kB}),
    RowName());

const RunCase kStartValueRuns[] = {
    {"DrawEveryStepThickInOrderWithTheSecondLevelOnTheBezierCurve",
     {.colour = 4},
     [](const Plot& run) {
         // The run moves the colour on before it draws: starting from 4, the dots are in 5 and the
         // host is left at 5.
         EXPECT_EQ(run.host.colour, 5);
         EXPECT_TRUE(run.all(Event::Message).empty());
         EXPECT_TRUE(run.all(Event::Line).empty()) << "no chords unless asked for";
         for (int s = 0; s < kSteps; ++s) {
             SCOPED_TRACE("step " + std::to_string(s));
             const StepDrawing d = run.at(s);
             ASSERT_EQ(d.dots.size(), 3u);
             for (const Event& dot : d.dots) {
                 EXPECT_EQ(dot.pen, 3);
             }
             EXPECT_EQ(d.dots[0].colour, 5);
             EXPECT_EQ(d.dots[1].colour, 5);
             EXPECT_EQ(d.dots[2].colour, curves::kForeground);
             const double t = sweep(s);
             // The first-level points move out along OA and along AB from A by the fraction s.
             expectAt(d.dots[0], run.canvasOf({t * kA.x, t * kA.y}));
             expectAt(d.dots[1],
                      run.canvasOf({kA.x + t * (kB.x - kA.x), kA.y + t * (kB.y - kA.y)}));
             // The second-level point divides the line from t*A to A + t*(B - A) by the same
             // fraction t. Multiplied out, (1 - t)*t*A + t*(A + t*(B - A)) is 2t(1 - t)*A + t*t*B,
             // the quadratic Bezier curve with control points O, A and B; O is the origin and adds
             // nothing. At t = 0.5 that is A/2 + B/4.
             const double u = 1.0 - t;
             const Point bezier{2.0 * t * u * kA.x + t * t * kB.x,
                                2.0 * t * u * kA.y + t * t * kB.y};
             expectAt(d.dots[2], run.canvasOf(bezier));
         }
     }},
    {"DotsAreSpacedByEqualStepsOfThetaSoTheyCrowdAtTheFarEnd",
     {},
     [](const Plot& run) {
         const Point first = run.modelOf(run.at(1).dots[0]);
         const Point last = run.modelOf(run.at(180).dots[0]);
         const Point beforeLast = run.modelOf(run.at(179).dots[0]);
         // The OA point of step 0 is the origin, so the distance of step 1 from it is the first
         // gap: 86 sin 0.5 degrees, about 0.75. The last gap is 86 (1 - cos 0.5 degrees), about
         // 0.0033, some 229 times smaller, so the factor of 100 leaves room for canvas rounding.
         const double firstGap = std::hypot(first.x, first.y);
         const double lastGap = std::hypot(last.x - beforeLast.x, last.y - beforeLast.y);
         EXPECT_GT(firstGap, 100.0 * lastGap);
     }},
};

INSTANTIATE_TEST_SUITE_P(StartValues, Runs, testing::ValuesIn(kStartValueRuns), RowName());

// --- Chords ---------------------------------------------------------------------------------

const RunCase kChordRuns[] = {
    {"FallOnEveryFifthStepThinAndOneColourAboveTheDots",
     {.colour = 6, .chords = true},
     [](const Plot& run) {
         const std::vector<Event> lines = run.all(Event::Line);
         // One chord for each full group of five steps: 181 / 5 is 36, and the step left over at
         // the end starts a group that is never completed.
         ASSERT_EQ(lines.size(), 36u);
         for (std::size_t i = 0; i < lines.size(); ++i) {
             const Event& chord = lines[i];
             SCOPED_TRACE("chord " + std::to_string(i));
             // Steps are numbered from 0, so the first chord falls on step 4 and the last, i = 35,
             // on step 179.
             EXPECT_EQ(chord.step, static_cast<int>(5 * i + 4)) << "steps 5, 10, ... of 181";
             EXPECT_EQ(chord.pen, 1);
             // Starting from 6 the run's dots are in 7, and the chords take the next index, 8.
             EXPECT_EQ(chord.colour, 8);
             const StepDrawing d = run.at(chord.step);
             ASSERT_EQ(d.dots.size(), 3u);
             // Exact equality holds because a chord ends at the same single-precision canvas
             // points as the two dots drawn just before it.
             EXPECT_EQ(chord.x1, d.dots[0].x1);
             EXPECT_EQ(chord.y1, d.dots[0].y1);
             EXPECT_EQ(chord.x2, d.dots[1].x1);
             EXPECT_EQ(chord.y2, d.dots[1].y1);
             // The second-level dot after a chord is thick again.
             EXPECT_EQ(d.dots[2].pen, 3);
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Chords, Runs, testing::ValuesIn(kChordRuns), RowName());

// --- The direction factors ------------------------------------------------------------------

struct RoundingCase {
    // A2 is the value expected after rounding V1e * theta; theta is half the step number.
    const char* name;
    double V1e;
    int step;
    double A2;
};

class A2Rounding : public testing::TestWithParam<RoundingCase> {};

// Follows the rounded A2 from the member through f1 to the angle at which OA is drawn. The
// snapshot taken after the given step is used, since the members are overwritten by the steps that
// follow.
TEST_P(A2Rounding, HalvesGoToTheEvenNeighbourAndTheProductIsSingle) {
    const RoundingCase& c = GetParam();
    Plot run({.inputs = {.V1e = c.V1e}});
    run();
    ASSERT_EQ(run.after.size(), static_cast<std::size_t>(kSteps));
    const PlotMembers& m = run.after[static_cast<std::size_t>(c.step)];
    EXPECT_EQ(m.A2, c.A2);
    // f1 is the double sine of the single product P1 * A2.
    const double f1 = std::sin(static_cast<double>(curves::kP1 * static_cast<float>(c.A2)));
    const double t = sweep(c.step);
    // Exact comparison of doubles: the expected value repeats the same operations in the same
    // order, so even a regrouping of the factors in the construction may change the last bit and
    // fail here.
    EXPECT_EQ(m.X1, t * 86.0 * std::cos(f1 * m.BETA1));
    EXPECT_EQ(m.Y1, t * 86.0 * std::sin(f1 * m.BETA1));
    const Point oa = run.modelOf(run.at(c.step).dots.at(0));
    // This angle is recovered from canvas points, hence the wider tolerance. At step 1 OA's point
    // is only 0.75 from the origin, and a canvas rounding of 1.5e-5 already turns it by about 2e-5
    // radians.
    EXPECT_NEAR(std::atan2(oa.y, oa.x), std::sin(c.A2 * kDegree) * 55.0 * kDegree, 2e-4);
    // With A2 = 0 the sine is exactly 0, so y is 0 and the canvas value is CY itself, with no
    // rounding to allow for.
    if (c.A2 == 0.0) {
        EXPECT_EQ(run.at(c.step).dots[0].y1, run.m.CY) << "on the x axis";
    }
}

// The products are 0.5, 1, 1.5, 2.5 and 3.5 for the first five cases. Rounding halves always up
// would give 1 and 3 where 0 and 2 are wanted. The small increment reaches 0.005 * 90 = 0.45 at
// most and so still rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    Curves, A2Rounding,
    testing::Values(RoundingCase{"Half_rounds_down_to_0", 1.0, 1, 0.0},
                    RoundingCase{"One", 1.0, 2, 1.0},
                    RoundingCase{"One_and_a_half_rounds_up_to_2", 1.0, 3, 2.0},
                    RoundingCase{"Two_and_a_half_rounds_down_to_2", 1.0, 5, 2.0},
                    RoundingCase{"Three_and_a_half_rounds_up_to_4", 1.0, 7, 4.0},
                    RoundingCase{"Small_increment_rounds_to_0", 0.005, 180, 0.0},
                    RoundingCase{"Ninety", 1.0, 180, 90.0}),
    RowName());

const RunCase kIncrementRuns[] = {
    {"ATinyOAIncrementLaysTheWholeOAPathOnTheXAxisButOnlyZeroLeavesItAtBeta1",
     {.inputs = {.V1e = 0.005}},
     [](const Plot& tiny) {
         // The run without an increment is the control. An increment of exactly 0 leaves OA at
         // BETA1, while one of 0.005 goes through the rounding, becomes A2 = 0 and turns OA down
         // to the x axis.
         Plot none;
         none();
         // Starts at 1 because at step 0 OA's point is the origin and has no direction.
         for (int s = 1; s < kSteps; ++s) {
             SCOPED_TRACE("step " + std::to_string(s));
             const Event oa = tiny.at(s).dots.at(0);
             EXPECT_EQ(oa.y1, tiny.m.CY);
             EXPECT_NEAR(tiny.modelOf(oa).x, 86.0 * sweep(s), kTolerance);
             const PlotMembers& unswung = none.after.at(static_cast<std::size_t>(s));
             EXPECT_NEAR(std::atan2(unswung.Y1, unswung.X1), unswung.BETA1, 1e-12);
         }
     }},
    {"ASmallABIncrementSwingsABSmoothlyWithoutRounding",
     {.inputs = {.V2e = 0.005}},
     [](const Plot& run) {
         for (int s = 1; s < kSteps; ++s) {
             SCOPED_TRACE("step " + std::to_string(s));
             const PlotMembers& m = run.after.at(static_cast<std::size_t>(s));
             // AB's start is A without any swing. It is taken off X2 and Y2, which are measured
             // from the origin, to leave the direction of AB alone.
             const double startX = 86.0 * std::cos(m.BETA1);
             const double startY = 86.0 * std::sin(m.BETA1);
             // Unlike the factor for OA, this one uses the product V2e * theta as it is. At theta
             // = 90 the product is 0.45 degrees, f2 about 0.00785, and AB lies at about -0.21
             // degrees.
             const double f2 = std::sin(static_cast<double>(curves::kP1) * (0.005 * (s * 0.5)));
             const double angle = std::atan2(m.Y2 - startY, m.X2 - startX);
             EXPECT_NEAR(angle, f2 * m.BETA2, 1e-9);
             EXPECT_LT(angle, 0.0) << "not rounded to no swing at all";
         }
     }},
    {"TheStartPointDoesNotFollowTheSwingOfOA",
     {.inputs = {.V1e = 0.5}},
     [](const Plot& run) {
         // theta = 90: A2 = 45, so OA ends at the angle sin 45 deg * 55 deg, not at A, while AB
         // still starts from A.
         const StepDrawing d = run.at(180);
         // sin 45 degrees times 55 degrees is about 38.9 degrees, so OA has swung well away from
         // 55 while its length stays 86.
         expectAt(d.dots[0], run.canvasOf(polar(86.0, std::sin(45.0 * kDegree) * 55.0)));
         expectAt(d.dots[1], run.canvasOf(kB));
         expectAt(run.at(0).dots[1], run.canvasOf(kA));
     }},
};

INSTANTIATE_TEST_SUITE_P(Increments, Runs, testing::ValuesIn(kIncrementRuns), RowName());

// --- The start point of AB ------------------------------------------------------------------

struct StartCase {
    const char* name;
    double PX;
    double PY;
    Point start;
};

class StartPoint : public testing::TestWithParam<StartCase> {};

// A start of (0, 0) means no start given, so AB then begins at A; one coordinate other than 0 is
// enough for the pair to be taken as it stands. For (0, 5), AB runs from (0, 5) to about (99.79,
// -45.85). The first and last steps pin down both ends.
TEST_P(StartPoint, OnlyBothZeroSelectTheEndOfOA) {
    const StartCase& c = GetParam();
    Plot run({.inputs = {.PX = c.PX, .PY = c.PY}});
    run();
    expectAt(run.at(0).dots[1], run.canvasOf(c.start));
    expectAt(run.at(180).dots[1], run.canvasOf(add(c.start, polar(112.0, -27.0))));
}

INSTANTIATE_TEST_SUITE_P(Curves, StartPoint,
                         testing::Values(StartCase{"Both_zero_is_A", 0.0, 0.0, kA},
                                         StartCase{"Y_only_is_the_given_point", 0.0, 5.0, {0, 5}},
                                         StartCase{"X_only_is_the_given_point", 5.0, 0.0, {5, 0}},
                                         StartCase{"Both_given", -20.0, 30.0, {-20, 30}}),
                         RowName());

const RunCase kInputRuns[] = {
    {"ThePlotInputsAreReadAgainAtEveryStep",
     {.script =
          [](int s, int which, PlotInputs& inputs) {
              if (which == 4) {
                  // The change is made in the fourth and last read, so it takes effect in the very
                  // step that makes it. Up to step 99 both coordinates are 0 and AB starts at A;
                  // from step 100 the start is (0, 5).
                  inputs.PY = s >= 100 ? 5.0 : 0.0;
              }
          }},
     [](const Plot& run) {
         const Point dir = polar(112.0, -27.0);
         const double t99 = sweep(99);
         const double t100 = sweep(100);
         expectAt(run.at(99).dots[1], run.canvasOf({kA.x + t99 * dir.x, kA.y + t99 * dir.y}));
         // The start changes at once but the sweep goes on, so AB's point is at sin 50 degrees
         // along the new line rather than back at its beginning.
         expectAt(run.at(100).dots[1], run.canvasOf({t100 * dir.x, 5.0 + t100 * dir.y}));
     }},
    {"TheFourInputsAreRefreshedInOrderBeforeEachStepDraws",
     {},
     [](const Plot& run) {
         // Collects the reads as (step, box) pairs. lastRead moves on only at the fourth box, so
         // anything recorded between a step's first read and its fourth fails the check below.
         std::vector<std::pair<int, int>> reads;
         int lastRead = -1;
         for (const Event& e : run.log) {
             if (e.kind == Event::Read) {
                 reads.emplace_back(e.step, e.which);
                 if (e.which == 4) {
                     lastRead = e.step;
                 }
             } else {
                 EXPECT_EQ(e.step, lastRead) << "drawn before the step's inputs were read";
             }
         }
         ASSERT_EQ(reads.size(), 4u * kSteps);
         for (std::size_t i = 0; i < reads.size(); ++i) {
             // Four reads to a step: entry 401, for instance, must be step 100, box 2.
             EXPECT_EQ(reads[i].first, static_cast<int>(i / 4));
             EXPECT_EQ(reads[i].second, static_cast<int>(i % 4) + 1);
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(PlotInputs, Runs, testing::ValuesIn(kInputRuns), RowName());

// --- The field box --------------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    float CX;
    float CY;
    double PX;
    double PY;
    // Whether the step goes on past AB's point: if so it draws three dots, if not it draws OA's
    // dot alone.
    bool drawn;
};

class FieldEdge : public testing::TestWithParam<EdgeCase> {};

// With AB of length 0 the AB point is the start point itself, exactly, at every step.
TEST_P(FieldEdge, APointOnTheEdgeIsDrawnAndOneBeyondIsCut) {
    const EdgeCase& c = GetParam();
    // OA is only 1 long and at step 0 its point is the origin, so the outcome depends on AB's
    // point alone. Each case gives a start with one coordinate other than 0, which keeps AB from
    // starting at A.
    Plot run({.CX = c.CX, .CY = c.CY, .a = 1.0, .c = 0.0, .inputs = {.PX = c.PX, .PY = c.PY}});
    run();
    const StepDrawing d = run.at(0);
    ASSERT_EQ(d.dots.size(), c.drawn ? 3u : 1u);
    if (c.drawn) {
        expectAt(d.dots[1], run.canvasOf({c.PX, c.PY}));
    }
    EXPECT_TRUE(d.messages.empty());
}

// The largest single value below 50. The point stays at exactly 50 and the field shrinks by the
// least possible amount, so the pair of cases tells <= from <.
const float kBelow50 = std::nextafter(50.0f, 0.0f);
const float kBelow40 = std::nextafter(40.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Curves, FieldEdge,
    testing::Values(EdgeCase{"Right_edge_drawn", 50.0f, 40.0f, 50.0, 0.0, true},
                    EdgeCase{"Beyond_the_right_edge_cut", kBelow50, 40.0f, 50.0, 0.0, false},
                    EdgeCase{"Left_edge_drawn", 50.0f, 40.0f, -50.0, 0.0, true},
                    EdgeCase{"Beyond_the_left_edge_cut", kBelow50, 40.0f, -50.0, 0.0, false},
                    EdgeCase{"Top_edge_drawn", 50.0f, 40.0f, 0.0, 40.0, true},
                    EdgeCase{"Beyond_the_top_edge_cut", 50.0f, kBelow40, 0.0, 40.0, false},
                    EdgeCase{"Bottom_edge_drawn", 50.0f, 40.0f, 0.0, -40.0, true},
                    EdgeCase{"Beyond_the_bottom_edge_cut", 50.0f, kBelow40, 0.0, -40.0, false}),
    RowName());

const RunCase kFieldRuns[] = {
    {"AFieldOfHeightZeroStillDrawsAPathLyingOnTheXAxis",
     {.CY = 0.0f, .a = 100.0, .b = 0.0, .c = 100.0, .d = 0.0},
     [](const Plot& run) {
         for (int s = 0; s < kSteps; ++s) {
             EXPECT_EQ(run.at(s).dots.size(), 3u) << "step " << s;
         }
     }},
    // OA along the x axis, 100 long, in a field 49 wide: its point leaves the field once
    // 100 sin theta > 49, that is from theta = 29.5 on. AB of length 0 from (0, 1) stays inside.
    {"AnOAPointOutsideTheFieldEndsItsStepSilentlyAndDoesNotCountForChords",
     {.CX = 49.0f, .a = 100.0, .b = 0.0, .c = 0.0, .chords = true, .inputs = {.PY = 1.0}},
     [](const Plot& run) {
         // 100 sin 29 is 48.5 and 100 sin 29.5 is 49.2, so steps 0 to 58 are inside the width of
         // 49. After that nothing is drawn, not even AB's point, although it lies within the
         // field.
         const int inside = 59; // theta = 0 ... 29
         for (int s = 0; s < kSteps; ++s) {
             const StepDrawing d = run.at(s);
             EXPECT_EQ(d.dots.size(), s < inside ? 3u : 0u) << "step " << s;
             EXPECT_TRUE(d.messages.empty());
         }
         const std::vector<Event> chords = run.all(Event::Line);
         // 59 / 5 gives 11 chords, the last at step 5 * 10 + 4 = 54. The steps that were cut short
         // add nothing to the count.
         ASSERT_EQ(chords.size(), static_cast<std::size_t>(inside / 5));
         EXPECT_EQ(chords.back().step, 54);
     }},
    // OA 10 long along the x axis; AB 100 long from A along the x axis leaves a field 49 wide
    // once 10 + 100 sin theta > 49, from theta = 23 on.
    {"AnABPointOutsideTheFieldLeavesOnlyTheOADotAndDoesNotCountForChords",
     {.CX = 49.0f, .a = 10.0, .b = 0.0, .c = 100.0, .d = 0.0, .colour = 2, .chords = true},
     [](const Plot& run) {
         // At theta = 22.5 AB's point is at 10 + 38.3 = 48.3, inside; at 23 it is at 10 + 39.1 =
         // 49.1, outside. That leaves steps 0 to 45, and 46 / 5 gives 9 chords.
         const int inside = 46; // theta = 0 ... 22.5
         for (int s = 0; s < kSteps; ++s) {
             SCOPED_TRACE("step " + std::to_string(s));
             const StepDrawing d = run.at(s);
             ASSERT_EQ(d.dots.size(), s < inside ? 3u : 1u);
             expectAt(d.dots[0], run.canvasOf({10.0 * sweep(s), 0.0}));
             EXPECT_EQ(d.dots[0].colour, 3);
             EXPECT_TRUE(d.messages.empty());
         }
         EXPECT_EQ(run.all(Event::Line).size(), static_cast<std::size_t>(inside / 5));
     }},
};

INSTANTIATE_TEST_SUITE_P(FieldBox, Runs, testing::ValuesIn(kFieldRuns), RowName());

// Over many random segments, increments, start points and fields, no second-level point ever
// leaves a field that holds both first-level points, so neither field message is ever shown.
// Case i of a random run: field, segments, and plot inputs, some of them left at 0 (no
// increment, AB from A) in turn.
RunSetUp randomCase(std::mt19937& random, int i) {
    // The ranges let fields be much smaller than the segments, so that runs are cut short, and
    // much larger, so that they are drawn whole. The C++ standard fixes the generator's numbers
    // but not the distributions' algorithms, so the cases may differ between standard libraries.
    std::uniform_real_distribution<double> length(0.0, 400.0);
    std::uniform_real_distribution<double> angle(-360.0, 360.0);
    std::uniform_real_distribution<double> increment(-3.0, 3.0);
    std::uniform_real_distribution<double> start(-200.0, 200.0);
    std::uniform_real_distribution<float> half(1.0f, 400.0f);
    // One draw after another, in this order, for the cases to stay what they were.
    RunSetUp setUp;
    setUp.CX = half(random);
    setUp.CY = half(random);
    setUp.a = length(random);
    setUp.b = angle(random);
    setUp.c = length(random);
    setUp.d = angle(random);
    // A value left at 0 takes no number from the generator, so changing one of these conditions
    // shifts all the cases that follow. With i a multiple of 12 all four inputs are 0.
    setUp.inputs.V1e = i % 3 == 0 ? 0.0 : increment(random);
    setUp.inputs.V2e = i % 4 == 0 ? 0.0 : increment(random);
    setUp.inputs.PX = i % 2 == 0 ? 0.0 : start(random);
    setUp.inputs.PY = i % 2 == 0 ? 0.0 : start(random);
    return setUp;
}

TEST(Curves, TheSecondLevelPointStaysInsideAFieldHoldingBothFirstLevelPoints) {
    // The fixed seed makes a failing case number reproducible.
    std::mt19937 random(20261222);
    int drawnSteps = 0;
    for (int i = 0; i < 500; ++i) {
        Plot run(randomCase(random, i));
        run();
        ASSERT_TRUE(run.all(Event::Message).empty()) << "case " << i;
        for (int s = 0; s < kSteps; ++s) {
            drawnSteps += run.at(s).dots.size() == 3u ? 1 : 0;
        }
    }
    // Without this count the loop would also pass if hardly any step got as far as the second
    // level. The 500 cases have 90500 steps between them.
    EXPECT_GT(drawnSteps, 10000) << "the cases must reach the second level often";
}

// The second-level point lies on the chord between two points inside the field, so a run never
// reaches its messages (above); the step reports the field test all the same, x before y. OA 100
// long along the x axis, AB of length 0 from (100, 50): at theta = 90 the second-level point is
// (100, 50) but for the rounding of sin 90.
struct SecondTestCase {
    const char* name;
    float CX;
    float CY;
    bool onOAInside;
    bool onABInside;
    curves::FieldTest second;
};

class SecondLevelFieldTest : public testing::TestWithParam<SecondTestCase> {};

// Calls constructStep directly, because it works out the second-level point and its field test
// even where a first-level point is outside. With the fraction practically 1, the second-level
// point falls on AB's point (100, 50), so the field's size alone decides the result. At 50 x 20
// both coordinates are out and x is reported.
TEST_P(SecondLevelFieldTest, TriesXFirst) {
    const SecondTestCase& c = GetParam();
    PlotMembers m;
    m.P1 = curves::kP1;
    m.CX = c.CX;
    m.CY = c.CY;
    // The segments come first as length and angle of OA, then of AB. AB has length 0, so its point
    // stays at the given start at every step.
    curves::takeSegments(m, 100.0, 0.0, 0.0, 0.0);
    m.PX = 100.0;
    m.PY = 50.0;
    const curves::StepPoints p = curves::constructStep(m, 180);
    EXPECT_EQ(p.onOAInside, c.onOAInside);
    EXPECT_EQ(p.onABInside, c.onABInside);
    EXPECT_EQ(p.secondTest, c.second);
    EXPECT_NEAR(p.second.x, 100.0, kTolerance);
    EXPECT_NEAR(p.second.y, 50.0, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Step, SecondLevelFieldTest,
                         testing::Values(SecondTestCase{"Inside", 200.0f, 200.0f, true, true,
                                                        curves::FieldTest::Inside},
                                         SecondTestCase{"Outside_in_x", 50.0f, 200.0f, false, false,
                                                        curves::FieldTest::OutsideX},
                                         SecondTestCase{"Outside_in_y", 200.0f, 20.0f, true, false,
                                                        curves::FieldTest::OutsideY},
                                         SecondTestCase{"Outside_in_both_is_x", 50.0f, 20.0f, false,
                                                        false, curves::FieldTest::OutsideX}),
                         RowName());

// What a step constructs, as the step reports it, is exactly what CALCOLA draws: the same dots
// at the same single-precision canvas points, and only those whose field tests passed. Random
// segments, increments, start points and fields, with chords.
TEST(Step, TheDrawnDotsAreThePointsOfTheirStep) {
    // Runs CALCOLA once, then constructs every step again from the same members and compares the
    // two. A step that constructs differently from how it draws shows up as a different number of
    // dots or a different coordinate.
    std::mt19937 random(20261223);
    int partial = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        RunSetUp setUp = randomCase(random, i);
        setUp.chords = true;
        Plot run(setUp);
        run();

        // A copy, so that constructing again leaves the run as it was. There is no script here, so
        // the inputs held after the run are the ones each step used.
        PlotMembers m = run.m;
        // The host's segment values can be dereferenced because randomCase fills all four.
        curves::takeSegments(m, *run.host.a, *run.host.b, *run.host.c, *run.host.d);
        const auto canvasX = [&m](double x) {
            // The sum is made in double and narrowed once, at the end. Narrowing x first could
            // round differently and break the exact comparisons below.
            return static_cast<float>(static_cast<double>(m.CX) + x);
        };
        const auto canvasY = [&m](double y) {
            return static_cast<float>(static_cast<double>(m.CY) - y);
        };
        for (int s = 0; s < kSteps; ++s) {
            const curves::StepPoints p = curves::constructStep(m, s);
            std::vector<curves::Point> wanted;
            // The nesting mirrors the drawing: a point that fails its test also keeps back the
            // points after it, even if they are inside.
            if (p.onOAInside) {
                wanted.push_back(p.onOA);
                if (p.onABInside) {
                    wanted.push_back(p.onAB);
                    if (p.secondTest == curves::FieldTest::Inside) {
                        wanted.push_back(p.second);
                    }
                }
            }
            // Counts the steps cut off after one or two dots; steps with none or all three say
            // little about the order of the tests.
            partial += wanted.size() == 1u || wanted.size() == 2u ? 1 : 0;
            const StepDrawing d = run.at(s);
            ASSERT_EQ(d.dots.size(), wanted.size()) << "step " << s;
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                EXPECT_EQ(d.dots[k].x1, canvasX(wanted[k].x)) << "step " << s << " dot " << k;
                EXPECT_EQ(d.dots[k].y1, canvasY(wanted[k].y)) << "step " << s << " dot " << k;
            }
            // The chord's ends are checked when there is one; which steps have one is left to the
            // chord cases.
            for (const Event& chord : d.lines) {
                EXPECT_EQ(chord.x1, canvasX(p.onOA.x));
                EXPECT_EQ(chord.y1, canvasY(p.onOA.y));
                EXPECT_EQ(chord.x2, canvasX(p.onAB.x));
                EXPECT_EQ(chord.y2, canvasY(p.onAB.y));
            }
        }
    }
    EXPECT_GT(partial, 1000) << "the cases must cut steps short often";
}

// The ends of the segments as swung at a step: OA 100 long at 30 degrees, AB 50 long at 0
// degrees from A. With no increments they hold still; the OA increment swings A, not AB's start.
TEST(Step, ReportsTheSegmentEndsAsSwungAtTheStep) {
    PlotMembers m;
    m.P1 = curves::kP1;
    m.CX = 310.0f;
    m.CY = 153.0f;
    curves::takeSegments(m, 100.0, 30.0, 50.0, 0.0);
    const Point a = polar(100.0, 30.0);
    // Step 90 is theta = 45, where the fraction is about 0.707: the points are that far along
    // their segments, while A and B are the segments' full ends.
    const curves::StepPoints still = curves::constructStep(m, 90);
    EXPECT_EQ(still.theta, 45.0);
    EXPECT_NEAR(still.A.x, a.x, kTolerance);
    EXPECT_NEAR(still.A.y, a.y, kTolerance);
    // Exact, since with no start given and no swing AB starts at A itself.
    EXPECT_EQ(still.start.x, still.A.x);
    EXPECT_EQ(still.start.y, still.A.y);
    EXPECT_NEAR(still.B.x, a.x + 50.0, kTolerance);
    EXPECT_NEAR(still.B.y, a.y, kTolerance);
    EXPECT_NEAR(still.onOA.x, sweep(90) * a.x, kTolerance);
    EXPECT_NEAR(still.onAB.x, a.x + sweep(90) * 50.0, kTolerance);

    // V1e = 1 at theta = 45: A2 = 45, f1 = sin 45 degrees, so OA lies at 30 sin 45 degrees.
    m.V1e = 1.0;
    // The same members with only the increment changed, so every difference from the first
    // construction comes from the swing. OA turns from 30 to about 21.2 degrees.
    const curves::StepPoints swung = curves::constructStep(m, 90);
    EXPECT_EQ(swung.A2, 45.0);
    const Point turned = polar(100.0, 30.0 * std::sin(45.0 * kDegree));
    EXPECT_NEAR(swung.A.x, turned.x, kTolerance);
    EXPECT_NEAR(swung.A.y, turned.y, kTolerance);
    // AB's start is still the unswung A and so no longer meets the end of OA.
    EXPECT_EQ(swung.start.x, still.start.x);
    EXPECT_EQ(swung.start.y, still.start.y);
    EXPECT_NEAR(swung.onOA.x, sweep(90) * turned.x, kTolerance);
}

// What a step draws from its points, and the messages a second-level point outside the field
// gives. A run of CALCOLA never reaches those (above), so the step is given its points by hand:
// OA's point (10, 20), AB's point (30, -40) and the second-level point (25, 5) in a field of
// 310 x 153, that is the canvas points (320, 133), (340, 193) and (335, 148); the set's colour 5,
// its chords 6.
struct DrawnEvent {
    // For a chord just the first end is held here; the second, (340, 193), is the same for all
    // cases and is checked where the events are compared. A message has no place or pen, so those
    // fields are fillers.
    Event::Kind kind;
    float x1;
    float y1;
    int pen;
    PaletteIndex colour;
    const char* text = "";
};

struct DrawStepCase {
    const char* name;
    bool onOAInside;
    bool onABInside;
    curves::FieldTest second;
    bool chords;
    // K counts the steps since the last chord. A step that finds it at 4 completes five, draws the
    // chord and sets it back to 0; one that finds 2 leaves 3.
    int kBefore;
    int kAfter;
    // In order: the dots of OA's and AB's points, the chord, the second-level dot (E) or the
    // message naming the coordinate out of the field (XE, YE).
    const char* drawn;
};

// Turns a line such as "OA AB chord E" into the events it names, in that order. An empty line
// gives an empty list, which is how a case says that nothing is drawn. A name not in the table is
// reported as a failure instead of being quietly left out.
std::vector<DrawnEvent> drawnEvents(const std::string& names) {
    const std::pair<std::string, DrawnEvent> known[] = {
        {"OA", {Event::Dot, 320.0f, 133.0f, 3, 5}},
        {"AB", {Event::Dot, 340.0f, 193.0f, 3, 5}},
        {"chord", {Event::Line, 320.0f, 133.0f, 1, 6}},
        {"E", {Event::Dot, 335.0f, 148.0f, 3, curves::kForeground}},
        {"XE", {Event::Message, 0.0f, 0.0f, 0, -1, "fuori campo XE"}},
        {"YE", {Event::Message, 0.0f, 0.0f, 0, -1, "fuori campo YE"}},
    };
    std::vector<DrawnEvent> events;
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        bool found = false;
        for (const auto& [name, event] : known) {
            if (name == word) {
                events.push_back(event);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no event named " << word;
    }
    return events;
}

class DrawStep : public testing::TestWithParam<DrawStepCase> {};

// Hands drawStep points and test results that need not agree with each other, to reach branches a
// whole run does not. The canvas points follow from the field: (30, -40), for example, becomes
// (310 + 30, 153 + 40) = (340, 193).
TEST_P(DrawStep, DrawsOrReportsWhatTheFieldTestsLet) {
    const DrawStepCase& c = GetParam();
    // The set's colour is given as 5 and not 4, because it is CALCOLA that moves the colour on,
    // and CALCOLA is not called here.
    Plot run({.colour = 5, .chords = c.chords});
    curves::StepPoints p;
    p.A2 = 7.0;
    p.onOA = {10.0, 20.0};
    p.onAB = {30.0, -40.0};
    p.second = {25.0, 5.0};
    p.onOAInside = c.onOAInside;
    p.onABInside = c.onABInside;
    p.secondTest = c.second;
    run.m.V1e = 1.0;
    int K = c.kBefore;
    curves::drawStep(run.m, run.host, run.canvas, p, K);

    // The count moves only when both first-level points are inside and chords are asked for, which
    // is why the cases with a point outside keep their 4.
    EXPECT_EQ(K, c.kAfter);
    const std::vector<DrawnEvent> drawn = drawnEvents(c.drawn);
    ASSERT_EQ(run.log.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const Event& e = run.log[i];
        const DrawnEvent& want = drawn[i];
        EXPECT_EQ(e.kind, want.kind);
        EXPECT_EQ(e.text, want.text);
        // Kind and text are all there is to compare for a message.
        if (want.kind == Event::Message) {
            continue;
        }
        EXPECT_EQ(e.x1, want.x1);
        EXPECT_EQ(e.y1, want.y1);
        EXPECT_EQ(e.pen, want.pen);
        EXPECT_EQ(e.colour, want.colour);
        if (want.kind == Event::Line) {
            EXPECT_EQ(e.x2, 340.0f);
            EXPECT_EQ(e.y2, 193.0f);
        }
    }
    // The members hold the step's points as far as it got, the reported point included.
    EXPECT_EQ(run.m.A2, 7.0);
    // OA's point is stored before its field test, so these hold even when nothing is drawn; AB's
    // point is stored only after OA's has passed, and the second-level point only after both have.
    EXPECT_EQ(run.m.X1, 10.0);
    EXPECT_EQ(run.m.Y1, 20.0);
    if (c.onOAInside) {
        EXPECT_EQ(run.m.X2, 30.0);
        EXPECT_EQ(run.m.Y2, -40.0);
    }
    if (c.onOAInside && c.onABInside) {
        EXPECT_EQ(run.m.XE, 25.0);
        EXPECT_EQ(run.m.YE, 5.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Step, DrawStep,
    testing::Values(DrawStepCase{"Inside", true, true, curves::FieldTest::Inside, false, 0, 0,
                                 "OA AB E"},
                    DrawStepCase{"Outside_in_x_reports_XE", true, true, curves::FieldTest::OutsideX,
                                 false, 0, 0, "OA AB XE"},
                    DrawStepCase{"Outside_in_y_reports_YE", true, true, curves::FieldTest::OutsideY,
                                 false, 0, 0, "OA AB YE"},
                    DrawStepCase{"Chord_due_is_drawn_before_the_message", true, true,
                                 curves::FieldTest::OutsideX, true, 4, 0, "OA AB chord XE"},
                    DrawStepCase{"Chord_not_due_counts_the_step", true, true,
                                 curves::FieldTest::OutsideY, true, 2, 3, "OA AB YE"},
                    DrawStepCase{"Chord_due_with_the_second_point_inside", true, true,
                                 curves::FieldTest::Inside, true, 4, 0, "OA AB chord E"},
                    DrawStepCase{"AB_point_outside_ends_the_step_silently", true, false,
                                 curves::FieldTest::OutsideX, true, 4, 4, "OA"},
                    DrawStepCase{"OA_point_outside_draws_nothing", false, true,
                                 curves::FieldTest::OutsideY, true, 4, 4, ""}),
    RowName());

// --- Colours --------------------------------------------------------------------------------

TEST(Curves, ThirtyRunsCycleThroughFourteenColoursFoldingFourteenBackToOne) {
    // (colour of the theta = 0 dots, colour of every later dot) for runs 1 to 30.
    const std::vector<std::pair<int, int>> expected = {
        {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 7},   {8, 8},
        {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 1}, {2, 2},   {3, 3},
        {4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},  {10, 10}, {11, 11},
        {12, 12}, {13, 13}, {14, 1},  {2, 2},   {3, 3},   {4, 4}};
    // One Plot serves all the runs, because the colour has to carry over in the host. Run 14 draws
    // its first step in 14 and the rest in 1; run 15 then starts from 1 and uses 2, so from there
    // the cycle is 13 runs long and 14 comes round again at run 27.
    Plot run({.chords = true});
    for (std::size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        run();
        const auto [first, rest] = expected[r];
        EXPECT_EQ(run.host.colour, rest);
        for (const Event& e : run.log) {
            if (e.kind == Event::Line) {
                // The first chord comes at step 4, after the fold, so it follows the later colour:
                // in run 14 the chords are in 2, not 15. The highest chord index is 14, in the
                // runs whose dots are in 13.
                EXPECT_EQ(e.colour, rest + 1);
            } else if (e.kind == Event::Dot && e.colour != curves::kForeground) {
                EXPECT_EQ(e.colour, e.step == 0 ? first : rest) << "step " << e.step;
            }
            EXPECT_NE(e.colour, 15);
        }
        // Every step of every run draws its three dots, so the colour checks above cover full
        // runs.
        EXPECT_EQ(run.all(Event::Dot).size(), 3u * kSteps);
    }
}

const RunCase kColourRuns[] = {
    // OA 1000 long in a field 1 wide: theta = 0 draws the OA dot at O and cuts A; every later
    // step is cut at once. The fold after the first step still brings 14 back to 1.
    {"TheColourFoldsEvenAfterAStepThatTheFieldCutShort",
     {.CX = 1.0f, .CY = 1.0f, .a = 1000.0, .colour = 13},
     [](const Plot& run) {
         // The run moves 13 on to 14, draws its one dot in that colour and folds to 1. At step 1
         // OA's point is already 8.7 from the origin, far outside a field of 1, so the new colour
         // shows only in the host.
         EXPECT_EQ(run.host.colour, 1);
         const std::vector<Event> dots = run.all(Event::Dot);
         ASSERT_EQ(dots.size(), 1u);
         EXPECT_EQ(dots[0].step, 0);
         EXPECT_EQ(dots[0].colour, 14);
     }},
};

INSTANTIATE_TEST_SUITE_P(Colours, Runs, testing::ValuesIn(kColourRuns), RowName());

struct EmptyCase {
    const char* name;
    // Pointer to the one segment value the case empties, so a single test body serves all four.
    SegmentValue RunSetUp::*value;
};

class EmptySegment : public testing::TestWithParam<EmptyCase> {};

// A missing value stops the run before the colour moves on, so the next complete run takes the
// colour this one would have had.
TEST_P(EmptySegment, DrawsNothingAndKeepsTheColour) {
    RunSetUp setUp{.colour = 7};
    setUp.*(GetParam().value) = std::nullopt;
    Plot run(setUp);
    run();
    EXPECT_TRUE(run.all(Event::Dot).empty());
    EXPECT_TRUE(run.all(Event::Line).empty());
    EXPECT_TRUE(run.all(Event::Message).empty());
    EXPECT_EQ(run.host.colour, 7);
}

INSTANTIATE_TEST_SUITE_P(Curves, EmptySegment,
                         testing::Values(EmptyCase{"VALa", &RunSetUp::a},
                                         EmptyCase{"VALb", &RunSetUp::b},
                                         EmptyCase{"VALc", &RunSetUp::c},
                                         EmptyCase{"VALd", &RunSetUp::d}),
                         RowName());

// --- Large values ---------------------------------------------------------------------------

const RunCase kLargeRuns[] = {
    {"AnOAIncrementBeyondSixteenBitsKeepsItsRoundedValue",
     {.inputs = {.V1e = 1000.0}},
     [](const Plot& run) {
         // A2 is V1e * theta = 1000 * s / 2, a whole number at every step, so the rounding has
         // nothing to do and the comparison can be exact.
         ASSERT_EQ(run.after.size(), static_cast<std::size_t>(kSteps));
         for (int s = 0; s < kSteps; ++s) {
             EXPECT_EQ(run.after[static_cast<std::size_t>(s)].A2, 500.0 * s);
         }
         // theta = 90: A2 = 90000, which a 16-bit integer would have wrapped to 24464.
         const double f1 = std::sin(static_cast<double>(curves::kP1 * 90000.0f));
         // The product with P1 is made in single, as in the construction. At an angle this large
         // single and double products differ noticeably, so a double one here could miss the
         // tolerance.
         expectAt(run.at(180).dots.at(0), run.canvasOf(polar(86.0, f1 * 55.0)));
         for (const Event& e : run.log) {
             EXPECT_TRUE(finite(e));
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(LargeValues, Runs, testing::ValuesIn(kLargeRuns), RowName());

struct HugeCase {
    const char* name;
    RunSetUp setUp; // drawn with chords
};

class HugeValues : public testing::TestWithParam<HugeCase> {};

// Nothing is said about how much is drawn, only that whatever reaches the canvas is finite and
// within the field. The colour having moved from 0 to 1 shows that the run began and came to its
// end.
TEST_P(HugeValues, NeverHandTheCanvasANonFiniteOrOutOfFieldPoint) {
    RunSetUp setUp = GetParam().setUp;
    setUp.chords = true;
    Plot run(setUp);
    run();
    EXPECT_EQ(run.host.colour, 1);
    for (const Event& e : run.log) {
        if (e.kind != Event::Dot && e.kind != Event::Line) {
            continue;
        }
        EXPECT_TRUE(finite(e)) << "step " << e.step;
        // The limits are twice the origin's coordinates, 2 * 310 and 2 * 153, since the field
        // reaches equally far on both sides of the origin.
        for (float x : {e.x1, e.x2}) {
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 620.0f);
        }
        for (float y : {e.y1, e.y2}) {
            EXPECT_GE(y, 0.0f);
            EXPECT_LE(y, 306.0f);
        }
    }
}

// Close to the largest double, about 1.8e308: doubling it gives infinity, the sine of infinity is
// NaN, and the value is far beyond the range of single precision.
constexpr double kHuge = 1e308;

INSTANTIATE_TEST_SUITE_P(
    Curves, HugeValues,
    testing::Values(HugeCase{"OA_length", {.a = kHuge}}, HugeCase{"OA_angle", {.b = kHuge}},
                    HugeCase{"AB_length", {.c = kHuge}}, HugeCase{"AB_angle", {.d = -kHuge}},
                    HugeCase{"OA_increment", {.inputs = {.V1e = kHuge}}},
                    HugeCase{"Negative_OA_increment", {.inputs = {.V1e = -kHuge}}},
                    HugeCase{"AB_increment", {.inputs = {.V2e = kHuge}}},
                    HugeCase{"Start_point", {.inputs = {.PX = kHuge, .PY = -kHuge}}},
                    HugeCase{"Everything",
                             {.a = kHuge,
                              .b = kHuge,
                              .c = kHuge,
                              .d = kHuge,
                              .inputs = {.V1e = kHuge, .V2e = kHuge, .PX = kHuge, .PY = kHuge}}},
                    HugeCase{"Lengths_of_opposite_sign",
                             {.a = kHuge, .b = 0.0, .c = -kHuge, .d = 0.0}}),
    RowName());

// --- The plot's set-up ----------------------------------------------------------------------

struct SetUpCase {
    const char* name;
    double Incr;
    float height; // worked out from the factor: the double product, then single
    float CY;
};

class PlotSetUp : public testing::TestWithParam<SetUpCase> {};

// Single-precision values are equal only bit for bit; a failure prints them in full.
testing::AssertionResult sameFloat(const char* seenText, const char* wantedText, float seen,
                                   float wanted) {
    // Comparing bits also tells 0 from -0, which == would not.
    if (std::bit_cast<std::uint32_t>(seen) == std::bit_cast<std::uint32_t>(wanted)) {
        return testing::AssertionSuccess();
    }
    // Nine significant digits are enough to tell any two single values apart.
    return testing::AssertionFailure() << std::setprecision(9) << seenText << " is " << seen << ", "
                                       << wantedText << " is " << wanted;
}

// Checks the scale and the origin before the axes, which are drawn from them. The horizontal
// origin is 310 for a scale 600 wide, 10 to the right of the middle, while the vertical one is
// exactly half the height: 600 * 0.51 is 306, and CY is 153.
TEST_P(PlotSetUp, ScaleOriginAndAxesInSinglePrecision) {
    testing_support::Recording recording;
    const std::vector<Event>& log = recording.events;
    testing_support::LoggingCanvas canvas(recording);
    PlotMembers m;
    curves::setUpPlot(m, GetParam().Incr, canvas);
    const float height = GetParam().height;
    const float CY = GetParam().CY;

    // The expected value is a quotient of two singles; dividing in double and narrowing afterwards
    // could differ in the last bit.
    EXPECT_PRED_FORMAT2(sameFloat, m.P1, 3.1415927f / 180.0f);
    EXPECT_PRED_FORMAT2(sameFloat, canvas.scaleWidth(), 600.0f);
    EXPECT_PRED_FORMAT2(sameFloat, canvas.scaleHeight(), height);
    EXPECT_PRED_FORMAT2(sameFloat, m.CX, 310.0f);
    EXPECT_PRED_FORMAT2(sameFloat, m.CY, CY);
    // The vertical axis, then the horizontal one, both across the whole canvas, black, pen 2.
    ASSERT_EQ(log.size(), 2u);
    for (const Event& line : log) {
        EXPECT_EQ(line.kind, Event::Line);
        EXPECT_EQ(line.pen, 2);
        EXPECT_EQ(line.colour, curves::kForeground);
    }
    EXPECT_PRED_FORMAT2(sameFloat, log[0].x1, 310.0f);
    EXPECT_PRED_FORMAT2(sameFloat, log[0].y1, 0.0f);
    EXPECT_PRED_FORMAT2(sameFloat, log[0].x2, 310.0f);
    EXPECT_PRED_FORMAT2(sameFloat, log[0].y2, height);
    EXPECT_PRED_FORMAT2(sameFloat, log[1].x1, 0.0f);
    EXPECT_PRED_FORMAT2(sameFloat, log[1].y1, CY);
    EXPECT_PRED_FORMAT2(sameFloat, log[1].x2, 600.0f);
    EXPECT_PRED_FORMAT2(sameFloat, log[1].y2, CY);
    EXPECT_EQ(recording.count(Event::Clear), 0u) << "the set-up draws over what is there";
}

INSTANTIATE_TEST_SUITE_P(
    Plot, PlotSetUp,
    testing::Values(SetUpCase{"Factor_at_start_0_51", 0.51, 306.0f, 153.0f},
                    SetUpCase{"Factor_0_75", 0.75, 450.0f, 225.0f},
                    SetUpCase{"Factor_1", 1.0, 600.0f, 300.0f},
                    // In single precision throughout it would be 317.99997f.
                    SetUpCase{"Factor_0_53_product_in_double", 0.53, 318.0f, 159.0f},
                    SetUpCase{"Largest_bar_factor_1_11", 0.51 + 30 * 0.02, 666.0f, 333.0f},
                    SetUpCase{"Factor_0_6543_kept_in_single", 0.6543, 392.579986572265625f,
                              196.2899932861328125f}),
    RowName());

// --- The calibration figure -----------------------------------------------------------------

struct Calibration {
    // P1 is set here because one case calls TRACCIA by itself, with no set-up call before it.
    Calibration() { m.P1 = curves::kP1; }

    std::vector<Event> of(Event::Kind kind) const { return recording.of(kind); }

    curves::CalibrationMembers m;
    // Declared ahead of log and canvas, which are both built from it.
    testing_support::Recording recording;
    const std::vector<Event>& log = recording.events;
    testing_support::LoggingCanvas canvas{recording};
};

constexpr float kCalibrationWidth = 146367.359375f;
constexpr double kRadius = 36367.36328125;

// The height is the double product narrowed once, and CY is half of that single value, so all
// comparisons are exact. CX is half the width plus 20000: 73183.6796875 + 20000 = 93183.6796875.
TEST(Calibration, TheScaleIsTheSingleWidthAndTheFactorTimesIt) {
    for (double factor : {0.51, 0.53, 0.69, 0.71, 1.11}) {
        SCOPED_TRACE(factor);
        Calibration c;
        curves::COORDINATE(c.m, factor, c.canvas);
        EXPECT_EQ(c.canvas.scaleWidth(), kCalibrationWidth);
        const float height = static_cast<float>(factor * 146367.359375);
        EXPECT_EQ(c.canvas.scaleHeight(), height);
        EXPECT_EQ(c.m.CX, 93183.6796875f);
        EXPECT_EQ(c.m.CY, height / 2.0f);
    }
}

TEST(Calibration, AtTheStartFactorTheCircleSitsInsideTheCanvas) {
    Calibration c;
    curves::COORDINATE(c.m, 0.51, c.canvas);
    EXPECT_NEAR(c.canvas.scaleHeight(), 74647.35, 0.01);
    EXPECT_NEAR(c.m.CY, 37323.68, 0.01);
    EXPECT_GT(c.m.CY - kRadius, 0.0);
    EXPECT_LT(c.m.CY + kRadius, c.canvas.scaleHeight());
    EXPECT_GT(c.m.CX - kRadius, 0.0);
    EXPECT_LT(c.m.CX + kRadius, kCalibrationWidth);
}

// COORDINATE alone draws both the axes and the circle. The axes must come first, so that the dots
// lie over them where they cross.
TEST(Calibration, AxesThenThirtySixHundredThinRedDotsAtTheRadius) {
    Calibration c;
    curves::COORDINATE(c.m, 0.71, c.canvas);
    ASSERT_FALSE(c.log.empty());
    const std::vector<Event> lines = c.of(Event::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(c.log[0].kind, Event::Line);
    EXPECT_EQ(c.log[1].kind, Event::Line);
    const float h = c.canvas.scaleHeight();
    const float cx = c.m.CX;
    const float cy = c.m.CY;
    EXPECT_EQ(std::vector<float>({lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              std::vector<float>({cx, 0.0f, cx, h}));
    EXPECT_EQ(std::vector<float>({lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
              std::vector<float>({0.0f, cy, kCalibrationWidth, cy}));
    for (const Event& line : lines) {
        EXPECT_EQ(line.pen, 1);
        EXPECT_EQ(line.colour, curves::kForeground);
    }
    const std::vector<Event> dots = c.of(Event::Dot);
    // Dots 0.1 degree apart, from 0 to 359.9, so the circle closes without drawing its first dot
    // twice.
    ASSERT_EQ(dots.size(), 3600u);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const Event& dot = dots[i];
        EXPECT_EQ(dot.pen, 1);
        EXPECT_EQ(dot.colour, 4);
        const double dx = static_cast<double>(dot.x1) - static_cast<double>(cx);
        const double dy = static_cast<double>(dot.y1) - static_cast<double>(cy);
        // Single-precision coordinates near 1e5 are good to about 0.008.
        EXPECT_NEAR(std::hypot(dx, dy), kRadius, 0.02) << "dot " << i;
        // Neighbouring dots are about 63 units apart, so a tolerance of 0.1 still ties each dot to
        // its own angle and a shift by one index would fail.
        EXPECT_NEAR(dx, kRadius * std::cos(static_cast<double>(i) * 0.1 * kDegree), 0.1);
        // The sine is added, with no turn of the y axis as in the plot, so the circle runs from
        // the right-hand point towards larger canvas y.
        EXPECT_NEAR(dy, kRadius * std::sin(static_cast<double>(i) * 0.1 * kDegree), 0.1);
    }
    EXPECT_EQ(c.recording.count(Event::Clear), 0u) << "the figure draws over what is there";
}

// TRACCIA takes its centre from the members and needs no scale from COORDINATE. Dot 900 is at 90
// degrees, directly on the centre's x and one radius further in y.
TEST(Calibration, TheCircleIsCentredOnTheGivenCentre) {
    Calibration c;
    c.m.CX = 1000.0f;
    c.m.CY = 500.0f;
    curves::TRACCIA(c.m, c.canvas);
    const std::vector<Event> dots = c.of(Event::Dot);
    ASSERT_EQ(dots.size(), 3600u);
    EXPECT_NEAR(dots[0].x1, 1000.0 + kRadius, 0.01);
    EXPECT_NEAR(dots[0].y1, 500.0, 0.01);
    EXPECT_NEAR(dots[900].x1, 1000.0, 0.01);
    EXPECT_NEAR(dots[900].y1, 500.0 + kRadius, 0.01);
    // XR and YR hold an offset from the centre, not a canvas point. An error of 1 in the square is
    // only about 1.4e-5 in the radius, far finer than single canvas coordinates could show.
    EXPECT_NEAR(c.m.XR * c.m.XR + c.m.YR * c.m.YR, kRadius * kRadius, 1.0);
}

} // namespace
