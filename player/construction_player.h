#pragma once

#include "curves/playback.h"
#include "player/construction_overlay.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <vector>

namespace engine {
class CanvasWidget;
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

// Plays a curve set's construction step by step over the canvas of its window, about 6 s for
// the 181 steps. Space pauses and resumes; Escape stops it; any other key, click, wheel or menu
// of the window stops it and then goes on to do what it does. Resizing, minimising, hiding or
// leaving the window stops it, and a window that is not on the screen does not play at all.
class ConstructionPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepMs = 33;

    ConstructionPlayer(QWidget& window, engine::CanvasWidget& canvas);
    ~ConstructionPlayer() override;

    // False, and nothing shown, when the window is hidden, minimised or not exposed.
    bool play(const curves::CurveSet& set, const CanvasView& view);
    void pauseOrResume();
    void stop();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return playing_ && !timer_.isActive(); }
    // The step the next frame shows (0 to 181; 181 once the last was shown).
    int nextStep() const { return next_; }
    // Shows the next step now, as each tick of the timer does; stops after the last.
    void advance();
    void setStepInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    ConstructionOverlay& overlay() { return *overlay_; }

    // The palette colour of the moving parts for a set drawn in the given colour.
    static curves::PaletteIndex movingColour(curves::PaletteIndex setColour);

signals:
    void stopped();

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
    CanvasView view_;
    int next_ = 0;
    bool playing_ = false;
};

} // namespace player
