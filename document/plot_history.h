#pragma once

#include "document/history.h"
#include "engine/canvas_widget.h"
#include "figure/figure.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QWidget;

namespace figure {
class FigureMenu;
} // namespace figure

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

// Undo and redo on the plot: "Annulla" (the standard Undo keys) takes back the last step and
// "Ripeti" (the standard Redo keys and Ctrl+Y) does it again, on the figure's menu and as the
// window's shortcuts, which a focused text box keeps for its own text.
//
// A step is everything drawn while a Scope lives (an inner one joins the outer):
//
//     const document::PlotHistory::Scope step = history.step(document::StepKind::Opening);
//     plot.clear();
//     ... // each set run through the recording canvas's CALCOLA
//
// A drawing step that drew no curve set is no step, nor is drawing outside a step (the axes of
// an activation): it stays on the plot when the steps before it are undone.
// Undo redraws the plot from the records of the steps before, starting from the nearest of a
// few images of the canvas kept every kCheckpointEvery steps; the figure loses the step's
// records too. The colour counter takes the value it had before the step.
class PlotHistory : public QObject, private figure::FigureListener {
    Q_OBJECT

public:
    // Images kept of the canvas: at most this many, and at most this many bytes in all (the
    // squares they share counted once).
    static constexpr int kCheckpoints = 4;
    static constexpr qsizetype kCheckpointBytes = qsizetype{32} * 1024 * 1024;
    static constexpr std::uint64_t kCheckpointEvery = 8;

    // Follows the recording canvas from here to its own end, so it must go before the canvas;
    // the entries are the window's, on the figure's menu.
    PlotHistory(QWidget& window, figure::RecordingCanvas& plot, curves::PaletteIndex& Miocolor,
                figure::FigureMenu& menu);
    ~PlotHistory() override;

    class Scope {
    public:
        explicit Scope(PlotHistory& history) : history_(&history) {}
        ~Scope() {
            if (history_ != nullptr) {
                history_->endStep();
            }
        }
        Scope(Scope&& other) noexcept : history_(other.history_) { other.history_ = nullptr; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;

    private:
        PlotHistory* history_;
    };
    [[nodiscard]] Scope step(StepKind kind);

    // The curve sets on the plot since it was last cleared, oldest first.
    const std::vector<curves::CurveSet>& sets() const { return history_.sets(); }
    const History<StepDrawing>& history() const { return history_; }
    // The record of the most recent curve set on the plot; null when none.
    const figure::FigureRecord* lastSetRecord() const;

    // Where the segment values are read when an opening starts and ends, and written back when
    // it is undone or done again.
    void setSegmentValues(std::function<SegmentValues()> read,
                          std::function<void(const SegmentValues&)> write) {
        readSegments_ = std::move(read);
        writeSegments_ = std::move(write);
    }

    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    void undo();
    // Redoing an opening of OpeningProgress::kLongOpening sets or more shows its progress, and
    // can be stopped there: the plot then stays as it was, the step still to redo.
    void redo();
    // Takes back the step just done and forgets it, as if it had never been: for an opening
    // stopped halfway.
    void abandonLastStep();

    // The canvas images kept, newest first: the steps done before each (counting forgotten ones).
    std::vector<std::uint64_t> checkpointPositions() const;
    // Bytes of the squares the checkpoints hold, each counted once.
    qsizetype checkpointBytes() const;
    // Bytes held by the steps' records and curve sets and by the records no undo reaches.
    std::size_t recordBytes() const;

signals:
    // After an undo or a redo changed the plot.
    void changed();
    // After any step was done, undone or done again.
    void stepsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Checkpoint {
        std::uint64_t position = 0; // steps done before it, forgotten ones included
        std::uint64_t stepId = 0;   // the last of them
        std::size_t records = 0;    // how many records that step had drawn then
        // The canvas image in squares; a square unchanged since the checkpoint before is shared
        // with it.
        std::vector<engine::CanvasWidget::Piece> pieces;
    };

    void added(const figure::FigureRecord& record) override;
    void cleared() override;
    void beginStep(StepKind kind);
    void endStep();
    // Drawing that belongs to no step: after the last done step, or with what no undo reaches
    // when none is done.
    void addOutsideSteps(const std::vector<figure::FigureRecord>& records);
    void forget(const std::vector<StepDrawing>& drawings);
    std::uint64_t position() const { return history_.forgotten() + history_.done(); }
    bool isValid(const Checkpoint& checkpoint) const;
    // The canvas image now, in squares, copying only those changed since the last time.
    std::vector<engine::CanvasWidget::Piece> snapshot();
    void keepCheckpoint();
    // Drops the checkpoints that no longer show a state of the plot, and keeps at most
    // kCheckpoints of the rest; after a new one, capCheckpoints keeps them within
    // kCheckpointBytes.
    void pruneCheckpoints();
    void capCheckpoints();
    static const QRect& boundsOf(const StepDrawing& drawing);
    // Redraws the canvas, which shows the first `shown` steps, for the steps now done.
    void redrawFrom(std::size_t shown);
    // The figure of the steps now done.
    void rebuildFigure();
    void updateActions();

    QWidget& window_;
    figure::RecordingCanvas& plot_;
    curves::PaletteIndex& Miocolor_;
    History<StepDrawing> history_;
    // What the forgotten steps left on the plot since it was last cleared.
    figure::Figure base_;
    // The step being drawn.
    int depth_ = 0;
    Step pending_;
    StepDrawing pendingDrawing_;
    std::vector<Checkpoint> checkpoints_;
    // The canvas image as the last snapshot took it.
    std::vector<engine::CanvasWidget::Piece> mirror_;
    QSize mirrorSize_;
    QAction* undo_;
    QAction* redo_;
    std::function<SegmentValues()> readSegments_;
    std::function<void(const SegmentValues&)> writeSegments_;
};

} // namespace document
