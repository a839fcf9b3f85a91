// The plot's undo history without a window: which sets are on the plot after each sequence of
// drawing, clearing, opening, undo and redo, the colour counter each undo and redo restores, the
// bounds, and the clean state that tells unsaved work.

#include "document/figure_records.h"
#include "document/plot_document.h"
#include "engine/canvas_widget.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

using document::PlotDocument;
using document::Step;
using document::StepDrawing;
using document::StepKind;

// A set told apart by its first segment value; its colour as the colour counter gave it.
curves::CurveSet set(double tag, curves::PaletteIndex colour) {
    curves::CurveSet s;
    s.VALa = tag;
    s.colour = colour;
    return s;
}

// The window's side of the document, in miniature: a colour counter that folds 14 to 1 as the
// construction does, steps pushed as drawn (with no records: the canvas stays blank).
struct Plot {
    explicit Plot(std::size_t stepLimit = document::kStepLimit,
                  std::size_t setLimit = document::kSetLimit)
        : history(recording, Miocolor, stepLimit, setLimit) {}

    engine::CanvasWidget canvas{nullptr};
    figure::RecordingCanvas recording{canvas};
    curves::PaletteIndex Miocolor = 0;
    PlotDocument history;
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
        history.push(std::move(step), StepDrawing{});
    }
    // "Cancella gli ultimi dati": cleared, then one set drawn afresh.
    void clearAndDraw() {
        Step step;
        step.kind = StepKind::Clearing;
        step.before = history.sets();
        step.counterBefore = Miocolor;
        step.drawn.push_back(nextSet());
        step.counterAfter = Miocolor;
        history.push(std::move(step), StepDrawing{});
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
        history.push(std::move(step), StepDrawing{});
    }
    bool undo() {
        const std::size_t done = history.done();
        history.undo();
        return history.done() != done;
    }
    bool redo() {
        const std::size_t done = history.done();
        history.redo();
        return history.done() != done;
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

// Axes drawn again with no set since change no pixel and are kept once: the marks never
// outnumber the sets. Each call is the count of sets the axes were drawn over; -1 clears.
struct AxesCase {
    const char* name;
    std::vector<int> calls;
    std::vector<std::size_t> marks;
};

class AxesMarksCase : public ::testing::TestWithParam<AxesCase> {};

TEST_P(AxesMarksCase, keepsEachPlaceOnce) {
    document::AxesMarks axes;
    for (const int call : GetParam().calls) {
        if (call < 0) {
            axes.cleared();
        } else {
            axes.drewAxes(static_cast<std::size_t>(call));
        }
    }
    EXPECT_EQ(axes.marks(), GetParam().marks);
}

INSTANTIATE_TEST_SUITE_P(
    History, AxesMarksCase,
    ::testing::Values(AxesCase{"firstSetUpImplied", {0}, {}},
                      AxesCase{"againOverNoSet", {0, 0, 0}, {}},
                      AxesCase{"overEachNewSet", {0, 1, 3}, {1, 3}},
                      AxesCase{"againOverTheSameSets", {0, 2, 2, 2, 5, 5}, {2, 5}},
                      AxesCase{"afterAClearing", {0, 2, -1, 0, 0, 1}, {1}},
                      AxesCase{"firstAfterSetsDrawn", {3, 3, 4}, {4}}),
    [](const ::testing::TestParamInfo<AxesCase>& row) { return std::string(row.param.name); });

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
    for (int i = 0; i < 1005; ++i) {
        plot.draw();
    }
    EXPECT_EQ(plot.history.size(), document::kStepLimit);
    EXPECT_EQ(plot.history.forgotten(), 5u);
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

// Each opening holds the sets it drew and the ones it replaced.
void openThree(Plot& plot, double tag) {
    Step step;
    step.kind = StepKind::Opening;
    step.before = plot.history.sets();
    step.drawn.assign(3, set(tag, 1));
    plot.history.push(std::move(step), StepDrawing{});
}

TEST(History, forgetsOldStepsBeyondTheSetsItMayHold) {
    Plot plot(100, 10);
    for (int i = 0; i < 4; ++i) {
        openThree(plot, i);
    }
    // Weights 3, 6, 6, 6: the first two fit (9), each later one leaves room for itself alone.
    EXPECT_EQ(plot.history.size(), 1u);
    EXPECT_EQ(plot.history.forgotten(), 3u);
    ASSERT_TRUE(plot.undo());
    EXPECT_EQ(plot.history.sets().size(), 3u);
    EXPECT_EQ(plot.history.sets().front().VALa, 2.0);
    EXPECT_FALSE(plot.undo());
}

TEST(History, keepsOneStepHoweverLarge) {
    Plot plot(100, 10);
    Step step;
    step.kind = StepKind::Opening;
    step.drawn.assign(50, set(1, 1));
    plot.history.push(std::move(step), StepDrawing{});
    EXPECT_EQ(plot.history.size(), 1u);
    ASSERT_TRUE(plot.undo());
    EXPECT_TRUE(plot.history.sets().empty());
}

// Unsaved work is what the stack's clean state says: back at the saved step nothing is lost,
// past it or beside it there is; an empty plot loses nothing.
TEST(History, theCleanStateTellsUnsavedSets) {
    Plot plot;
    EXPECT_FALSE(plot.history.hasUnsavedSets());
    plot.draw();
    plot.draw();
    EXPECT_TRUE(plot.history.hasUnsavedSets());
    plot.history.markSaved();
    EXPECT_FALSE(plot.history.hasUnsavedSets());
    plot.draw();
    EXPECT_TRUE(plot.history.hasUnsavedSets());
    plot.undo();
    EXPECT_FALSE(plot.history.hasUnsavedSets());
    plot.undo();
    EXPECT_TRUE(plot.history.hasUnsavedSets());
    plot.undo();
    EXPECT_FALSE(plot.history.hasUnsavedSets()); // nothing on the plot
    plot.redo();
    plot.redo();
    EXPECT_FALSE(plot.history.hasUnsavedSets());
    // A step beside the saved one: the saved state is out of reach.
    plot.undo();
    plot.draw();
    EXPECT_TRUE(plot.history.hasUnsavedSets());
    plot.undo();
    EXPECT_TRUE(plot.history.hasUnsavedSets());
}

TEST(History, theSavedStateForgottenIsNeverCleanAgain) {
    Plot plot(4, document::kSetLimit);
    plot.draw();
    plot.history.markSaved();
    for (int i = 0; i < 4; ++i) {
        plot.draw();
    }
    // Four steps after the saved one: undoing them all comes back to it.
    while (plot.undo()) {
    }
    EXPECT_FALSE(plot.history.hasUnsavedSets());
    while (plot.redo()) {
    }
    // One more: the plot as saved is out of reach.
    plot.draw();
    while (plot.undo()) {
    }
    EXPECT_EQ(plot.history.sets().size(), 2u);
    EXPECT_TRUE(plot.history.hasUnsavedSets());
}

// A dot of its own colour, as a step's drawing: tells in the figure which steps' drawing it holds.
StepDrawing dotDrawing(curves::PaletteIndex colour, bool clears = false) {
    StepDrawing drawing;
    drawing.clears = clears;
    figure::FigureRecord dot;
    dot.kind = figure::FigureRecord::Kind::Dot;
    dot.x1 = static_cast<float>(colour);
    dot.colour = colour;
    drawing.records.push_back(dot);
    drawing.own = 1;
    return drawing;
}

// A clearing forgotten beyond the thousand steps, everything since undone: what it cleared does
// not come back into the figure the exports are made from.
TEST(History, aForgottenClearingBringsNothingBack) {
    Plot plot;
    const auto draw = [&plot](curves::PaletteIndex colour) {
        Step step;
        step.drawn.push_back(plot.nextSet());
        plot.history.push(std::move(step), dotDrawing(colour));
    };
    draw(1);
    Step clearing;
    clearing.kind = StepKind::Clearing;
    clearing.before = plot.history.sets();
    plot.history.push(std::move(clearing), dotDrawing(2, true));
    for (std::size_t i = 0; i < document::kStepLimit + 1; ++i) {
        draw(3);
    }
    ASSERT_EQ(plot.history.forgotten(), 3u);
    while (plot.undo()) {
    }
    std::vector<curves::PaletteIndex> colours;
    for (const figure::FigureRecord& record : plot.recording.figure().records()) {
        colours.push_back(record.colour);
    }
    // The clearing's own dot and the one after it (the same dot drawn again is kept once).
    EXPECT_EQ(colours, (std::vector<curves::PaletteIndex>{2, 3}));
    EXPECT_EQ(plot.history.sets().size(), 1u);
}

// A figure's last adds taken back, some of them dots drawn again (which had replaced their
// earlier copy): the figure is the one the adds before them make, records in the same order, and
// a dot added afterwards is found again by its index.
struct TakenBack {
    std::string adds; // a dot a letter, in drawing order
    std::size_t last; // how many adds are taken back
};

std::ostream& operator<<(std::ostream& out, const TakenBack& c) {
    return out << c.adds << " less " << c.last;
}

figure::FigureRecord letterDot(char letter) {
    figure::FigureRecord dot;
    dot.kind = figure::FigureRecord::Kind::Dot;
    dot.x1 = static_cast<float>(letter);
    dot.colour = 1;
    return dot;
}

std::string letters(const figure::Figure& figure) {
    std::string out;
    for (const figure::FigureRecord& record : figure.records()) {
        out.push_back(static_cast<char>(record.x1));
    }
    return out;
}

class FigureTakenBack : public testing::TestWithParam<TakenBack> {};

TEST_P(FigureTakenBack, leavesTheFigureOfTheAddsBefore) {
    const TakenBack& c = GetParam();
    figure::Figure figure;
    figure::Figure before;
    std::vector<figure::FigureRecord> takenBack;
    for (std::size_t i = 0; i < c.adds.size(); ++i) {
        figure.add(letterDot(c.adds[i]));
        if (i < c.adds.size() - c.last) {
            before.add(letterDot(c.adds[i]));
        } else {
            takenBack.push_back(letterDot(c.adds[i]));
        }
    }
    ASSERT_TRUE(figure.removeLast(takenBack));
    EXPECT_EQ(letters(figure), letters(before));
    EXPECT_EQ(figure.size(), before.size());
    // The index still tells each record: drawn again, it moves rather than doubles.
    for (const char letter : std::string("abcd")) {
        figure.add(letterDot(letter));
        before.add(letterDot(letter));
        EXPECT_EQ(letters(figure), letters(before)) << "after " << letter;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FigureTakenBack,
                         testing::Values(TakenBack{"abc", 1}, TakenBack{"abc", 3},
                                         TakenBack{"abca", 1}, TakenBack{"abcb", 1},
                                         TakenBack{"aa", 1}, TakenBack{"aa", 2},
                                         TakenBack{"abab", 2}, TakenBack{"abcab", 3},
                                         TakenBack{"abcacba", 4}, TakenBack{"ababab", 6}));

// Records other than the last adds are not taken back, and the figure stays as it was.
TEST(FigureTakenBack, refusesOtherRecords) {
    figure::Figure figure;
    for (const char letter : std::string("abca")) {
        figure.add(letterDot(letter));
    }
    EXPECT_FALSE(figure.removeLast({letterDot('c')}));
    EXPECT_FALSE(figure.removeLast({letterDot('a'), letterDot('c')}));
    EXPECT_FALSE(figure.removeLast(std::vector<figure::FigureRecord>(5, letterDot('a'))));
    EXPECT_EQ(letters(figure), "bca");
    figure.clear();
    figure.add(letterDot('a'));
    EXPECT_FALSE(figure.removeLast({letterDot('a'), letterDot('a')}));
    EXPECT_EQ(letters(figure), "a");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
