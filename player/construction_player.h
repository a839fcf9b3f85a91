#pragma once

#include "curves/curve_set.h"
#include "curves/playback.h"
#include "engine/canvas_shapes.h"
#include "player/construction_overlay.h"
#include "player/contrast.h"

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace engine {
class CanvasWidget;
} // namespace engine

namespace player {

class ControlBar;

// Shows a curve set's construction step by step over the canvas of its window, with a bar on the
// plot to play and pause it, drag or step through it, choose its speed and close it; about 6 s for
// the 181 steps at 1x. Once played through it stays on its last step until closed.
//
// While it is shown, Space plays and pauses, Escape closes, Left and Right step by one, Page Up and
// Page Down by ten, Home and End go to the first and the last step; Tab reaches the bar's controls.
// Any other key, click, wheel or menu of the window closes it and then does what it does. Drawing
// on the canvas, clearing it, resizing, minimising, hiding or leaving the window closes it, and a
// window that is not on the screen does not show it at all. A clearing also forgets the set.
class ConstructionPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepMs = 33;
    static constexpr int kLastStep = curves::kLastStep;

    ConstructionPlayer(QWidget& window, engine::CanvasWidget& canvas);
    ~ConstructionPlayer() override;

    // The set just drawn on the canvas, shown from then on where it was drawn.
    void remember(const curves::CurveSet& set);
    // A set drawn earlier, with the mapping it was drawn with (as after an undo).
    void remember(const curves::CurveSet& set, const engine::PixelMapping& drawnAt);
    // No set to show, as after a clearing.
    void forget();
    // Whether the set remembered has something to show beyond its dots at O.
    bool hasSet() const { return playable_; }
    // What gives the palette colours on the plot (every set's, the axes'), which the parts'
    // colours are chosen against; the set's own only, without it.
    void setColoursOnThePlot(std::function<std::vector<curves::PaletteIndex>()> colours) {
        coloursOnThePlot_ = std::move(colours);
    }

    // Shows the set remembered and starts playing it from the first step. False, and nothing shown,
    // when there is none to show or the window is hidden, minimised or not exposed.
    bool play();
    // Plays or pauses; played to the end, it plays from the first step again.
    void pauseOrResume();
    // Pauses and shows the step.
    void showStep(int step);
    void setSpeed(double factor);
    // Closes the bar and the construction.
    void stop();

    bool isShown() const { return shown_; }
    bool isRunning() const { return timer_.isActive(); }
    // The step shown, -1 when none is.
    int step() const;
    // Shows the next step now, as each tick of the timer does; pauses on the last.
    void advance();
    // The interval between steps at 1x, and at the speed chosen.
    void setStepInterval(int milliseconds);
    int interval() const { return timer_.interval(); }

    ConstructionOverlay& overlay() { return *overlay_; }
    ControlBar& bar() { return *bar_; }
    const std::vector<curves::PlayedStep>& steps() const { return steps_; }
    const PartColours& colours() const { return colours_; }

signals:
    void stopped();
    // Whether there is a set to show, when that changes.
    void availabilityChanged(bool available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onScreen() const;
    bool ours(QObject* watched) const;
    bool inBar(QObject* watched) const;
    bool handleKey(QObject* watched, const QKeyEvent& key);
    void show(int step);
    void placeBar();
    void keepLettersClear();
    void applyInterval();
    void setPlayable(bool playable);
    MovingParts partsOf(const curves::PlayedStep& step) const;
    QPointF toPixels(const curves::CanvasPoint& point) const;

    QWidget& window_;
    engine::CanvasWidget& canvas_;
    ConstructionOverlay* overlay_;
    ControlBar* bar_;
    QTimer timer_;
    std::optional<curves::CurveSet> set_;
    std::vector<curves::PlayedStep> steps_;
    engine::PixelMapping mapping_;
    std::function<std::vector<curves::PaletteIndex>()> coloursOnThePlot_;
    PartColours colours_;
    bool playable_ = false;
    QPointer<QWidget> focusBefore_;
    int intervalMs_ = kStepMs;
    double speed_ = 1.0;
    bool shown_ = false;
};

} // namespace player
