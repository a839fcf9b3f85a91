#pragma once

#include "document/canvas_cache.h"
#include "document/figure_records.h"
#include "document/history.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUndoStack>

class QWidget;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace document {

// What a step drew onto the plot: the figure's records in drawing order, after clearing the
// plot when it began by that. The first `own` records are the step's; the rest were drawn after
// it by no step (the axes of an activation), and stay on the plot when the step is undone.
struct StepDrawing {
    bool clears = false;
    std::vector<figure::FigureRecord> records;
    std::size_t own = 0;
    // The device pixels the records may touch, once asked for.
    mutable std::optional<QRect> bounds;
};

class StepCommand;

// The plot's one model: the curve sets since the plot was last cleared (each with its own segment
// values), the axes marks, the colour counter, the records the figure is made of, the file the
// construction belongs to, and the undo stack, one command a step (a set drawn, a clearing, an
// opening). The stack's clean state says whether there is work not saved.
//
// A step is everything drawn while a Scope lives (an inner one joins the outer):
//
//     const document::PlotDocument::Scope step = document.step(document::StepKind::Opening);
//     plot.clear();
//     ... // each set run through the recording canvas's CALCOLA
//
// A drawing step that drew no curve set is no step, nor is drawing outside a step (the axes of
// an activation): it stays on the plot when the steps before it are undone. Undo redraws the
// canvas from the nearest image its cache holds and the records of the steps since; the figure
// loses the step's records too, and the colour counter takes the value it had before the step.
class PlotDocument : public QObject, private figure::FigureListener {
    Q_OBJECT

public:
    // Follows the recording canvas from here to its own end, so it must go before the canvas.
    // The colour counter and the segment values are the window flow's: read and written where
    // their owner keeps them.
    PlotDocument(figure::RecordingCanvas& plot, curves::PaletteIndex& Miocolor,
                 std::size_t stepLimit = kStepLimit, std::size_t setLimit = kSetLimit);
    ~PlotDocument() override;

    class Scope {
    public:
        explicit Scope(PlotDocument& document) : document_(&document) {}
        ~Scope() {
            if (document_ != nullptr) {
                document_->endStep();
            }
        }
        Scope(Scope&& other) noexcept : document_(other.document_) { other.document_ = nullptr; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;

    private:
        PlotDocument* document_;
    };
    [[nodiscard]] Scope step(StepKind kind);

    // Where the segment values are read when an opening starts and ends, and written back when
    // it is undone or done again.
    void setSegmentValues(std::function<SegmentValues()> read,
                          std::function<void(const SegmentValues&)> write) {
        readSegments_ = std::move(read);
        writeSegments_ = std::move(write);
    }

    // The curve sets on the plot since it was last cleared, oldest first, as a file holds them.
    const std::vector<curves::CurveSet>& sets() const { return sets_; }
    // Where the activations drew the axes again over those sets.
    const std::vector<std::size_t>& axesMarks() const { return axes_.marks(); }
    // An activation drew the axes over the sets drawn so far.
    void drewAxes();
    // Whether one more curve set may be drawn, the step being drawn counted: the plot holds no
    // more than a file keeps, so that its work can always be saved.
    bool hasRoomForSet() const { return setsNow() < kMaxSets; }
    // The records of the plot as the figure, the exports and the player read them.
    const figure::Figure& figure() const { return plot_.figure(); }
    // The record of the most recent curve set on the plot; null when none.
    const figure::FigureRecord* lastSetRecord() const { return plot_.figure().lastCurveSet(); }

    // The file the construction was last saved to or opened from (empty when none), and whether
    // the plot holds curve sets that are neither in it nor none.
    const QString& file() const { return file_; }
    void setFile(const QString& path) { file_ = path; }
    void markSaved() { stack_.setClean(); }
    bool isClean() const { return stack_.isClean(); }
    bool hasUnsavedSets() const { return !sets_.empty() && !stack_.isClean(); }

    const QUndoStack& undoStack() const { return stack_; }
    // Steps kept that can be undone, of which done() are done; steps forgotten so far.
    std::size_t size() const;
    std::size_t done() const;
    std::uint64_t forgotten() const { return forgotten_; }
    // What undo and redo would do; null when nothing.
    const Step* nextUndo() const;
    const Step* nextRedo() const;
    void undo();
    // Redoing an opening of OpeningProgress::kLongOpening sets or more shows its progress, over
    // the window set here, and can be stopped there: the plot then stays as the undo left it,
    // the step still to redo.
    void redo();
    void setProgressWindow(QWidget* window) { progressWindow_ = window; }
    // Within a step: the step being drawn is none, and the plot, the counter and the axes marks
    // go back to what they were before it (an opening stopped halfway).
    void abandonStep() { abandoned_ = true; }

    // A step already drawn, taken into the model as it stands (the recording canvas's steps come
    // this way).
    void push(Step step, StepDrawing drawing);

    // The image of the plot as the last step left it, for that step's undo: taken when the event
    // loop is next idle or before the next step draws, whichever comes first (or now, by this),
    // and not at all when something drew over the plot first.
    void keepRecentImage();
    // The canvas images kept, newest first: the steps done before each (forgotten ones counted).
    std::vector<std::uint64_t> checkpointPositions() const { return cache_.positions(); }
    qsizetype checkpointBytes() const { return cache_.bytes(); }
    // Bytes held by the steps' records and curve sets and by the records no undo reaches.
    std::size_t recordBytes() const;

signals:
    // After an undo or a redo changed the plot.
    void changed();
    // After any step was taken, undone or redone: what undo and redo would do may differ.
    void stepsChanged();
    void cleanChanged(bool clean);

private:
    friend class StepCommand;

    void added(const figure::FigureRecord& record) override;
    void cleared() override;
    void beginStep(StepKind kind);
    void endStep();
    // Drawing that belongs to no step: after the last done step, or with what no undo reaches
    // when none is done.
    void addOutsideSteps(const std::vector<figure::FigureRecord>& records);
    // The sets on the plot, with those of the step being drawn.
    std::size_t setsNow() const;
    // Folds the oldest kept step into what no undo reaches.
    void forgetOldest();

    StepCommand* command(std::size_t index) const;
    std::uint64_t position() const { return forgotten_ + done(); }
    // The position before the last done clearing, whose image serves its undo.
    std::uint64_t beforeLastClearing() const;
    void pruneCache();
    void keepImage();
    void wantRecentImage();
    // The figure as the steps now done leave it, from the one that showed the first `shown`.
    void updateFigure(std::size_t shown);
    static const QRect& boundsOf(const StepDrawing& drawing);
    // The canvas and the figure, which show the first `shown` steps, for the steps now done.
    void showFrom(std::size_t shown);
    void redrawFrom(std::size_t shown, bool whole = false);
    // Draws the steps from `shown` to those now done; false when stopped halfway.
    bool drawOn(std::size_t shown);
    void rebuildFigure();

    figure::RecordingCanvas& plot_;
    curves::PaletteIndex& Miocolor_;
    std::size_t stepLimit_;
    std::size_t setLimit_;
    QUndoStack stack_;
    // The commands at the stack's bottom whose steps were forgotten: no undo reaches them.
    std::size_t husks_ = 0;
    std::uint64_t forgotten_ = 0;
    std::uint64_t lastId_ = 0;
    std::size_t weight_ = 0;
    // The stack index the canvas and the figure show.
    std::size_t shown_ = 0;
    bool pushing_ = false;
    bool abandoned_ = false;
    // A redo stopped halfway: undone again once the stack has moved.
    bool undoRedone_ = false;
    QWidget* progressWindow_ = nullptr;
    std::vector<curves::CurveSet> sets_;
    AxesMarks axes_;
    // What the forgotten steps left on the plot since it was last cleared.
    figure::Figure base_;
    // The step being drawn.
    int depth_ = 0;
    Step pending_;
    StepDrawing pendingDrawing_;
    CanvasCache cache_;
    bool recentWanted_ = false;
    QTimer recentTimer_;
    QString file_;
    std::function<SegmentValues()> readSegments_;
    std::function<void(const SegmentValues&)> writeSegments_;
};

} // namespace document
