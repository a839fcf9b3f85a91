// The plot's undo history without a window: which sets are on the plot after each sequence of
// drawing, clearing, opening, undo and redo, the colour counter each undo and redo restores, and
// the bounds.

#include "document/history.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

using document::History;
using document::Step;
using document::StepKind;

// A set told apart by its first segment value; its colour as the colour counter gave it.
curves::CurveSet set(double tag, curves::PaletteIndex colour) {
    curves::CurveSet s;
    s.VALa = tag;
    s.colour = colour;
    return s;
}

// The window's side of the history, in miniature: a colour counter that folds 14 to 1 as the
// construction does, and the drawings as text.
struct Plot {
    History<std::string> history;
    curves::PaletteIndex Miocolor = 0;
    double nextTag = 1.0;

    curves::CurveSet nextSet() {
        const curves::CurveSet s = set(nextTag++, static_cast<curves::PaletteIndex>(Miocolor + 1));
        Miocolor = s.counterAfter();
        return s;
    }

    void draw() {
        Step step;
        step.counterBefore = Miocolor;
        step.drawn.push_back(nextSet());
        step.counterAfter = Miocolor;
        history.push(std::move(step), "set");
    }
    // "Cancella gli ultimi dati": cleared, then one set drawn afresh.
    void clearAndDraw() {
        Step step;
        step.kind = StepKind::Clearing;
        step.before = history.sets();
        step.counterBefore = Miocolor;
        step.drawn.push_back(nextSet());
        step.counterAfter = Miocolor;
        history.push(std::move(step), "clear");
    }
    void open(int sets) {
        Step step;
        step.kind = StepKind::Opening;
        step.before = history.sets();
        step.counterBefore = Miocolor;
        for (int i = 0; i < sets; ++i) {
            step.drawn.push_back(nextSet());
        }
        step.counterAfter = Miocolor;
        history.push(std::move(step), "open");
    }
    bool undo() {
        const History<std::string>::Entry* entry = history.undo();
        if (entry != nullptr) {
            Miocolor = entry->step.counterBefore;
        }
        return entry != nullptr;
    }
    bool redo() {
        const History<std::string>::Entry* entry = history.redo();
        if (entry != nullptr) {
            Miocolor = entry->step.counterAfter;
        }
        return entry != nullptr;
    }

    std::vector<double> tags() const {
        std::vector<double> out;
        for (const curves::CurveSet& s : history.sets()) {
            out.push_back(s.VALa);
        }
        return out;
    }
};

struct Sequence {
    std::string name;
    std::string moves; // d draw, c clear and draw, o open three sets, u undo, r redo
    int startCounter = 0;
    std::vector<double> tags;       // the sets on the plot at the end, by tag
    curves::PaletteIndex counter{}; // the colour counter at the end
    bool canUndo = false;
    bool canRedo = false;
};

std::ostream& operator<<(std::ostream& out, const Sequence& s) {
    return out << s.name;
}

class HistorySequence : public testing::TestWithParam<Sequence> {};

TEST_P(HistorySequence, leavesThePlotAndTheCounter) {
    const Sequence& sequence = GetParam();
    Plot plot;
    plot.Miocolor = static_cast<curves::PaletteIndex>(sequence.startCounter);
    for (const char move : sequence.moves) {
        switch (move) {
        case 'd':
            plot.draw();
            break;
        case 'c':
            plot.clearAndDraw();
            break;
        case 'o':
            plot.open(3);
            break;
        case 'u':
            plot.undo();
            break;
        case 'r':
            plot.redo();
            break;
        default:
            FAIL() << "unknown move " << move;
        }
    }
    EXPECT_EQ(plot.tags(), sequence.tags);
    EXPECT_EQ(plot.Miocolor, sequence.counter);
    EXPECT_EQ(plot.history.nextUndo() != nullptr, sequence.canUndo);
    EXPECT_EQ(plot.history.nextRedo() != nullptr, sequence.canRedo);
}

// Tags count the sets as they were made, so a set drawn after an undo has a tag of its own.
INSTANTIATE_TEST_SUITE_P(
    Moves, HistorySequence,
    testing::Values(
        Sequence{"nothing", "", 0, {}, 0, false, false},
        Sequence{"undoWithNothingDone", "uu", 0, {}, 0, false, false},
        Sequence{"drawUndo", "du", 0, {}, 0, false, true},
        Sequence{"drawUndoRedo", "dur", 0, {1}, 1, true, false},
        Sequence{"drawDrawUndoDrawRedo", "ddudr", 0, {1, 3}, 2, true, false},
        Sequence{"undoTwiceRedoOnce", "ddduur", 0, {1, 2}, 2, true, true},
        Sequence{"redoPastTheEnd", "dduurrr", 0, {1, 2}, 2, true, false},
        Sequence{"clearUndo", "ddcu", 0, {1, 2}, 2, true, true},
        Sequence{"clearUndoRedo", "ddcur", 0, {3}, 3, true, false},
        Sequence{"drawAfterClearUndoAll", "ddcduuuu", 0, {}, 0, false, true},
        Sequence{"drawDrawUndoDrawRedoClearUndo", "ddudrcu", 0, {1, 3}, 2, true, true},
        Sequence{"openUndo", "dou", 0, {1}, 1, true, true},
        Sequence{"openRedo", "dour", 0, {2, 3, 4}, 4, true, false},
        // The counter at 13: the next set is drawn in 14 and leaves it at 1; undo gives 13 back.
        Sequence{"wrapUndo", "du", 13, {}, 13, false, true},
        Sequence{"wrapUndoDraw", "ddud", 13, {1, 3}, 2, true, false},
        Sequence{"wrapRedo", "ddur", 13, {1, 2}, 2, true, false},
        Sequence{"wrapInsideAnOpening", "ou", 13, {}, 13, false, true}),
    [](const testing::TestParamInfo<Sequence>& row) { return row.param.name; });

TEST(History, aNewStepDropsWhatCouldBeRedone) {
    Plot plot;
    plot.draw();
    plot.draw();
    plot.draw();
    plot.undo();
    plot.undo();
    ASSERT_EQ(plot.history.size(), 3u);
    plot.draw();
    EXPECT_EQ(plot.history.size(), 2u);
    EXPECT_EQ(plot.history.nextRedo(), nullptr);
    EXPECT_FALSE(plot.redo());
    EXPECT_EQ(plot.tags(), (std::vector<double>{1, 4}));
}

TEST(History, keepsTheLastThousandSteps) {
    Plot plot;
    std::vector<std::string> forgotten;
    for (int i = 0; i < 1005; ++i) {
        Step step;
        step.counterBefore = plot.Miocolor;
        step.drawn.push_back(plot.nextSet());
        step.counterAfter = plot.Miocolor;
        for (std::string& drawing : plot.history.push(std::move(step), std::to_string(i))) {
            forgotten.push_back(std::move(drawing));
        }
    }
    EXPECT_EQ(plot.history.size(), document::kStepLimit);
    EXPECT_EQ(plot.history.forgotten(), 5u);
    EXPECT_EQ(forgotten, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(plot.history.entry(0).drawing, "5");
    int undone = 0;
    while (plot.undo()) {
        ++undone;
    }
    EXPECT_EQ(undone, 1000);
    // The sets of the forgotten steps stay on the plot, with the counter they left.
    EXPECT_EQ(plot.tags(), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(plot.Miocolor, 5);
    int redone = 0;
    while (plot.redo()) {
        ++redone;
    }
    EXPECT_EQ(redone, 1000);
    EXPECT_EQ(plot.history.sets().size(), 1005u);
}

TEST(History, forgetsOldStepsBeyondTheSetsItMayHold) {
    // Each opening holds the sets it drew and the ones it replaced.
    History<int> history(100, 10);
    for (int i = 0; i < 4; ++i) {
        Step step;
        step.kind = StepKind::Opening;
        step.before = history.sets();
        step.drawn.assign(3, set(i, 1));
        history.push(std::move(step), i);
    }
    // Weights 3, 6, 6, 6: the first two fit (9), each later one leaves room for itself alone.
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.entry(0).drawing, 3);
    EXPECT_EQ(history.forgotten(), 3u);
    ASSERT_NE(history.undo(), nullptr);
    EXPECT_EQ(history.sets().size(), 3u);
    EXPECT_EQ(history.sets().front().VALa, 2.0);
}

TEST(History, keepsOneStepHoweverLarge) {
    History<int> history(100, 10);
    Step step;
    step.kind = StepKind::Opening;
    step.drawn.assign(50, set(1, 1));
    EXPECT_TRUE(history.push(std::move(step), 7).empty());
    EXPECT_EQ(history.size(), 1u);
    ASSERT_NE(history.undo(), nullptr);
    EXPECT_TRUE(history.sets().empty());
}

TEST(History, aStepTakingAnotherOnesPlaceIsToldApart) {
    History<int> history;
    history.push(Step{}, 1);
    const std::uint64_t first = history.entry(0).id;
    history.undo();
    history.push(Step{}, 2);
    EXPECT_NE(history.entry(0).id, first);
}

TEST(History, noDrawingBelongsToNoStep) {
    History<int> history;
    EXPECT_EQ(history.lastDrawing(), nullptr);
    history.push(Step{}, 1);
    ASSERT_NE(history.lastDrawing(), nullptr);
    *history.lastDrawing() = 5;
    history.undo();
    EXPECT_EQ(history.lastDrawing(), nullptr);
    ASSERT_NE(history.redo(), nullptr);
    EXPECT_EQ(history.entry(0).drawing, 5);
}

} // namespace
