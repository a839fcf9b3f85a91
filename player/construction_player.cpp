#include "player/construction_player.h"

#include "engine/canvas_widget.h"
#include "engine/clip.h"
#include "engine/palette.h"
#include "player/angle_banner.h"
#include "player/control_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QWindow>

#include <cmath>

namespace player {

namespace {

// The set's dots, whose centres the moving points take.
constexpr int kDotPen = 3;
// Room between the bar and the edges of the window and its control panel.
constexpr int kBarMargin = 12;
// The widest the bar gets beside the controls; with less room it shrinks, down to its minimum
// hint.
constexpr int kBarWidth = 640;

// Shift is left out on purpose of the test: Shift with an arrow still counts as a plain
// construction key.
bool hasCommandModifier(const QKeyEvent& key) {
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
           Qt::NoModifier;
}

// [ and ] whatever the modifiers (AltGr gives them on many layouts), Ctrl+Page Up and Down.
bool isSetKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_BracketLeft || key.key() == Qt::Key_BracketRight ||
           (modifiers == Qt::ControlModifier &&
            (key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown));
}

// Space, Escape, the keys that step and those that choose the set: the construction's wherever
// the focus is in the window.
bool isConstructionKey(const QKeyEvent& key) {
    if (isSetKey(key)) {
        return true;
    }
    if (hasCommandModifier(key)) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Pressed alone these are usually the first half of a combination, so they must not close the
// construction before the second key arrives.
bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// The set's drawing step by step, each verb as the canvas turned it into pixels with the mapping it
// was drawn with.
class TrailCanvas : public curves::Canvas {
public:
    // Keeps references to the trails and to the step counter, so both must outlive the canvas;
    // through the counter it sees each new step without being told.
    TrailCanvas(const engine::PixelMapping& mapping, std::vector<StepTrail>& trails,
                const int& step)
        : mapping_(mapping), client_(mapping.client()), trails_(trails), step_(step) {}

    // The scale is fixed by the mapping the set was drawn with, so the replay cannot change it;
    // the getters answer from that same mapping.
    void setScaleWidth(float /*width*/) override {}
    void setScaleHeight(float /*height*/) override {}
    float scaleWidth() const override { return mapping_.scaleWidth; }
    float scaleHeight() const override { return mapping_.scaleHeight; }
    void setPenWidth(int pixels) override { pen_ = engine::clampPen(pixels); }
    // A shape is recorded when the mapping yields one and the step is in range; what is drawn
    // before the first step or past the last slot is dropped.
    void dot(float x, float y, curves::PaletteIndex colour) override {
        if (std::optional<engine::DotShape> shape = engine::dotShape(mapping_, pen_, x, y, colour);
            shape && inSweep()) {
            trails_[static_cast<std::size_t>(step_)].push_back({shape, std::nullopt, client_});
        }
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override {
        if (std::optional<engine::LineShape> shape =
                engine::lineShape(mapping_, pen_, x1, y1, x2, y2, colour);
            shape && inSweep()) {
            trails_[static_cast<std::size_t>(step_)].push_back({std::nullopt, shape, client_});
        }
    }
    // Ignored, so that a clear during the replay does not erase trails already recorded.
    void clear() override {}

private:
    bool inSweep() const { return step_ >= 0 && step_ < static_cast<int>(trails_.size()); }

    engine::PixelMapping mapping_;
    QRect client_;
    std::vector<StepTrail>& trails_;
    const int& step_;
    int pen_ = 1;
};

// The set drawn again with its own values; each step begins with its first read.
class StepCounter : public curves::SetReplay {
public:
    using SetReplay::SetReplay;

    // Counts up before the value is handed back, so whatever is drawn from it already belongs to
    // the new step. Starting from -1, the first read gives step 0.
    double LeggiText1() override {
        ++step;
        return SetReplay::LeggiText1();
    }

    int step = -1;
};

// The trails are sized up front, so a step that draws nothing still has its empty slot and the
// index stays the step number. The replay is declared before the canvas that refers to its
// counter.
std::vector<StepTrail> trailsOf(const curves::CurveSet& set, const engine::PixelMapping& mapping) {
    std::vector<StepTrail> trails(curves::kStepCount);
    StepCounter replay(set);
    TrailCanvas canvas(mapping, trails, replay.step);
    curves::CALCOLA(replay.members, replay, canvas);
    return trails;
}

} // namespace

ConstructionPlayer::ConstructionPlayer(QWidget& window, engine::CanvasWidget& canvas)
    : QObject(&window), window_(window), canvas_(canvas),
      overlay_(new ConstructionOverlay(&window)), bar_(new ControlBar(&window)),
      banner_(new AngleBanner(&window)) {
    // Just above the canvas: the controls stay above both, visible and usable, as they stand over
    // the plot itself; the bar above everything.
    overlay_->stackUnder(&canvas_);
    canvas_.stackUnder(overlay_);
    bar_->hide();
    bar_->raise();
    timer_.setTimerType(Qt::PreciseTimer);
    applyInterval();
    connect(&timer_, &QTimer::timeout, this, &ConstructionPlayer::advance);
    connect(bar_, &ControlBar::playPressed, this, &ConstructionPlayer::pauseOrResume);
    connect(bar_, &ControlBar::stepChosen, this, &ConstructionPlayer::showStep);
    connect(bar_, &ControlBar::speedChosen, this, &ConstructionPlayer::setSpeed);
    connect(bar_, &ControlBar::closePressed, this, &ConstructionPlayer::stop);
    connect(bar_, &ControlBar::previousSetPressed, this, &ConstructionPlayer::previousSet);
    connect(bar_, &ControlBar::nextSetPressed, this, &ConstructionPlayer::nextSet);
    connect(&canvas_, &engine::CanvasWidget::cleared, this, &ConstructionPlayer::forget);
}

// Takes off just the event filter; stop() is not called, so destruction emits no stopped().
ConstructionPlayer::~ConstructionPlayer() {
    if (shown_) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

int ConstructionPlayer::step() const {
    return overlay_->step();
}

void ConstructionPlayer::setStepInterval(int milliseconds) {
    intervalMs_ = milliseconds;
    applyInterval();
}

void ConstructionPlayer::setSpeed(double factor) {
    if (factor > 0.0) {
        speed_ = factor;
        applyInterval();
    }
}

// At 100 ms and a speed of 2 the timer runs every 50 ms. The floor of 1 matters because a zero
// interval would fire on each pass of the event loop. setSpeed() keeps zero, negative and NaN
// factors out of the division.
void ConstructionPlayer::applyInterval() {
    timer_.setInterval(std::max(1, static_cast<int>(std::lround(intervalMs_ / speed_))));
}

// The window has no handle until its native window exists, hence the null test before isExposed().
bool ConstructionPlayer::onScreen() const {
    const QWindow* handle = window_.windowHandle();
    return window_.isVisible() && !window_.isMinimized() && handle != nullptr &&
           handle->isExposed();
}

// Takes the canvas's present mapping, so it fits a set that was drawn with that mapping; otherwise
// the mapping has to be passed in.
void ConstructionPlayer::remember(const curves::CurveSet& set) {
    remember(set, canvas_.mapping());
}

void ConstructionPlayer::remember(const curves::CurveSet& set,
                                  const engine::PixelMapping& drawnAt) {
    stop();
    set_ = set;
    mapping_ = drawnAt;
    // The steps are worked out when first asked for: a set is drawn far more often than played.
    steps_.clear();
    setPlayable(curves::showsMoreThanOrigin(set));
}

void ConstructionPlayer::forget() {
    stop();
    set_.reset();
    steps_.clear();
    setPlayable(false);
}

// Signals changes only, so remembering one playable set after another emits nothing.
void ConstructionPlayer::setPlayable(bool playable) {
    if (playable != playable_) {
        playable_ = playable;
        emit availabilityChanged(playable);
    }
}

bool ConstructionPlayer::play() {
    stop();
    if (!set_ || !playable_ || !onScreen() || mapping_.width <= 0 || mapping_.height <= 0 ||
        mapping_.scaleWidth == 0.0f || mapping_.scaleHeight == 0.0f) {
        return false;
    }
    const auto drawable = [](const engine::PixelMapping& mapping) {
        return mapping.width > 0 && mapping.height > 0 && mapping.scaleWidth != 0.0f &&
               mapping.scaleHeight != 0.0f;
    };
    sets_.clear();
    if (setsOnThePlot_) {
        for (const PlayableSet& entry : setsOnThePlot_()) {
            if (drawable(entry.mapping)) {
                sets_.push_back(entry);
            }
        }
    }
    if (sets_.empty() || !(sets_.back().set == *set_)) {
        sets_.push_back({*set_, mapping_});
    }
    shown_ = true;
    overlay_->setGeometry(canvas_.geometry());
    overlay_->show();
    placeBar();
    bar_->show();
    bar_->raise();
    banner_->show();
    banner_->raise();
    keepLettersClear();
    QWidget* focus = QApplication::focusWidget();
    focusBefore_ = focus != nullptr && focus->window() == &window_ ? focus : nullptr;
    bar_->slider()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::instance()->installEventFilter(this);
    // Whatever is drawn on the canvas now is not the set being shown.
    connect(&canvas_, &engine::CanvasWidget::drawn, this, &ConstructionPlayer::stop,
            Qt::UniqueConnection);
    start(static_cast<int>(sets_.size()) - 1);
    return true;
}

void ConstructionPlayer::start(int index) {
    chosen_ = index;
    const PlayableSet& entry = sets_[static_cast<std::size_t>(index)];
    shownMapping_ = entry.mapping;
    steps_ = curves::playbackSteps(entry.set);
    const std::vector<curves::PaletteIndex> onThePlot =
        coloursOnThePlot_ ? coloursOnThePlot_() : std::vector<curves::PaletteIndex>{};
    colours_ = partColours(onThePlot, entry.set.colours(), engine::windowColour().rgb());
    overlay_->begin(canvas_.image(), trailsOf(entry.set, entry.mapping),
                    {engine::paletteColour(colours_.segments),
                     engine::paletteColour(colours_.chord), engine::paletteColour(colours_.point)});
    bar_->showSet(index + 1, static_cast<int>(sets_.size()));
    show(0);
    timer_.start();
    bar_->showPlaying(true);
}

bool ConstructionPlayer::chooseSet(int index) {
    if (!shown_ || index < 0 || index >= static_cast<int>(sets_.size())) {
        return false;
    }
    timer_.stop();
    start(index);
    return true;
}

void ConstructionPlayer::placeBar() {
    // Off the control panel: right of the window's own controls, at the foot of the plot.
    QRect panel;
    for (QObject* child : window_.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisible() && widget != &canvas_ &&
            widget != overlay_ && widget != bar_ && widget != banner_ &&
            !widget->property("overThePlot").toBool()) {
            panel |= widget->geometry();
        }
    }
    const int height = bar_->sizeHint().height();
    const int least = bar_->minimumSizeHint().width();
    const int left = panel.isNull() ? kBarMargin : panel.right() + 1 + kBarMargin;
    const int room = window_.width() - left - kBarMargin;
    QRect place;
    if (room >= least) {
        const int width = std::min(std::max(kBarWidth, bar_->sizeHint().width()), room);
        place =
            QRect(left + (room - width) / 2, window_.height() - height - kBarMargin, width, height);
    } else {
        // A window too narrow beside its controls: under them, across the window.
        const int top = std::max(panel.isNull() ? 0 : panel.bottom() + 1 + kBarMargin,
                                 window_.height() - height - kBarMargin);
        place = QRect(kBarMargin, top, std::max(least, window_.width() - 2 * kBarMargin), height);
    }
    bar_->setGeometry(place);
    // The angle in large print just above the bar, on the plot.
    const QSize banner = banner_->sizeHint().expandedTo(banner_->minimumSizeHint());
    const int bannerWidth = std::min(banner.width(), window_.width());
    banner_->setGeometry(
        std::clamp(place.center().x() - bannerWidth / 2, 0, window_.width() - bannerWidth),
        std::max(0, place.top() - banner.height() - kBarMargin / 2), bannerWidth, banner.height());
}

void ConstructionPlayer::keepLettersClear() {
    // What stands over the plot hides the letters under it: the bar and the window's controls.
    std::vector<QRect> areas;
    for (QObject* child : window_.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisible() && widget != &canvas_ &&
            widget != overlay_) {
            areas.push_back(widget->geometry().translated(-overlay_->pos()));
        }
    }
    overlay_->setKeepClear(std::move(areas));
}

void ConstructionPlayer::pauseOrResume() {
    if (!shown_) {
        return;
    }
    if (timer_.isActive()) {
        timer_.stop();
        bar_->showPlaying(false);
        return;
    }
    // Resuming at the end plays the construction again from the start.
    if (step() >= kLastStep) {
        show(0);
    }
    timer_.start();
    bar_->showPlaying(true);
}

// A step chosen by hand pauses the playback, so the next tick does not move away from it.
void ConstructionPlayer::showStep(int step) {
    if (!shown_) {
        return;
    }
    timer_.stop();
    bar_->showPlaying(false);
    show(std::clamp(step, 0, kLastStep));
}

void ConstructionPlayer::stop() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    timer_.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    disconnect(&canvas_, &engine::CanvasWidget::drawn, this, &ConstructionPlayer::stop);
    const bool focusInBar = bar_->isAncestorOf(QApplication::focusWidget());
    bar_->hide();
    banner_->hide();
    overlay_->hide();
    overlay_->end();
    if (focusInBar && focusBefore_ != nullptr) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    }
    focusBefore_ = nullptr;
    if (chosen_ != static_cast<int>(sets_.size()) - 1 && set_) {
        // The steps told are the remembered set's again, worked out when asked for.
        steps_.clear();
    }
    sets_.clear();
    chosen_ = -1;
    emit stopped();
}

void ConstructionPlayer::advance() {
    if (!shown_) {
        return;
    }
    if (!onScreen()) {
        stop();
        return;
    }
    if (step() < kLastStep) {
        show(step() + 1);
    }
    // Tested again after the move: reaching the last step stops the timer in the same tick, while
    // the finished construction stays visible.
    if (step() >= kLastStep) {
        timer_.stop();
        bar_->showPlaying(false);
    }
}

const std::vector<curves::PlayedStep>& ConstructionPlayer::steps() const {
    if (steps_.empty() && set_) {
        steps_ = curves::playbackSteps(*set_);
    }
    return steps_;
}

void ConstructionPlayer::show(int step) {
    const curves::PlayedStep& played = steps_[static_cast<std::size_t>(step)];
    overlay_->showStep(step, partsOf(played));
    bar_->showStep(step, played.theta, played.s);
    banner_->showAngle(bar_->angleLabel()->text());
}

QPointF ConstructionPlayer::toPixels(const curves::CanvasPoint& point) const {
    return {shownMapping_.deviceX(static_cast<double>(point.x)) / shownMapping_.dpr,
            shownMapping_.deviceY(static_cast<double>(point.y)) / shownMapping_.dpr};
}

MovingParts ConstructionPlayer::partsOf(const curves::PlayedStep& step) const {
    MovingParts parts;
    const QRectF area = QRectF(overlay_->rect()).adjusted(-8.0, -8.0, 8.0, 8.0);
    const auto line = [&](const curves::CanvasPoint& a,
                          const curves::CanvasPoint& b) -> std::optional<QLineF> {
        const QPointF p = toPixels(a);
        const QPointF q = toPixels(b);
        double x1 = p.x();
        double y1 = p.y();
        double x2 = q.x();
        double y2 = q.y();
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
            !engine::clipSegment(x1, y1, x2, y2, area.left(), area.top(), area.right(),
                                 area.bottom())) {
            return std::nullopt;
        }
        return QLineF(x1, y1, x2, y2);
    };
    // Where the set put its dot: the centre the canvas snapped it to.
    const auto dot = [&](const curves::CanvasPoint& at) -> std::optional<QPointF> {
        const std::optional<engine::DotShape> shape =
            engine::dotShape(shownMapping_, kDotPen, at.x, at.y, curves::kForeground);
        if (!shape) {
            return std::nullopt;
        }
        return QPointF(shape->cx, shape->cy) / shownMapping_.dpr;
    };
    const auto end = [&](const curves::CanvasPoint& at) -> std::optional<QPointF> {
        const QPointF p = toPixels(at);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !area.contains(p)) {
            return std::nullopt;
        }
        return p;
    };
    parts.lines[MovingParts::OA] = line(step.O, step.A);
    parts.lines[MovingParts::AB] = line(step.S, step.B);
    if (step.first2Inside) {
        parts.lines[MovingParts::Chord] = line(step.first1, step.first2);
    }
    if (step.first1Inside) {
        parts.points[MovingParts::P1] = dot(step.first1);
    }
    if (step.first2Inside) {
        parts.points[MovingParts::P2] = dot(step.first2);
    }
    if (step.secondInside) {
        parts.points[MovingParts::P] = dot(step.second);
    }
    parts.ends[MovingParts::O] = end(step.O);
    parts.ends[MovingParts::A] = end(step.A);
    parts.ends[MovingParts::B] = end(step.B);
    if (!(step.S == step.A)) {
        // AB starts elsewhere than at the swung A (the unswung A, or a start point given).
        parts.ends[MovingParts::S] = end(step.S);
    }
    return parts;
}

// The filter sees objects of the whole application. A popup is a window of its own, so its events
// do not count as this window's.
bool ConstructionPlayer::ours(QObject* watched) const {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_;
}

bool ConstructionPlayer::inBar(QObject* watched) const {
    return watched == bar_ ||
           (watched->isWidgetType() && bar_->isAncestorOf(static_cast<QWidget*>(watched)));
}

// The keys of the construction, whatever has the focus in the window: true when taken.
bool ConstructionPlayer::handleKey(QObject* watched, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // The bar's buttons take Enter as a press; Space is the play key.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button != nullptr && inBar(button) && !hasCommandModifier(key)) {
            button->click();
            return true;
        }
        return false;
    }
    if (!isConstructionKey(key)) {
        return false;
    }
    if (isSetKey(key)) {
        if (!key.isAutoRepeat()) {
            const bool back = key.key() == Qt::Key_BracketLeft || key.key() == Qt::Key_PageUp;
            back ? previousSet() : nextSet();
        }
        return true;
    }
    QSlider* slider = bar_->slider();
    const auto stepBy = [&](QAbstractSlider::SliderAction action) {
        // Paused also where the step stays (Left on the first); the slider then reports the new
        // step as its own keys would.
        timer_.stop();
        bar_->showPlaying(false);
        slider->triggerAction(action);
        return true;
    };
    switch (key.key()) {
    case Qt::Key_Space:
        if (!key.isAutoRepeat()) {
            pauseOrResume();
        }
        return true;
    case Qt::Key_Escape:
        stop();
        return true;
    case Qt::Key_Left:
        return stepBy(QAbstractSlider::SliderSingleStepSub);
    case Qt::Key_Right:
        return stepBy(QAbstractSlider::SliderSingleStepAdd);
    case Qt::Key_PageDown:
        return stepBy(QAbstractSlider::SliderPageStepAdd);
    case Qt::Key_PageUp:
        return stepBy(QAbstractSlider::SliderPageStepSub);
    case Qt::Key_Home:
        return stepBy(QAbstractSlider::SliderToMinimum);
    case Qt::Key_End:
        return stepBy(QAbstractSlider::SliderToMaximum);
    default:
        return false;
    }
}

bool ConstructionPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (!shown_) {
        return false;
    }
    // Exposure is reported to the native window rather than to a widget, so it is handled before
    // the widget test below, which would turn it away.
    if (watched == window_.windowHandle()) {
        if (event->type() == QEvent::Expose && !window_.windowHandle()->isExposed()) {
            stop();
        }
        return false;
    }
    if (!ours(watched)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys go to the focused control; the shortcut check asks the window.
        QWidget* focus = QApplication::focusWidget();
        // The focused widget decides whether the key belongs to the bar, even when the event
        // itself was sent to the window.
        QObject* target = focus != nullptr && ours(focus) ? focus : watched;
        if (event->type() == QEvent::ShortcutOverride) {
            if (isConstructionKey(*key)) {
                // Kept from any shortcut: the key press that follows is the construction's.
                event->accept();
                return true;
            }
        } else if (handleKey(target, *key)) {
            return true;
        }
        const int code = key->key();
        const bool functionKey = code >= Qt::Key_F1 && code <= Qt::Key_F35;
        // Moving the focus is not an action; nor is a key the bar's own controls take (the speed's
        // Up and Down). Anything else is the window's: it closes the construction and goes on.
        if (isModifier(code) || code == Qt::Key_Tab || code == Qt::Key_Backtab ||
            (inBar(target) && !hasCommandModifier(*key) && !functionKey && code != Qt::Key_Menu)) {
            return false;
        }
        // Runs already at the shortcut check, since a key that triggers a shortcut may bring no
        // key press. Ctrl+C closes the construction here and still reaches its shortcut.
        stop();
        return false;
    }
    case QEvent::KeyRelease:
        // The press was the construction's; a focused button must not take the release as a click.
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        // A click or wheel outside the bar closes the construction and then does its usual work,
        // as the event is passed on.
        if (!inBar(watched)) {
            stop();
        }
        return false;
    case QEvent::WindowDeactivate: {
        // A menu or the speed's list taking the activation (where the platform gives popups one) is
        // not leaving the window.
        const QWidget* now = QApplication::activeWindow();
        if (watched == &window_ && (now == nullptr || now->windowType() != Qt::Popup)) {
            stop();
        }
        return false;
    }
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
    case QEvent::Close:
        // The bar, the overlay and other children send these events too; just the window's own
        // count. A resize has to end the playback because mapping and overlay geometry were fixed
        // at its start.
        if (watched == &window_) {
            stop();
        }
        return false;
    default:
        return false;
    }
}

} // namespace player
