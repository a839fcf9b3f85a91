/*
 * Keeps an undo history for a plot by grouping drawn records into steps. The plot calls added and
 * cleared, which fill the pending step while depth_ is above zero and otherwise push a step or
 * attach the record to the last one. undo and redo first move history_, then bring the colour
 * counter, segment values, canvas pixels, figure records and menu entries into line with it.
 * Records of steps that history_ drops go into base_, the bottom layer of every rebuild that has
 * no clearing step. checkpoints_ must be pruned after history_ changes and before redrawFrom reads
 * them.
 */
#include "document/plot_history.h"

#include "document/opening_progress.h"
#include "engine/canvas_widget.h"
#include "engine/grid.h"
#include "figure/figure_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace document {

namespace {

// The shapes of records drawn onto the canvas again.
class CanvasSink : public figure::ShapeSink {
public:
    // Draws on the engine canvas itself, not through the RecordingCanvas that this class listens
    // to, so a replay goes round the recorder and the figure has to be rebuilt separately.
    explicit CanvasSink(engine::CanvasWidget& canvas) : canvas_(canvas) {}
    void dot(const engine::DotShape& dot, const QRect& client) override {
        canvas_.drawDot(dot, client);
    }
    void line(const engine::LineShape& line, const QRect& client) override {
        canvas_.drawLine(line, client);
    }

private:
    engine::CanvasWidget& canvas_;
};

// The device pixels the records may have touched.
class BoundsSink : public figure::ShapeSink {
public:
    void dot(const engine::DotShape& dot, const QRect& client) override {
        bounds |= dot.box & client;
    }
    void line(const engine::LineShape& line, const QRect& client) override {
        // One pixel more than the pen on each side leaves room for rounding, and gives a flat
        // line, whose rectangle has no height, some area. A line from (10.2, 5) to (2.5, 8) with
        // pen 1 is normalized, aligned outwards to x 2..10 and y 5..7, then widened by 2 to x
        // 0..12 and y 3..9, before the cut to client.
        const int pen = line.pen + 1;
        bounds |= QRectF(QPointF(line.ax, line.ay), QPointF(line.bx, line.by))
                      .normalized()
                      .toAlignedRect()
                      .adjusted(-pen, -pen, pen, pen) &
                  client;
    }

    QRect bounds;
};

void replayInto(const std::vector<figure::FigureRecord>& records, figure::ShapeSink& sink) {
    for (const figure::FigureRecord& record : records) {
        figure::replay(record, sink);
    }
}

// The word that updateActions puts after the verb, as in "Annulla tracciamento".
QString noun(StepKind kind) {
    switch (kind) {
    case StepKind::Drawing:
        return QStringLiteral("tracciamento");
    case StepKind::Clearing:
        return QStringLiteral("cancellazione");
    case StepKind::Opening:
        return QStringLiteral("apertura");
    }
    return {};
}

} // namespace

PlotHistory::PlotHistory(QWidget& window, figure::RecordingCanvas& plot,
                         curves::PaletteIndex& Miocolor, figure::FigureMenu& menu)
    : window_(window), plot_(plot), Miocolor_(Miocolor) {
    // The standard redo keys differ by platform, so the two fixed ones are added only where the
    // platform's list lacks them, which keeps each key in the list once.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redoKeys.contains(keys)) {
            redoKeys << keys;
        }
    }
    menu.addSeparator();
    undo_ = menu.addEntry(QStringLiteral("Annulla"), QKeySequence::Undo);
    redo_ = menu.addEntry(QStringLiteral("Ripeti"), redoKeys);
    connect(undo_, &QAction::triggered, this, &PlotHistory::undo);
    connect(redo_, &QAction::triggered, this, &PlotHistory::redo);
    // Needs undo_ and redo_ to be set already. With an empty history it leaves both entries
    // disabled.
    updateActions();
    plot_.setListener(this);
    // A text box keeps the undo and redo keys for its own typing, as it keeps Ctrl+C.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        // The search runs once, here, so the window's text boxes have to exist before this object
        // is built.
        box->installEventFilter(this);
    }
}

PlotHistory::~PlotHistory() {
    // Detaches from the plot, which would otherwise go on calling a destroyed listener.
    plot_.setListener(nullptr);
}

// The step lasts as long as the returned Scope, whose destructor calls endStep. The caller has to
// keep it in a named variable, or the step ends before anything is drawn.
PlotHistory::Scope PlotHistory::step(StepKind kind) {
    beginStep(kind);
    return Scope(*this);
}

void PlotHistory::beginStep(StepKind kind) {
    // Only the outermost scope opens a step. An inner one just raises the depth, so its kind is
    // ignored and its drawing joins the outer step.
    if (depth_++ > 0) {
        return;
    }
    pending_ = Step{};
    pending_.kind = kind;
    // Taken before any drawing, since this is the value undo puts back into Miocolor_.
    pending_.counterBefore = Miocolor_;
    // The sets on the plot have to be copied now, before the step's clearing removes them.
    if (pending_.clears()) {
        pending_.before = history_.sets();
    }
    if (kind == StepKind::Opening && readSegments_) {
        pending_.segmentsBefore = readSegments_();
    }
    pendingDrawing_ = StepDrawing{};
}

void PlotHistory::endStep() {
    if (--depth_ > 0) {
        return;
    }
    pending_.counterAfter = Miocolor_;
    // segmentsBefore is filled only for an opening with a reader set, so testing it also ensures
    // that readSegments_ can be called.
    if (pending_.segmentsBefore) {
        pending_.segmentsAfter = readSegments_();
    }
    // A step that cleared the plot had its kind changed by cleared(), so it does not come this way
    // even when it drew no curve set.
    if (pending_.kind == StepKind::Drawing && pending_.drawn.empty()) {
        addOutsideSteps(pendingDrawing_.records);
    } else {
        // Marks everything recorded so far as the step's own. Records that addOutsideSteps appends
        // later lie past this count, which is how undo tells them apart. It must be set before the
        // drawing is moved into the history.
        pendingDrawing_.own = pendingDrawing_.records.size();
        forget(history_.push(std::move(pending_), std::move(pendingDrawing_)));
        pruneCheckpoints();
        keepCheckpoint();
    }
    pending_ = Step{};
    pendingDrawing_ = StepDrawing{};
    updateActions();
}

void PlotHistory::added(const figure::FigureRecord& record) {
    // Inside a step the record only waits in the pending drawing. Nothing reaches history_ until
    // the outermost endStep.
    if (depth_ > 0) {
        pendingDrawing_.records.push_back(record);
        if (record.kind == figure::FigureRecord::Kind::CurveSet) {
            pending_.drawn.push_back(record.set);
        }
        return;
    }
    if (record.kind == figure::FigureRecord::Kind::CurveSet) {
        // A set run outside any step is a step of its own.
        Step step;
        step.drawn.push_back(record.set);
        // No beginStep noted Miocolor_ for this set, so both counter values come from the set
        // itself.
        step.counterBefore = record.set.counterBefore();
        step.counterAfter = record.set.counterAfter();
        StepDrawing drawing;
        drawing.records.push_back(record);
        drawing.own = 1;
        forget(history_.push(std::move(step), std::move(drawing)));
        pruneCheckpoints();
        keepCheckpoint();
        updateActions();
        return;
    }
    addOutsideSteps({record});
}

void PlotHistory::cleared() {
    if (depth_ > 0) {
        // What the step drew before is gone with the rest.
        if (!pending_.clears()) {
            pending_.kind = StepKind::Clearing;
            pending_.before = history_.sets();
        }
        pending_.drawn.clear();
        pendingDrawing_ = StepDrawing{};
        pendingDrawing_.clears = true;
        return;
    }
    Step step;
    step.kind = StepKind::Clearing;
    step.before = history_.sets();
    // Clearing on its own does not move the colour counter, so undo and redo of this step both
    // write the same value.
    step.counterBefore = Miocolor_;
    step.counterAfter = Miocolor_;
    StepDrawing drawing;
    drawing.clears = true;
    forget(history_.push(std::move(step), std::move(drawing)));
    pruneCheckpoints();
    updateActions();
}

// Attaches records to the last done step without raising its `own` count, or to base_ when no step
// is done. undo also calls it, to pass such records down to the step before.
void PlotHistory::addOutsideSteps(const std::vector<figure::FigureRecord>& records) {
    if (records.empty()) {
        return;
    }
    if (StepDrawing* last = history_.lastDrawing()) {
        last->records.insert(last->records.end(), records.begin(), records.end());
        // The cached bounds covered the shorter record list, so boundsOf has to work them out
        // again.
        last->bounds.reset();
        // A checkpoint of the last step's state no longer shows it whole.
        pruneCheckpoints();
        return;
    }
    // Under every step kept: no checkpoint shows it.
    checkpoints_.clear();
    for (const figure::FigureRecord& record : records) {
        base_.add(record);
    }
}

// Folds dropped steps into base_. The drawings must come oldest first, because a clearing step
// empties base_ of what came before it and then adds its own records.
void PlotHistory::forget(const std::vector<StepDrawing>& drawings) {
    for (const StepDrawing& drawing : drawings) {
        if (drawing.clears) {
            base_.clear();
        }
        for (const figure::FigureRecord& record : drawing.records) {
            base_.add(record);
        }
    }
    if (!drawings.empty()) {
        // Forgetting steps raises history_.forgotten(), and isValid rejects checkpoints at or
        // below that position.
        pruneCheckpoints();
    }
}

// Searches from the newest record back, passing over those that are not curve sets. The pointer
// leads into the figure's own list, so do not keep it across an undo or redo, which replaces the
// figure.
const figure::FigureRecord* PlotHistory::lastSetRecord() const {
    const std::list<figure::FigureRecord>& records = plot_.figure().records();
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (record->kind == figure::FigureRecord::Kind::CurveSet) {
            return &*record;
        }
    }
    return nullptr;
}

void PlotHistory::undo() {
    if (depth_ > 0 || history_.nextUndo() == nullptr) {
        return;
    }
    // Noted before history_ moves, because redrawFrom needs the old count to find the steps just
    // undone.
    const std::size_t shown = history_.done();
    const History<StepDrawing>::Entry* entry = history_.undo();
    Miocolor_ = entry->step.counterBefore;
    if (entry->step.segmentsBefore && writeSegments_) {
        writeSegments_(*entry->step.segmentsBefore);
    }
    // What was drawn after the step by no step stays, now after the step before.
    StepDrawing& drawing = history_.entry(history_.done()).drawing;
    // After history_.undo(), done() is the index of the step just undone: going from 5 done to 4,
    // that is entry 4. With `own` 3 and 5 records, the last two are copied out, cut off here and
    // handed to the step before, so a later redo does not draw them again.
    if (drawing.records.size() > drawing.own) {
        const std::vector<figure::FigureRecord> after(drawing.records.begin() +
                                                          static_cast<std::ptrdiff_t>(drawing.own),
                                                      drawing.records.end());
        drawing.records.resize(drawing.own);
        drawing.bounds.reset();
        addOutsideSteps(after);
    }
    // redrawFrom uses the checkpoints without checking them, so those past the new position must
    // go first.
    pruneCheckpoints();
    redrawFrom(shown);
    rebuildFigure();
    updateActions();
    emit changed();
}

// Draws only the redone step on top of what the canvas shows. The steps before it are not
// replayed, unlike in undo.
void PlotHistory::redo() {
    if (depth_ > 0 || history_.nextRedo() == nullptr) {
        return;
    }
    const History<StepDrawing>::Entry* entry = history_.redo();
    Miocolor_ = entry->step.counterAfter;
    if (entry->step.segmentsAfter && writeSegments_) {
        writeSegments_(*entry->step.segmentsAfter);
    }
    engine::CanvasWidget& canvas = plot_.canvas();
    if (entry->drawing.clears) {
        canvas.clear();
    }
    CanvasSink sink(canvas);
    const std::vector<figure::FigureRecord>& records = entry->drawing.records;
    // Any other kind of step passes a count of zero, so only an opening reports its real number of
    // sets.
    OpeningProgress progress(
        window_, entry->step.kind == StepKind::Opening ? entry->step.drawn.size() : std::size_t{0});
    std::size_t sets = 0;
    for (const figure::FigureRecord& record : records) {
        figure::replay(record, sink);
        // goOn gets the running count of sets drawn, and a false answer stops the redo. history_
        // already counts the step as done, so undo() can take it back, and it emits changed()
        // itself.
        if (record.kind == figure::FigureRecord::Kind::CurveSet && !progress.goOn(++sets)) {
            // Stopped: as if it had been done whole and then undone.
            rebuildFigure();
            updateActions();
            undo();
            return;
        }
    }
    rebuildFigure();
    keepCheckpoint();
    updateActions();
    emit changed();
}

void PlotHistory::abandonLastStep() {
    if (depth_ > 0 || history_.nextUndo() == nullptr) {
        return;
    }
    undo();
    // undo() leaves the step ready to be redone. Dropping it here is what makes it forgotten, and
    // the menu entries then need another update.
    history_.dropRedo();
    pruneCheckpoints();
    updateActions();
}

bool PlotHistory::isValid(const Checkpoint& checkpoint) const {
    // Positions count forgotten steps, while history_ indexes only those it holds. With 10
    // forgotten, position 16 is the state after entry 5. Position 10 or lower has no entry left to
    // compare with, and the subtraction below would wrap.
    if (checkpoint.position <= history_.forgotten() || checkpoint.position > position()) {
        return false;
    }
    const History<StepDrawing>::Entry& last =
        history_.entry(static_cast<std::size_t>(checkpoint.position - history_.forgotten() - 1));
    // The id tells whether another step now stands in that place, and the record count whether
    // drawing was added to the step or taken from it since the image was made.
    return last.id == checkpoint.stepId && last.drawing.records.size() == checkpoint.records;
}

void PlotHistory::keepCheckpoint() {
    const std::uint64_t now = position();
    // Testing done() is not redundant: with 16 steps forgotten and none done the position is 16, a
    // multiple of 8, yet there is no last entry to read.
    if (history_.done() == 0 || now % kCheckpointEvery != 0) {
        return;
    }
    for (const Checkpoint& checkpoint : checkpoints_) {
        if (checkpoint.position == now) {
            return;
        }
    }
    const History<StepDrawing>::Entry& last = history_.entry(history_.done() - 1);
    checkpoints_.push_back(Checkpoint{now, last.id, last.drawing.records.size(), snapshot()});
    pruneCheckpoints();
    capCheckpoints();
}

void PlotHistory::pruneCheckpoints() {
    std::erase_if(checkpoints_, [this](const Checkpoint& c) { return !isValid(c); });
    // Newest first, an order that take(), capCheckpoints and checkpointPositions all rely on.
    std::sort(checkpoints_.begin(), checkpoints_.end(),
              [](const Checkpoint& a, const Checkpoint& b) { return a.position > b.position; });
    // The two newest serve the next undos; one every 64 and one every 512 steps serve a long run
    // of them, and new ones are made on the way down.
    std::vector<bool> keep(checkpoints_.size(), false);
    int kept = 0;
    // Marks the newest checkpoint not yet chosen whose position is a multiple of `every`, or none.
    // For positions 80, 72, 64, 56 and 48, the two calls with 8 choose 80 and 72, the call with 64
    // chooses 64, and the call with 512 finds nothing. The loop after them fills the last of the
    // four places with 56, and 48 is dropped.
    const auto take = [&](std::uint64_t every) {
        for (std::size_t i = 0; i < checkpoints_.size() && kept < kCheckpoints; ++i) {
            if (!keep[i] && checkpoints_[i].position % every == 0) {
                keep[i] = true;
                ++kept;
                return;
            }
        }
    };
    take(kCheckpointEvery);
    take(kCheckpointEvery);
    take(kCheckpointEvery * 8);
    take(kCheckpointEvery * 64);
    for (std::size_t i = 0; i < checkpoints_.size() && kept < kCheckpoints; ++i) {
        if (!keep[i]) {
            keep[i] = true;
            ++kept;
        }
    }
    std::vector<Checkpoint> chosen;
    for (std::size_t i = 0; i < checkpoints_.size(); ++i) {
        if (keep[i]) {
            chosen.push_back(std::move(checkpoints_[i]));
        }
    }
    checkpoints_ = std::move(chosen);
}

void PlotHistory::capCheckpoints() {
    // Newest first; an older one goes when the squares it adds pass the bound.
    std::unordered_set<qint64> held;
    qsizetype bytes = 0;
    std::vector<Checkpoint> chosen;
    for (std::size_t i = 0; i < checkpoints_.size(); ++i) {
        qsizetype more = 0;
        for (const engine::CanvasWidget::Piece& piece : checkpoints_[i].pieces) {
            // Copies of a QImage that share pixels have the same cacheKey, so a square already
            // held by a newer checkpoint costs nothing here.
            if (!held.contains(piece.image.cacheKey())) {
                more += piece.image.sizeInBytes();
            }
        }
        // Passing over one checkpoint does not end the loop. If the newest adds 20 MiB and the
        // next 15, that one goes, as 35 is over 32, but an older one adding 12 still fits exactly.
        if (bytes + more <= kCheckpointBytes) {
            bytes += more;
            for (const engine::CanvasWidget::Piece& piece : checkpoints_[i].pieces) {
                held.insert(piece.image.cacheKey());
            }
            chosen.push_back(std::move(checkpoints_[i]));
        }
    }
    checkpoints_ = std::move(chosen);
}

std::vector<std::uint64_t> PlotHistory::checkpointPositions() const {
    std::vector<std::uint64_t> positions;
    for (const Checkpoint& checkpoint : checkpoints_) {
        positions.push_back(checkpoint.position);
    }
    return positions;
}

qsizetype PlotHistory::checkpointBytes() const {
    std::unordered_set<qint64> held;
    qsizetype bytes = 0;
    for (const Checkpoint& checkpoint : checkpoints_) {
        for (const engine::CanvasWidget::Piece& piece : checkpoint.pieces) {
            // insert reports whether the key was new, so a square shared by several checkpoints is
            // counted the first time only.
            if (held.insert(piece.image.cacheKey()).second) {
                bytes += piece.image.sizeInBytes();
            }
        }
    }
    return bytes;
}

// Brings mirror_ up to date and returns a copy of it. Unchanged squares keep their QImage, whose
// pixels Qt shares between copies, so successive checkpoints pay only for the squares that differ.
std::vector<engine::CanvasWidget::Piece> PlotHistory::snapshot() {
    engine::CanvasWidget& canvas = plot_.canvas();
    std::vector<unsigned char> changed = canvas.takeChangedSquares();
    const QImage& image = canvas.image();
    const engine::Grid squares =
        engine::Grid::covering(image.width(), image.height(), engine::CanvasWidget::kChangeSquare);
    // After a change of size the old squares no longer match the grid. Emptying them makes their
    // images null, which forces a full copy below.
    if (mirrorSize_ != image.size() || mirror_.size() != squares.cells()) {
        mirror_.assign(squares.cells(), engine::CanvasWidget::Piece{});
        mirrorSize_ = image.size();
    }
    const int side = engine::CanvasWidget::kChangeSquare;
    for (std::size_t i = 0; i < mirror_.size(); ++i) {
        if ((i < changed.size() && changed[i] != 0) || mirror_[i].image.isNull()) {
            // Squares are numbered row by row: with 5 columns, square 13 is row 2, column 3. The
            // intersection with the image cuts the squares at the right and bottom edges to what
            // exists.
            const auto row = static_cast<int>(i / static_cast<std::size_t>(squares.columns));
            const auto column = static_cast<int>(i % static_cast<std::size_t>(squares.columns));
            const QRect square = QRect(column * side, row * side, side, side) & image.rect();
            mirror_[i] = {square.topLeft(), image.copy(square)};
        }
    }
    return mirror_;
}

// An estimate: vectors count by capacity, not by size, and each set or record by its sizeof. The
// loop covers all entries of history_, not just the steps done.
std::size_t PlotHistory::recordBytes() const {
    std::size_t bytes = sets().capacity() * sizeof(curves::CurveSet);
    for (std::size_t i = 0; i < history_.size(); ++i) {
        const History<StepDrawing>::Entry& entry = history_.entry(i);
        bytes +=
            sizeof(entry) + entry.drawing.records.capacity() * sizeof(figure::FigureRecord) +
            (entry.step.before.capacity() + entry.step.drawn.capacity()) * sizeof(curves::CurveSet);
    }
    // A figure's record sits in a list node and an index entry of about four pointers each.
    bytes += base_.size() * (sizeof(figure::FigureRecord) + 8 * sizeof(void*));
    return bytes;
}

const QRect& PlotHistory::boundsOf(const StepDrawing& drawing) {
    // Worked out on first use and then kept in the drawing. Code that changes `records` afterwards
    // must reset `bounds`, as addOutsideSteps and undo do.
    if (!drawing.bounds) {
        BoundsSink sink;
        replayInto(drawing.records, sink);
        drawing.bounds = sink.bounds;
    }
    return *drawing.bounds;
}

void PlotHistory::redrawFrom(std::size_t shown) {
    const std::size_t done = history_.done();
    const std::uint64_t forgotten = history_.forgotten();
    engine::CanvasWidget& canvas = plot_.canvas();
    // The last step done that cleared the plot, and the newest checkpoint after it.
    std::optional<std::size_t> clearing;
    // Counts down with an unsigned index: the test comes before the decrement takes effect in the
    // body, so the last pass has i at 0 and the loop does not run when nothing is done.
    for (std::size_t i = done; i-- > 0;) {
        if (history_.entry(i).drawing.clears) {
            clearing = i;
            break;
        }
    }
    const Checkpoint* start = nullptr;
    for (const Checkpoint& checkpoint : checkpoints_) {
        const auto at = static_cast<std::size_t>(checkpoint.position - forgotten);
        // `at` is how many of the held steps the image includes. With the clearing step at index
        // 4, a checkpoint at 5 includes it and may serve, while one at 4 shows the plot before it
        // was cleared. `start` points into checkpoints_, so it must not be used once the loop
        // below adds to that vector.
        if ((!clearing || at > *clearing) &&
            (start == nullptr || checkpoint.position > start->position)) {
            start = &checkpoint;
        }
    }
    std::size_t from = 0;
    if (start != nullptr) {
        // The canvas is right but where the undone steps drew: there it is the checkpoint's
        // pixels and what the steps since drew over them, which are drawn again in order.
        from = static_cast<std::size_t>(start->position - forgotten);
        QRect changed;
        for (std::size_t i = done; i < shown; ++i) {
            changed |= boundsOf(history_.entry(i).drawing);
        }
        canvas.restoreArea(start->pieces, changed);
    } else {
        canvas.clear();
        if (clearing) {
            // Starts at the clearing step itself, not after it, because its records were drawn
            // once the plot was empty. base_ is left out, as that step wiped it.
            from = *clearing;
        } else {
            CanvasSink sink(canvas);
            base_.replay(sink);
        }
    }
    CanvasSink sink(canvas);
    for (std::size_t i = from; i < done; ++i) {
        replayInto(history_.entry(i).drawing.records, sink);
        // Checkpoints again on the way down, where the next undos will want them.
        const std::uint64_t at = forgotten + i + 1;
        // Limits new images to the last two multiples of 8. With 20 steps done, 8 and 16 pass;
        // with 24, 8 + 16 is not above 24, so only 16 and 24 do.
        if (at % kCheckpointEvery == 0 && at + 2 * kCheckpointEvery > forgotten + done) {
            const History<StepDrawing>::Entry& entry = history_.entry(i);
            checkpoints_.push_back(
                Checkpoint{at, entry.id, entry.drawing.records.size(), snapshot()});
        }
    }
    pruneCheckpoints();
    capCheckpoints();
}

// Builds the figure wholly from records, with the same starting point as a redraw without a
// checkpoint: the last clearing step done, or base_ and then the first step when there is none.
void PlotHistory::rebuildFigure() {
    const std::size_t done = history_.done();
    std::optional<std::size_t> clearing;
    for (std::size_t i = done; i-- > 0;) {
        if (history_.entry(i).drawing.clears) {
            clearing = i;
            break;
        }
    }
    figure::Figure rebuilt;
    if (!clearing) {
        for (const figure::FigureRecord& record : base_.records()) {
            rebuilt.add(record);
        }
    }
    const std::size_t from = clearing.value_or(0);
    for (std::size_t i = from; i < done; ++i) {
        for (const figure::FigureRecord& record : history_.entry(i).drawing.records) {
            rebuilt.add(record);
        }
    }
    plot_.restoreFigure(std::move(rebuilt));
}

// Emits stepsChanged() on each call. One user action can cause several, as when abandonLastStep
// calls undo() and then this, so connected slots must bear repeats.
void PlotHistory::updateActions() {
    const Step* undoable = history_.nextUndo();
    const Step* redoable = history_.nextRedo();
    undo_->setText(undoable != nullptr ? QStringLiteral("Annulla ") + noun(undoable->kind)
                                       : QStringLiteral("Annulla"));
    redo_->setText(redoable != nullptr ? QStringLiteral("Ripeti ") + noun(redoable->kind)
                                       : QStringLiteral("Ripeti"));
    undo_->setToolTip(undo_->text());
    redo_->setToolTip(redo_->text());
    undo_->setEnabled(undoable != nullptr);
    redo_->setEnabled(redoable != nullptr);
    emit stepsChanged();
}

bool PlotHistory::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr) {
        return false;
    }
    // The cast relies on the type test above: both event types that pass it are delivered as
    // QKeyEvent.
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const bool undoKey = undo_->shortcuts().contains(pressed);
    const bool redoKey = redo_->shortcuts().contains(pressed);
    if (!undoKey && !redoKey) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The box takes the key, so the window's shortcut does not fire.
        event->accept();
        return true;
    }
    if (undoKey) {
        box->undo();
    } else {
        box->redo();
    }
    // Stops the event here, so the box does not handle the key a second time. This holds even when
    // the box has nothing to undo, and the plot's history stays untouched.
    return true;
}

} // namespace document
