/*
 * Turns what the recording canvas reports into undoable steps, and brings the model, the canvas
 * and the figure to the state of a kept step. Drawing arrives through added() and cleared(),
 * gathers in pending_ while a step is open and reaches push() through endStep(); a curve set or a
 * clearing outside a step goes to push() directly. On undo and redo the command changes the model
 * first, then the stack's indexChanged leads to showFrom(), which repaints. Indexes count kept
 * steps from the oldest; positions add the forgotten ones, so they stay the same when steps are
 * forgotten.
 */
#include "document/plot_document.h"

#include "document/opening_progress.h"
#include "engine/canvas_widget.h"

#include <QUndoCommand>

namespace document {

namespace {

// The shapes of records drawn onto the canvas again.
class CanvasSink : public figure::ShapeSink {
public:
    explicit CanvasSink(engine::CanvasWidget& canvas) : canvas_(canvas) {}
    // Goes to the widget itself, not to the recording canvas, so that a replay is not reported
    // back to added() as new drawing.
    void dot(const engine::DotShape& dot, const QRect& client) override {
        canvas_.drawDot(dot, client);
    }
    void line(const engine::LineShape& line, const QRect& client) override {
        canvas_.drawLine(line, client);
    }

private:
    engine::CanvasWidget& canvas_;
};

void replayInto(const std::vector<figure::FigureRecord>& records, figure::ShapeSink& sink) {
    for (const figure::FigureRecord& record : records) {
        figure::replay(record, sink);
    }
}

QString noun(StepKind kind) {
    switch (kind) {
    case StepKind::Drawing:
        return QStringLiteral("tracciamento");
    case StepKind::Clearing:
        return QStringLiteral("cancellazione");
    case StepKind::Opening:
        return QStringLiteral("apertura");
    }
    // Reached by a value outside the enum alone; the command then has an empty text.
    return {};
}

} // namespace

// One step on the undo stack. It changes the model (the sets, the counter, the segment values,
// the axes marks); the document redraws the canvas and the figure once the stack has moved.
class StepCommand : public QUndoCommand {
public:
    StepCommand(PlotDocument& document, Step taken, StepDrawing drew, std::uint64_t number)
        : QUndoCommand(noun(taken.kind)), step(std::move(taken)), drawing(std::move(drew)),
          id(number), document_(document) {}

    // The stack calls this before it announces the new index, so the model is already back when
    // showFrom() repaints. Segment values are present for openings alone, and then just when a
    // reader was set.
    void undo() override {
        undoOn(document_.sets_, step);
        document_.Miocolor_ = step.counterBefore;
        document_.axes_ = step.axesBefore;
        if (step.segmentsBefore && document_.writeSegments_) {
            document_.writeSegments_(*step.segmentsBefore);
        }
    }
    void redo() override {
        // QUndoStack::push calls redo() on the command it takes in; applying the step there would
        // add its sets a second time.
        if (document_.pushing_) {
            // Pushed once drawn: the model already holds it.
            return;
        }
        redoOn(document_.sets_, step);
        document_.Miocolor_ = step.counterAfter;
        document_.axes_ = step.axesAfter;
        if (step.segmentsAfter && document_.writeSegments_) {
            document_.writeSegments_(*step.segmentsAfter);
        }
    }

    Step step;
    StepDrawing drawing;
    // Never reused: tells a step apart from one that later took its place.
    std::uint64_t id;

private:
    PlotDocument& document_;
};

PlotDocument::PlotDocument(figure::RecordingCanvas& plot, curves::PaletteIndex& Miocolor,
                           std::size_t stepLimit, std::size_t setLimit)
    : plot_(plot), Miocolor_(Miocolor), stepLimit_(stepLimit), setLimit_(setLimit),
      cache_(plot.canvas()) {
    // Qt takes an undo limit only while the stack is empty, so this comes before the first push.
    stack_.setUndoLimit(static_cast<int>(stepLimit_));
    recentTimer_.setSingleShot(true);
    recentTimer_.setInterval(0);
    connect(&recentTimer_, &QTimer::timeout, this, &PlotDocument::keepRecentImage);
    connect(&stack_, &QUndoStack::cleanChanged, this, &PlotDocument::cleanChanged);
    // Runs after each move of the stack. During a push the canvas already shows the new step, so
    // only shown_ follows.
    connect(&stack_, &QUndoStack::indexChanged, this, [this](int index) {
        if (!pushing_) {
            showFrom(shown_);
        }
        shown_ = static_cast<std::size_t>(index);
        // A stopped redo is undone here rather than inside showFrom(), because shown_ must first
        // hold the index after the redo: the undo's own indexChanged starts from it. The flag
        // falls before the call, which comes back into this lambda.
        if (undoRedone_) {
            undoRedone_ = false;
            stack_.undo();
        }
    });
    plot_.setListener(this);
}

PlotDocument::~PlotDocument() {
    plot_.setListener(nullptr);
    // The commands go with the stack, telling nothing.
    pushing_ = true;
    // stack_ is declared before the cache and the timer, so it is destroyed after them: a signal
    // it sent while emptying itself would reach members already gone.
    disconnect(&stack_, nullptr, this, nullptr);
}

// `index` counts kept steps from the oldest and must be below size(). With two husks at the
// bottom, index 0 is the stack's command 2.
StepCommand* PlotDocument::command(std::size_t index) const {
    // The stack holds only the document's own commands, which the document changes.
    return static_cast<StepCommand*>(
        const_cast<QUndoCommand*>(stack_.command(static_cast<int>(index + husks_))));
}

std::size_t PlotDocument::size() const {
    return static_cast<std::size_t>(stack_.count()) - husks_;
}

// The stack index does not fall below husks_, since undo() refuses at zero and undoStack() hands
// the stack out const.
std::size_t PlotDocument::done() const {
    return static_cast<std::size_t>(stack_.index()) - husks_;
}

const Step* PlotDocument::nextUndo() const {
    return done() > 0 ? &command(done() - 1)->step : nullptr;
}

const Step* PlotDocument::nextRedo() const {
    return done() < size() ? &command(done())->step : nullptr;
}

// The step ends when the returned Scope does, so the caller must hold it for as long as it draws.
PlotDocument::Scope PlotDocument::step(StepKind kind) {
    beginStep(kind);
    return Scope(*this);
}

void PlotDocument::beginStep(StepKind kind) {
    // An inner step joins the outer one and its kind is ignored; a clearing inside still counts,
    // through cleared().
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    // Must come while depth_ is still zero, as keepRecentImage() refuses inside a step, and before
    // the step draws over what the image is to show.
    keepRecentImage();
    ++depth_;
    pending_ = Step{};
    pending_.kind = kind;
    pending_.counterBefore = Miocolor_;
    pending_.axesBefore = axes_;
    if (pending_.clears()) {
        // sets_ is left alone until push(), so this is the plot's whole content before the step.
        pending_.before = sets_;
        // The plot as it stands, for the clearing's undo.
        if (done() > 0) {
            const StepCommand* last = command(done() - 1);
            cache_.keep({position(), last->id, last->drawing.records.size()});
        }
    }
    if (kind == StepKind::Opening && readSegments_) {
        pending_.segmentsBefore = readSegments_();
    }
    pendingDrawing_ = StepDrawing{};
}

void PlotDocument::endStep() {
    if (--depth_ > 0) {
        return;
    }
    // Looked at by the outermost step alone: abandoning within an inner one gives up everything
    // since the outer began. sets_ and the stack were not touched, so the steps still to redo and
    // the clean state remain.
    if (abandoned_) {
        abandoned_ = false;
        Miocolor_ = pending_.counterBefore;
        axes_ = pending_.axesBefore;
        if (pending_.segmentsBefore && writeSegments_) {
            writeSegments_(*pending_.segmentsBefore);
        }
        pending_ = Step{};
        pendingDrawing_ = StepDrawing{};
        // The bounds of what the given-up step drew are thrown away with it, so the whole canvas
        // is repaired, not a part of it.
        redrawFrom(done(), true);
        rebuildFigure();
        wantRecentImage();
        emit stepsChanged();
        emit changed();
        return;
    }
    pending_.counterAfter = Miocolor_;
    if (pending_.segmentsBefore) {
        pending_.segmentsAfter = readSegments_();
    }
    // No command is made, so the steps still to redo survive. A clearing that drew nothing does
    // not come here: it is a step.
    if (pending_.kind == StepKind::Drawing && pending_.drawn.empty()) {
        pending_.axesAfter = axes_;
        addOutsideSteps(pendingDrawing_.records);
        pruneCache();
        emit stepsChanged();
    } else {
        // Everything drawn so far belongs to the step; records that addOutsideSteps() appends
        // later fall beyond `own` and outlive its undo.
        pendingDrawing_.own = pendingDrawing_.records.size();
        pending_.axesAfter = axes_;
        push(std::move(pending_), std::move(pendingDrawing_));
    }
    pending_ = Step{};
    pendingDrawing_ = StepDrawing{};
}

// Expects the step already on the canvas and in the figure, but not yet in sets_ or weight_.
void PlotDocument::push(Step step, StepDrawing drawing) {
    // The stack deletes the undone commands when it takes a new one, so their weight goes while
    // they can still be read.
    for (std::size_t i = done(); i < size(); ++i) {
        weight_ -= command(i)->step.weight();
    }
    // The stack lets its oldest command go beyond its limit: a forgotten one.
    if (static_cast<std::size_t>(stack_.index()) + 1 > stepLimit_ && husks_ == 0 && done() > 0) {
        forgetOldest();
    }
    // The model takes the step's sets in as it ends.
    redoOn(sets_, step);
    weight_ += step.weight();
    // The count to expect once the undone commands are gone; what is lacking after the push was
    // dropped from the bottom. With a limit of 3 and three steps done, the oldest becomes a husk,
    // 4 are expected, 3 are found, and husks_ returns to 0.
    const int before = stack_.index() + 1;
    pushing_ = true;
    stack_.push(new StepCommand(*this, std::move(step), std::move(drawing), ++lastId_));
    pushing_ = false;
    husks_ -= static_cast<std::size_t>(before - stack_.count());
    shown_ = static_cast<std::size_t>(stack_.index());
    // The newest step is kept even when it alone outweighs the limit, so the last action can be
    // undone.
    while (size() > 1 && weight_ > setLimit_) {
        forgetOldest();
    }
    pruneCache();
    keepImage();
    wantRecentImage();
    emit stepsChanged();
}

// Acts on a done step: its drawing stays on the plot, now in base_. The command cannot be taken
// out of the stack's bottom, so it is emptied and counted as a husk. As done() falls by one and
// forgotten_ rises by one, position() is unchanged: 3 forgotten and 10 done become 4 and 9, still
// 13.
void PlotDocument::forgetOldest() {
    StepCommand* oldest = command(0);
    if (oldest->drawing.clears) {
        base_.clear();
    }
    for (const figure::FigureRecord& record : oldest->drawing.records) {
        base_.add(record);
    }
    // Before the step is emptied, as its weight is counted from its sets.
    weight_ -= oldest->step.weight();
    oldest->step = Step{};
    oldest->drawing = StepDrawing{};
    ++husks_;
    ++forgotten_;
}

std::size_t PlotDocument::setsNow() const {
    if (depth_ == 0) {
        return sets_.size();
    }
    // With 5 sets in the model and 2 drawn by the open step this gives 7, or 2 if the step clears.
    return (pending_.clears() ? 0 : sets_.size()) + pending_.drawn.size();
}

void PlotDocument::drewAxes() {
    axes_.drewAxes(setsNow());
}

void PlotDocument::added(const figure::FigureRecord& record) {
    if (depth_ > 0) {
        pendingDrawing_.records.push_back(record);
        if (record.kind == figure::FigureRecord::Kind::CurveSet) {
            pending_.drawn.push_back(record.set);
        }
        return;
    }
    if (record.kind == figure::FigureRecord::Kind::CurveSet) {
        // A set run outside any step is a step of its own, already drawn over the plot.
        recentWanted_ = false;
        Step step;
        step.drawn.push_back(record.set);
        step.counterBefore = record.set.counterBefore();
        step.counterAfter = record.set.counterAfter();
        step.axesBefore = axes_;
        step.axesAfter = axes_;
        StepDrawing drawing;
        drawing.records.push_back(record);
        drawing.own = 1;
        push(std::move(step), std::move(drawing));
        return;
    }
    addOutsideSteps({record});
    pruneCache();
}

void PlotDocument::cleared() {
    if (depth_ > 0) {
        // What the step drew before is gone with the rest.
        if (!pending_.clears()) {
            pending_.kind = StepKind::Clearing;
            pending_.before = sets_;
        }
        pending_.drawn.clear();
        pendingDrawing_ = StepDrawing{};
        pendingDrawing_.clears = true;
        axes_.cleared();
        return;
    }
    recentWanted_ = false;
    Step step;
    step.kind = StepKind::Clearing;
    step.before = sets_;
    step.counterBefore = Miocolor_;
    step.counterAfter = Miocolor_;
    step.axesBefore = axes_;
    axes_.cleared();
    step.axesAfter = axes_;
    StepDrawing drawing;
    drawing.clears = true;
    push(std::move(step), std::move(drawing));
}

// Callers prune the cache afterwards: the longer record list no longer matches the key of the last
// step's image.
void PlotDocument::addOutsideSteps(const std::vector<figure::FigureRecord>& records) {
    if (records.empty()) {
        return;
    }
    if (done() > 0) {
        StepDrawing& last = command(done() - 1)->drawing;
        last.records.insert(last.records.end(), records.begin(), records.end());
        last.bounds.reset();
        // An image of the last step's state no longer shows it whole: the cache drops it.
        return;
    }
    // Under every step kept: no image shows it.
    cache_.clear();
    for (const figure::FigureRecord& record : records) {
        base_.add(record);
    }
}

void PlotDocument::undo() {
    if (depth_ > 0 || done() == 0) {
        return;
    }
    stack_.undo();
}

void PlotDocument::redo() {
    if (depth_ > 0 || done() == size()) {
        return;
    }
    stack_.redo();
}

// `shownIndex` is a stack index, husks included. The model has already moved; this brings the
// canvas and the figure after it.
void PlotDocument::showFrom(std::size_t shownIndex) {
    const std::size_t shown = shownIndex - husks_;
    const std::size_t done = this->done();
    // The canvas is between states until the end (an opening's progress turns the event loop).
    recentWanted_ = false;
    if (done < shown) {
        // What was drawn after each undone step by no step stays, now after the step before.
        for (std::size_t i = shown; i-- > done;) {
            StepDrawing& drawing = command(i)->drawing;
            if (drawing.records.size() > drawing.own) {
                const std::vector<figure::FigureRecord> after(
                    drawing.records.begin() + static_cast<std::ptrdiff_t>(drawing.own),
                    drawing.records.end());
                drawing.records.resize(drawing.own);
                drawing.bounds.reset();
                if (i > 0) {
                    StepDrawing& previous = command(i - 1)->drawing;
                    previous.records.insert(previous.records.end(), after.begin(), after.end());
                    previous.bounds.reset();
                } else {
                    addOutsideSteps(after);
                }
            }
        }
        pruneCache();
        redrawFrom(shown);
    } else if (!drawOn(shown)) {
        // Stopped: as if it had been done whole and then undone.
        rebuildFigure();
        undoRedone_ = true;
        return;
    } else {
        pruneCache();
        keepImage();
    }
    wantRecentImage();
    updateFigure(shown);
    emit stepsChanged();
    emit changed();
}

// Draws on top of the canvas as it stands, which must show the first `shown` steps. On false it is
// left half drawn, for the undo to repair.
bool PlotDocument::drawOn(std::size_t shown) {
    engine::CanvasWidget& canvas = plot_.canvas();
    CanvasSink sink(canvas);
    for (std::size_t i = shown; i < done(); ++i) {
        const StepCommand* entry = command(i);
        if (entry->drawing.clears) {
            canvas.clear();
        }
        const bool opening = entry->step.kind == StepKind::Opening && progressWindow_ != nullptr;
        if (!opening) {
            replayInto(entry->drawing.records, sink);
            continue;
        }
        OpeningProgress progress(*progressWindow_, entry->step.drawn.size());
        std::size_t sets = 0;
        for (const figure::FigureRecord& record : entry->drawing.records) {
            figure::replay(record, sink);
            // Progress counts curve sets, not records, to match the total given to the dialog;
            // axes and other records do not move it.
            if (record.kind == figure::FigureRecord::Kind::CurveSet && !progress.goOn(++sets)) {
                return false;
            }
        }
    }
    return true;
}

// With 3 steps forgotten and the last done clearing at index 4, this gives 7: the position at
// which that clearing has not yet been done.
std::uint64_t PlotDocument::beforeLastClearing() const {
    for (std::size_t i = done(); i-- > 0;) {
        if (command(i)->drawing.clears) {
            return forgotten_ + i;
        }
    }
    return 0;
}

void PlotDocument::pruneCache() {
    cache_.prune(
        [this](const CanvasCache::Key& key) {
            // Position p is the state after the kept step at index p - forgotten_ - 1. With 10
            // forgotten and 5 kept, positions 11 to 15 have a step to compare, and 12 is index 1.
            // The record count tells whether something was drawn after the image was taken.
            if (key.position <= forgotten_ || key.position > forgotten_ + size()) {
                return false;
            }
            const StepCommand* last =
                command(static_cast<std::size_t>(key.position - forgotten_ - 1));
            return last->id == key.stepId && last->drawing.records.size() == key.records;
        },
        [this] { return beforeLastClearing(); });
}

void PlotDocument::wantRecentImage() {
    recentWanted_ = true;
    if (!recentTimer_.isActive()) {
        recentTimer_.start();
    }
}

void PlotDocument::keepRecentImage() {
    // The timer may fire while a step is open, if the event loop turns there; the canvas then
    // holds part of a step.
    if (!recentWanted_ || depth_ > 0) {
        return;
    }
    recentWanted_ = false;
    if (done() == 0) {
        return;
    }
    const StepCommand* last = command(done() - 1);
    cache_.keep({position(), last->id, last->drawing.records.size()});
    pruneCache();
}

// Besides the recent image, one at each multiple of kEvery, so that a long undo has a start
// nearby.
void PlotDocument::keepImage() {
    const std::uint64_t now = position();
    if (done() == 0 || now % CanvasCache::kEvery != 0) {
        return;
    }
    const StepCommand* last = command(done() - 1);
    cache_.keep({now, last->id, last->drawing.records.size()});
    pruneCache();
}

// An estimate by capacity, not size, with the steps still to redo included. The cached images and
// the axes marks' own storage are left out.
std::size_t PlotDocument::recordBytes() const {
    std::size_t bytes = sets_.capacity() * sizeof(curves::CurveSet);
    for (std::size_t i = 0; i < size(); ++i) {
        const StepCommand* entry = command(i);
        bytes += sizeof(*entry) + entry->drawing.records.capacity() * sizeof(figure::FigureRecord) +
                 (entry->step.before.capacity() + entry->step.drawn.capacity()) *
                     sizeof(curves::CurveSet);
    }
    // A figure's record sits in a list node and an index entry of about four pointers each.
    bytes += base_.size() * (sizeof(figure::FigureRecord) + 8 * sizeof(void*));
    return bytes;
}

// Computed on first need and kept, so whatever changes `records` must reset `bounds`.
const QRect& PlotDocument::boundsOf(const StepDrawing& drawing) {
    if (!drawing.bounds) {
        drawing.bounds = figure::recordBounds(drawing.records);
    }
    return *drawing.bounds;
}

// `shown` is how many steps the canvas shows now. With `whole` the canvas is trusted nowhere,
// whatever the steps' bounds say.
void PlotDocument::redrawFrom(std::size_t shown, bool whole) {
    const std::size_t done = this->done();
    engine::CanvasWidget& canvas = plot_.canvas();
    // The last step done that cleared the plot, and the newest image after it.
    std::optional<std::size_t> clearing;
    for (std::size_t i = done; i-- > 0;) {
        if (command(i)->drawing.clears) {
            clearing = i;
            break;
        }
    }
    const CanvasCache::Image* start =
        cache_.nearest(forgotten_ + clearing.value_or(0), forgotten_ + done);
    std::size_t from = 0;
    if (start != nullptr) {
        // The canvas is right but where the undone steps drew (all of it when one cleared):
        // there it is the image's pixels and what the steps since drew over them, which are
        // drawn again in order.
        from = static_cast<std::size_t>(start->key.position - forgotten_);
        QRect changed = whole ? canvas.image().rect() : QRect();
        for (std::size_t i = done; i < shown; ++i) {
            const StepDrawing& drawing = command(i)->drawing;
            changed |= drawing.clears ? canvas.image().rect() : boundsOf(drawing);
        }
        cache_.restore(*start, changed);
        if (from == done) {
            cache_.shows(*start);
        }
    } else {
        // Without an image the start is a blank canvas: the last clearing's own records come
        // first, or base_ when no kept step done has cleared the plot.
        canvas.clear();
        if (clearing) {
            from = *clearing;
        } else {
            CanvasSink sink(canvas);
            base_.replay(sink);
        }
    }
    CanvasSink sink(canvas);
    // No clear is needed in this loop: the last done clearing lies behind, or is the step at
    // `from`, for which the canvas was just cleared.
    for (std::size_t i = from; i < done; ++i) {
        const StepCommand* entry = command(i);
        replayInto(entry->drawing.records, sink);
        // Images again on the way down, where the next undos will want them.
        const std::uint64_t at = forgotten_ + i + 1;
        if (at % CanvasCache::kEvery == 0 && at + 2 * CanvasCache::kEvery > forgotten_ + done) {
            cache_.keep({at, entry->id, entry->drawing.records.size()});
        }
    }
    pruneCache();
}

void PlotDocument::updateFigure(std::size_t shown) {
    // An undo of steps whose records are the figure's last, each new to it, takes them off.
    for (std::size_t i = shown; i-- > done();) {
        const StepDrawing& drawing = command(i)->drawing;
        // A clearing cannot be taken off: what it removed is no longer in the figure, so
        // everything is gathered again from the records.
        if (drawing.clears || !plot_.unnote(drawing.records)) {
            rebuildFigure();
            return;
        }
    }
    // A redo adds theirs, as drawing them did.
    for (std::size_t i = shown; i < done(); ++i) {
        const StepDrawing& drawing = command(i)->drawing;
        if (drawing.clears) {
            plot_.restoreFigure(figure::Figure{});
        }
        plot_.renote(drawing.records);
    }
}

void PlotDocument::rebuildFigure() {
    const std::size_t done = this->done();
    std::optional<std::size_t> clearing;
    for (std::size_t i = done; i-- > 0;) {
        if (command(i)->drawing.clears) {
            clearing = i;
            break;
        }
    }
    figure::Figure rebuilt;
    // base_ lies under the kept steps, so a clearing among those done hides it.
    if (!clearing) {
        for (const figure::FigureRecord& record : base_.records()) {
            rebuilt.add(record);
        }
    }
    for (std::size_t i = clearing.value_or(0); i < done; ++i) {
        for (const figure::FigureRecord& record : command(i)->drawing.records) {
            rebuilt.add(record);
        }
    }
    plot_.restoreFigure(std::move(rebuilt));
}

} // namespace document
