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

class AngleBanner;
class ControlBar;

// A set on the plot the player can show, with the mapping it was drawn with.
struct PlayableSet {
    curves::CurveSet set;
    engine::PixelMapping mapping;
};

// Shows a curve set's construction step by step over the canvas of its window, with a bar on the
// plot to play and pause it, drag or step through it, choose its speed and close it; about 6 s for
// the 181 steps at 1x. Once played through it stays on its last step until closed.
//
// It plays the most recent set; the others drawn since the last clearing can be chosen on the bar.
// While it is shown, Space plays and pauses, Escape closes, Right and Left step forward and back
// by one, Page Down and Page Up by ten (a presenter's remote sends them for "next" and "back"),
// Home and End go to the first and the last step, ] and Ctrl+Page Down play the next set, [ and
// Ctrl+Page Up the previous one; Tab reaches the bar's controls.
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
    // What gives the sets on the plot since the last clearing, in drawing order, which the bar
    // chooses among; the set remembered only, without it.
    void setSetsOnThePlot(std::function<std::vector<PlayableSet>()> sets) {
        setsOnThePlot_ = std::move(sets);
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
    // Plays the set of the plot's sets (from 0), from its first step; false where there is none.
    bool chooseSet(int index);
    void previousSet() { chooseSet(chosen_ - 1); }
    void nextSet() { chooseSet(chosen_ + 1); }
    // The set shown among the plot's sets, from 0, and how many there are.
    int chosenSet() const { return chosen_; }
    int setCount() const { return static_cast<int>(sets_.size()); }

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
    AngleBanner& banner() { return *banner_; }
    // The steps of the set shown, or of the set remembered, worked out at the first call.
    const std::vector<curves::PlayedStep>& steps() const;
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
    void start(int index);
    void keepLettersClear();
    void applyInterval();
    void setPlayable(bool playable);
    MovingParts partsOf(const curves::PlayedStep& step) const;
    QPointF toPixels(const curves::CanvasPoint& point) const;

    QWidget& window_;
    engine::CanvasWidget& canvas_;
    ConstructionOverlay* overlay_;
    ControlBar* bar_;
    AngleBanner* banner_;
    QTimer timer_;
    // The set remembered, the most recent.
    std::optional<curves::CurveSet> set_;
    engine::PixelMapping mapping_;
    // The steps of the set shown (while none is, of the set remembered) and its mapping.
    mutable std::vector<curves::PlayedStep> steps_;
    engine::PixelMapping shownMapping_;
    std::vector<PlayableSet> sets_;
    int chosen_ = -1;
    std::function<std::vector<curves::PaletteIndex>()> coloursOnThePlot_;
    std::function<std::vector<PlayableSet>()> setsOnThePlot_;
    PartColours colours_;
    bool playable_ = false;
    QPointer<QWidget> focusBefore_;
    int intervalMs_ = kStepMs;
    double speed_ = 1.0;
    bool shown_ = false;
};

} // namespace player
