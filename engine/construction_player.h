#pragma once

#include "curves/playback.h"

#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace engine {

class CanvasWidget;

// Where a curve set was drawn: the canvas's user scale and its client size, in logical pixels.
// The set's pixels stay where they were drawn when the window is resized later.
struct CanvasView {
    float scaleWidth = 1.0f;
    float scaleHeight = 1.0f;
    QSize client;
};
CanvasView viewOf(const CanvasWidget& canvas);

// The moving parts of one step in logical pixels: the two segments, the chord, the two
// first-level points and the point on the chord. A part is absent when it falls off the window.
struct MovingParts {
    std::array<std::optional<QLineF>, 3> lines; // OA, AB, the chord
    std::array<QPointF, 3> points;              // on OA, on AB, on the chord
};

// A transparent layer just above the canvas and below the controls: the moving parts of the
// step being played and the curve dots of the steps played so far. It never draws into the
// canvas's retained image, and takes no input.
class ConstructionOverlay : public QWidget {
    Q_OBJECT

public:
    explicit ConstructionOverlay(QWidget* parent);

    void begin(QRgb colour);
    // Shows the step's parts and adds its curve dot (a device-pixel square centred like the
    // canvas's dot of that size); repaints only the parts that moved and the new dot.
    void showStep(const MovingParts& parts, const QRectF& dot);
    void end();

    // What the last step asked Qt to repaint, in the overlay's coordinates.
    const QRegion& lastDamage() const { return lastDamage_; }
    // The curve dots shown so far, in logical pixels.
    const std::vector<QRectF>& trail() const { return trail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect bounds(const QLineF& line) const;
    QRect bounds(const QPointF& point) const;

    QRgb colour_ = 0;
    std::optional<MovingParts> parts_;
    std::vector<QRectF> trail_;
    QRegion lastDamage_;
};

// Plays a curve set's construction step by step over the canvas of its window, about 6 s for
// the 181 steps. Space pauses and resumes; Escape stops it; any other key, click, wheel or menu
// of the window stops it and then goes on to do what it does. Resizing, minimising, hiding or
// leaving the window stops it, and a window that is not on the screen does not play at all.
class ConstructionPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepMs = 33;

    ConstructionPlayer(QWidget& window, CanvasWidget& canvas);
    ~ConstructionPlayer() override;

    // False, and nothing shown, when the window is hidden, minimised or not exposed.
    bool play(const curves::CurveSetInputs& inputs, const CanvasView& view);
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
    CanvasWidget& canvas_;
    ConstructionOverlay* overlay_;
    QTimer timer_;
    std::vector<curves::PlayedStep> steps_;
    CanvasView view_;
    int next_ = 0;
    bool playing_ = false;
};

} // namespace engine
