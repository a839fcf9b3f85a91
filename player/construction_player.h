#pragma once

#include "curves/playback.h"
#include "player/construction_overlay.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <optional>
#include <vector>

namespace engine {
class CanvasWidget;
struct PixelMapping;
} // namespace engine

namespace player {

// Where a curve set was drawn: the canvas's user scale and its client size, in logical pixels.
// The set's pixels stay where they were drawn when the window is resized later.
struct CanvasView {
    float scaleWidth = 1.0f;
    float scaleHeight = 1.0f;
    QSize client;
};
CanvasView viewOf(const engine::CanvasWidget& canvas);
// The view a figure's record was drawn in.
CanvasView viewOf(const engine::PixelMapping& mapping);

// Plays the construction of the curve set last drawn on its window's canvas step by step over
// the canvas, about 6 s for the 181 steps. Space pauses and resumes; Escape stops it; any other
// key, click, wheel or menu of the window stops it and then goes on to do what it does. Drawing
// on the canvas, clearing it, resizing, minimising, hiding or leaving the window stops it, and a
// window that is not on the screen does not play at all. A clearing also forgets the set.
class ConstructionPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepMs = 33;

    ConstructionPlayer(QWidget& window, engine::CanvasWidget& canvas);
    ~ConstructionPlayer() override;

    // The set just drawn on the canvas, played from then on where it was drawn.
    void remember(const curves::CurveSet& set);
    // A set drawn earlier in the view given, as after an undo; or none.
    void remember(const curves::CurveSet& set, const CanvasView& view);
    void forget();
    bool hasSet() const { return set_.has_value(); }

    // Plays the set remembered; false, and nothing shown, when there is none or the window is
    // hidden, minimised or not exposed.
    bool play();
    void pauseOrResume();
    void stop();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return playing_ && !timer_.isActive(); }
    // The step the next frame shows (0 to curves::kStepCount, once the last was shown).
    int nextStep() const { return next_; }
    // Shows the next step now, as each tick of the timer does; stops after the last.
    void advance();
    void setStepInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    ConstructionOverlay& overlay() { return *overlay_; }

    // The palette colour of the moving parts for a set drawn in the given colour.
    static curves::PaletteIndex movingColour(curves::PaletteIndex setColour);

signals:
    void stopped();
    // Whether there is a set to play, when that changes.
    void availabilityChanged(bool available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onScreen() const;
    bool ours(QObject* watched) const;
    MovingParts partsOf(const curves::PlayedStep& step) const;
    QPointF toPixels(const curves::CanvasPoint& point) const;
    QRectF dotOf(const curves::CanvasPoint& point) const;

    QWidget& window_;
    engine::CanvasWidget& canvas_;
    ConstructionOverlay* overlay_;
    QTimer timer_;
    std::vector<curves::PlayedStep> steps_;
    std::optional<curves::CurveSet> set_;
    CanvasView view_;
    int next_ = 0;
    bool playing_ = false;
};

} // namespace player
