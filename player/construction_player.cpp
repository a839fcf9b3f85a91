#include "player/construction_player.h"

#include "engine/canvas_widget.h"
#include "engine/clip.h"
#include "engine/palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cmath>
#include <limits>

namespace player {

using engine::paletteColour;

namespace {

// The diameter of the set's curve dots, which the played ones cover.
constexpr int kCurvePen = 3;

double distance(QRgb a, QRgb b) {
    const double red = qRed(a) - qRed(b);
    const double green = qGreen(a) - qGreen(b);
    const double blue = qBlue(a) - qBlue(b);
    return std::sqrt(red * red + green * green + blue * blue);
}

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

} // namespace

CanvasView viewOf(const engine::CanvasWidget& canvas) {
    return {canvas.scaleWidth(), canvas.scaleHeight(), canvas.size()};
}

CanvasView viewOf(const engine::PixelMapping& mapping) {
    return {mapping.scaleWidth, mapping.scaleHeight, QSize(mapping.width, mapping.height)};
}

ConstructionPlayer::ConstructionPlayer(QWidget& window, engine::CanvasWidget& canvas)
    : QObject(&window), window_(window), canvas_(canvas),
      overlay_(new ConstructionOverlay(&window)) {
    // Just above the canvas: the controls stay above both, visible and usable, as they stand
    // over the plot itself.
    overlay_->stackUnder(&canvas_);
    canvas_.stackUnder(overlay_);
    timer_.setInterval(kStepMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ConstructionPlayer::advance);
    connect(&canvas_, &engine::CanvasWidget::cleared, this, &ConstructionPlayer::forget);
}

void ConstructionPlayer::remember(const curves::CurveSet& set) {
    remember(set, viewOf(canvas_));
}

void ConstructionPlayer::remember(const curves::CurveSet& set, const CanvasView& view) {
    stop();
    const bool had = set_.has_value();
    set_ = set;
    view_ = view;
    if (!had) {
        emit availabilityChanged(true);
    }
}

void ConstructionPlayer::forget() {
    stop();
    if (set_) {
        set_.reset();
        emit availabilityChanged(false);
    }
}

ConstructionPlayer::~ConstructionPlayer() {
    if (playing_) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

curves::PaletteIndex ConstructionPlayer::movingColour(curves::PaletteIndex setColour) {
    // The bright colours, red first; the one farthest from everything the played set shows (its
    // dots, its chords one index above, the black curve) and from the window colour, so the
    // parts stand out over the set and over the background alike. Ties keep the earlier one.
    static constexpr curves::PaletteIndex candidates[] = {12, 9, 10, 11, 13, 14};
    const QRgb shown[] = {paletteColour(setColour),
                          paletteColour(static_cast<curves::PaletteIndex>(setColour + 1)),
                          paletteColour(curves::kForeground), engine::windowColour().rgb()};
    curves::PaletteIndex best = candidates[0];
    double bestDistance = -1.0;
    for (const curves::PaletteIndex candidate : candidates) {
        double nearest = std::numeric_limits<double>::max();
        for (const QRgb colour : shown) {
            nearest = std::min(nearest, distance(paletteColour(candidate), colour));
        }
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = candidate;
        }
    }
    return best;
}

bool ConstructionPlayer::onScreen() const {
    const QWindow* handle = window_.windowHandle();
    return window_.isVisible() && !window_.isMinimized() && handle != nullptr &&
           handle->isExposed();
}

bool ConstructionPlayer::play() {
    stop();
    if (!set_ || !onScreen() || view_.client.isEmpty() || view_.scaleWidth == 0.0f ||
        view_.scaleHeight == 0.0f) {
        return false;
    }
    steps_ = curves::playbackSteps(*set_);
    next_ = 0;
    playing_ = true;
    overlay_->setGeometry(canvas_.geometry());
    // In the colour the set was drawn in from its second step on.
    overlay_->begin(paletteColour(movingColour(set_->counterAfter())));
    overlay_->show();
    QCoreApplication::instance()->installEventFilter(this);
    // Whatever is drawn on the canvas now is not the set being shown.
    connect(&canvas_, &engine::CanvasWidget::drawn, this, &ConstructionPlayer::stop,
            Qt::UniqueConnection);
    timer_.start();
    advance();
    return true;
}

void ConstructionPlayer::pauseOrResume() {
    if (!playing_) {
        return;
    }
    if (timer_.isActive()) {
        timer_.stop();
    } else {
        timer_.start();
    }
}

void ConstructionPlayer::stop() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    timer_.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    disconnect(&canvas_, &engine::CanvasWidget::drawn, this, &ConstructionPlayer::stop);
    overlay_->hide();
    overlay_->end();
    steps_.clear();
    steps_.shrink_to_fit();
    emit stopped();
}

void ConstructionPlayer::advance() {
    if (!playing_) {
        return;
    }
    if (!onScreen() || next_ >= static_cast<int>(steps_.size())) {
        stop();
        return;
    }
    const curves::PlayedStep& step = steps_[static_cast<std::size_t>(next_)];
    ++next_;
    // A step the set cut short or reported leaves the last frame standing for its time.
    if (step.drawn()) {
        overlay_->showStep(partsOf(step), dotOf(step.second));
    }
}

QPointF ConstructionPlayer::toPixels(const curves::CanvasPoint& point) const {
    return {static_cast<double>(point.x) / static_cast<double>(view_.scaleWidth) *
                view_.client.width(),
            static_cast<double>(point.y) / static_cast<double>(view_.scaleHeight) *
                view_.client.height()};
}

QRectF ConstructionPlayer::dotOf(const curves::CanvasPoint& point) const {
    // Where the canvas put the set's dot: its centre snapped in device pixels.
    const double dpr = overlay_->devicePixelRatioF();
    const QPointF at = toPixels(point) * dpr;
    const int diameter = std::max(1, static_cast<int>(std::lround(kCurvePen * dpr)));
    const double cx = diameter % 2 != 0 ? std::floor(at.x()) + 0.5 : std::round(at.x());
    const double cy = diameter % 2 != 0 ? std::floor(at.y()) + 0.5 : std::round(at.y());
    const double half = diameter / 2.0;
    return {(cx - half) / dpr, (cy - half) / dpr, diameter / dpr, diameter / dpr};
}

MovingParts ConstructionPlayer::partsOf(const curves::PlayedStep& step) const {
    MovingParts parts;
    const QRectF area =
        QRectF(overlay_->rect())
            .adjusted(-ConstructionOverlay::kLineMargin, -ConstructionOverlay::kLineMargin,
                      ConstructionOverlay::kLineMargin, ConstructionOverlay::kLineMargin);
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
    parts.lines = {line(step.O, step.A), line(step.S, step.B), line(step.first1, step.first2)};
    // Drawn steps have all three points inside the field, so they are finite and near.
    parts.points = {toPixels(step.first1), toPixels(step.first2), toPixels(step.second)};
    return parts;
}

bool ConstructionPlayer::ours(QObject* watched) const {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_;
}

bool ConstructionPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (!playing_) {
        return false;
    }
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
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Escape) {
            // Kept from any shortcut: the key press that follows is the player's.
            event->accept();
            return true;
        }
        if (!isModifier(key)) {
            stop();
        }
        return false;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            if (!key->isAutoRepeat()) {
                pauseOrResume();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            stop();
            return true;
        }
        if (!isModifier(key->key())) {
            stop();
        }
        return false;
    }
    case QEvent::KeyRelease:
        // The press was the player's; a focused button must not take the release as a click.
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        stop();
        return false;
    case QEvent::WindowDeactivate: {
        // A menu of the window taking the activation (where the platform gives popups one) is
        // not leaving the window: its entries stop the play themselves, or start it.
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
        if (watched == &window_) {
            stop();
        }
        return false;
    default:
        return false;
    }
}

} // namespace player
