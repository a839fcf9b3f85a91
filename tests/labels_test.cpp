// The letters of a figure placed round their points: clear of each other, of every point, of the
// areas they must leave free and of the field's edge at every step of the construction, off the
// lines where a side is; no display, no Qt.

#include "curves/curve_set.h"
#include "curves/labels.h"
#include "curves/playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace curves {
// Found by argument lookup from the assertions' messages.
std::ostream& operator<<(std::ostream& out, const PlaneBox& b) {
    return out << "[" << b.left << ", " << b.top << " " << b.width << " x " << b.height << "]";
}
std::ostream& operator<<(std::ostream& out, LabelSide side) {
    return out << "side " << static_cast<int>(side);
}
} // namespace curves

namespace {

using curves::LabelSide;
using curves::PlaneBox;
using curves::PlanePoint;
using curves::PlaneSegment;

TEST(PlaneBox, AreaSharedNotEdges) {
    const PlaneBox box{10.0, 20.0, 30.0, 10.0};
    EXPECT_TRUE(box.intersects({39.0, 29.0, 5.0, 5.0}));
    EXPECT_FALSE(box.intersects({40.0, 20.0, 5.0, 5.0})) << "touching on the right";
    EXPECT_FALSE(box.intersects({10.0, 15.0, 5.0, 5.0})) << "touching above";
    EXPECT_TRUE(box.intersects({0.0, 0.0, 100.0, 100.0})) << "inside another";
    // A disc of 5 at 4 to the right of the box's right edge, and at (3, 4) off its corner: 5.
    EXPECT_TRUE(box.touchesDisc({44.0, 25.0}, 5.0));
    EXPECT_FALSE(box.touchesDisc({43.0, 34.0}, 5.0));
    EXPECT_TRUE(box.touchesDisc({42.9, 33.9}, 5.0));
    EXPECT_TRUE(box.touchesDisc({20.0, 25.0}, 1.0)) << "centre inside";
    // The diagonal of the box, a horizontal line through it and one that misses it.
    EXPECT_NEAR(box.lengthInside({{10.0, 20.0}, {40.0, 30.0}}), std::hypot(30.0, 10.0), 1e-9);
    EXPECT_NEAR(box.lengthInside({{0.0, 25.0}, {100.0, 25.0}}), 30.0, 1e-9);
    EXPECT_NEAR(box.lengthInside({{0.0, 25.0}, {15.0, 25.0}}), 5.0, 1e-9);
    EXPECT_EQ(box.lengthInside({{0.0, 0.0}, {100.0, 5.0}}), 0.0);
    EXPECT_EQ(box.lengthInside({{20.0, 0.0}, {20.0, 19.0}}), 0.0);
    EXPECT_EQ(box.lengthInside({{20.0, 25.0}, {20.0, 25.0}}), 0.0) << "a point";
}

TEST(PlaceLabels, ThePreferredSideWhenClear) {
    const curves::LabelRequest label{{100.0, 100.0}, 12.0, 18.0, LabelSide::BelowLeft};
    curves::LabelScene scene;
    scene.points = {{100.0, 100.0}};
    scene.pointRadius = 4.5;
    scene.gap = 5.0;
    const std::vector<curves::PlacedLabel> placed = curves::placeLabels({&label, 1}, scene);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].side, LabelSide::BelowLeft);
    EXPECT_EQ(placed[0].box, (PlaneBox{83.0, 105.0, 12.0, 18.0}));
    EXPECT_TRUE(placed[0].clear);
    EXPECT_TRUE(placed[0].offTheLines);
}

// A line through the preferred side moves the letter to the next side round that is off it, the
// nearer of the two neighbours first.
TEST(PlaceLabels, OffALineThroughThePreferredSide) {
    const curves::LabelRequest label{{100.0, 100.0}, 12.0, 18.0, LabelSide::AboveRight};
    curves::LabelScene scene;
    scene.points = {{100.0, 100.0}};
    scene.pointRadius = 4.5;
    scene.gap = 5.0;
    scene.segmentHalfWidth = 1.5;
    // A stroke within the box above right of the point.
    scene.segments = {{{108.0, 78.0}, {114.0, 86.0}}};
    std::vector<curves::PlacedLabel> placed = curves::placeLabels({&label, 1}, scene);
    EXPECT_EQ(placed[0].side, LabelSide::Right);
    EXPECT_TRUE(placed[0].offTheLines);
    // A second one within the box on the right: Above is next.
    scene.segments.push_back({{108.0, 100.0}, {114.0, 100.0}});
    placed = curves::placeLabels({&label, 1}, scene);
    EXPECT_EQ(placed[0].side, LabelSide::Above);
    EXPECT_TRUE(placed[0].offTheLines);
}

// Three letters on one point, as O, P1 and P are at the first step: three different sides, no
// two boxes sharing area and none on the point.
TEST(PlaceLabels, LettersOnOnePointTakeDifferentSides) {
    const std::vector<curves::LabelRequest> labels = {
        {{50.0, 50.0}, 12.0, 18.0, LabelSide::BelowLeft},
        {{50.0, 50.0}, 20.0, 18.0, LabelSide::BelowLeft},
        {{50.0, 50.0}, 12.0, 18.0, LabelSide::BelowLeft}};
    curves::LabelScene scene;
    scene.points = {{50.0, 50.0}};
    scene.pointRadius = 4.5;
    scene.gap = 5.0;
    const std::vector<curves::PlacedLabel> placed = curves::placeLabels(labels, scene);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].side, LabelSide::BelowLeft);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(placed[i].clear) << i;
        EXPECT_FALSE(placed[i].box.touchesDisc({50.0, 50.0}, 4.5)) << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(placed[i].box.intersects(placed[j].box))
                << placed[i].box << " and " << placed[j].box;
        }
    }
}

// A point by the field's right edge, its letter's preferred side off the field and an area
// above it to leave free (a bar): the letter goes where it is whole and leaves the area free.
TEST(PlaceLabels, InsideTheFieldAndOffTheObstacles) {
    const curves::LabelRequest label{{395.0, 40.0}, 12.0, 18.0, LabelSide::AboveRight};
    curves::LabelScene scene;
    scene.points = {{395.0, 40.0}};
    scene.pointRadius = 4.5;
    scene.gap = 5.0;
    scene.field = PlaneBox{0.0, 0.0, 400.0, 300.0};
    // Across the top right corner, down to just above the point.
    scene.obstacles = {{300.0, 0.0, 100.0, 36.0}};
    const std::vector<curves::PlacedLabel> placed = curves::placeLabels({&label, 1}, scene);
    EXPECT_TRUE(placed[0].clear);
    EXPECT_TRUE(scene.field->contains(placed[0].box)) << placed[0].box;
    EXPECT_FALSE(placed[0].box.intersects(scene.obstacles[0])) << placed[0].box;
    // Right, Above and Below run off the edge, Above left into the bar.
    EXPECT_EQ(placed[0].side, LabelSide::BelowLeft);
}

// Nowhere clear (the letter larger than the room the field leaves): still placed, said not clear,
// where it covers least.
TEST(PlaceLabels, NowhereClearCoversLeast) {
    const curves::LabelRequest label{{10.0, 10.0}, 30.0, 30.0, LabelSide::AboveRight};
    curves::LabelScene scene;
    scene.points = {{10.0, 10.0}};
    scene.pointRadius = 2.0;
    scene.gap = 3.0;
    scene.field = PlaneBox{0.0, 0.0, 40.0, 40.0};
    const std::vector<curves::PlacedLabel> placed = curves::placeLabels({&label, 1}, scene);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FALSE(placed[0].clear);
    // Below right leaves the least of it outside: 30 x 30 at (13, 13), 3 out each way.
    EXPECT_EQ(placed[0].side, LabelSide::BelowRight);
}

struct SetCase {
    std::string name;
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
};

std::ostream& operator<<(std::ostream& out, const SetCase& c) {
    return out << c.name;
}

class ConstructionLettersAtEveryStep : public testing::TestWithParam<SetCase> {};

// The construction's letters at each of the 181 steps of a set on a plot of 600 x 340 pixels at
// one unit a pixel, with a bar across its foot: no letter on another, on a point or end, on the
// bar or past the edge; and no letter of the start values' set on a line.
TEST_P(ConstructionLettersAtEveryStep, ClearOfEachOtherThePointsAndTheBar) {
    const SetCase& c = GetParam();
    curves::CurveSet set;
    set.VALa = 86.0;
    set.VALb = 55.0;
    set.VALc = 112.0;
    set.VALd = -27.0;
    set.V1e = c.V1e;
    set.V2e = c.V2e;
    set.PX = c.PX;
    set.PY = c.PY;
    set.P1 = curves::kP1;
    set.CX = 310.0f;
    set.CY = 225.0f;
    const std::vector<curves::PlayedStep> steps = curves::playbackSteps(set);
    ASSERT_EQ(steps.size(), 181u);
    const PlaneBox field{0.0, 0.0, 600.0, 340.0};
    const PlaneBox bar{40.0, 300.0, 520.0, 36.0};
    int offTheLines = 0;
    int placedLetters = 0;
    for (const curves::PlayedStep& step : steps) {
        const auto at = [](const curves::CanvasPoint& p) { return PlanePoint{p.x, p.y}; };
        curves::ConstructionFigure figure;
        figure.at = {at(step.O),      at(step.A),      at(step.B),     std::nullopt,
                     at(step.first1), at(step.first2), at(step.second)};
        if (!(step.S == step.A)) {
            figure.at[3] = at(step.S);
        }
        // Points off the plot have no letter.
        for (std::optional<PlanePoint>& point : figure.at) {
            if (point && !field.contains({point->x, point->y, 0.0, 0.0})) {
                point.reset();
            }
        }
        for (int i = 0; i < curves::kConstructionLetters; ++i) {
            figure.widths[static_cast<std::size_t>(i)] = i >= 4 && i <= 5 ? 20.0 : 12.0;
            figure.heights[static_cast<std::size_t>(i)] = 19.0;
        }
        figure.segments = {
            {at(step.O), at(step.A)}, {at(step.S), at(step.B)}, {at(step.first1), at(step.first2)}};
        figure.pointRadius = 4.5;
        figure.segmentHalfWidth = 1.5;
        figure.gap = 5.0;
        figure.obstacles = {bar};
        figure.field = field;
        const auto placed = curves::placeConstructionLabels(figure);
        std::vector<PlaneBox> boxes;
        for (int i = 0; i < curves::kConstructionLetters; ++i) {
            const std::optional<curves::PlacedLabel>& label = placed[static_cast<std::size_t>(i)];
            ASSERT_EQ(label.has_value(), figure.at[static_cast<std::size_t>(i)].has_value());
            if (!label) {
                continue;
            }
            ++placedLetters;
            offTheLines += label->offTheLines ? 1 : 0;
            const std::string where =
                "step " + std::to_string(step.step) + ", letter " + std::to_string(i);
            EXPECT_TRUE(label->clear) << where;
            EXPECT_TRUE(field.contains(label->box)) << where << " " << label->box;
            EXPECT_FALSE(label->box.intersects(bar)) << where << " " << label->box;
            for (const std::optional<PlanePoint>& point : figure.at) {
                if (point) {
                    EXPECT_FALSE(label->box.touchesDisc(*point, figure.pointRadius))
                        << where << " covers (" << point->x << ", " << point->y << ")";
                }
            }
            for (const PlaneBox& other : boxes) {
                EXPECT_FALSE(label->box.intersects(other))
                    << where << " " << label->box << " on " << other;
            }
            boxes.push_back(label->box);
        }
    }
    if (c.name == "start_values") {
        EXPECT_EQ(offTheLines, placedLetters);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ConstructionLettersAtEveryStep,
                         testing::Values(SetCase{"start_values"}, SetCase{"swung_OA", 1.0, 0.0},
                                         SetCase{"swung_AB", 0.0, 1.0},
                                         SetCase{"both_swung", 1.0, -2.0},
                                         SetCase{"start_points", 0.0, 0.0, 40.0, -30.0},
                                         SetCase{"swings_and_start_points", 2.0, 1.0, -25.0, 60.0}),
                         [](const testing::TestParamInfo<SetCase>& row) { return row.param.name; });

} // namespace
