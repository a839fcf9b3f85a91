#pragma once

#include "curves/calcola.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace player {

// The bar on the plot while the construction is shown: play and pause, the step (a slider the
// mouse drags), the angle of the step, the set played ("Insieme 2 di 3", with the previous and the
// next), the speed and the close button. It only shows and reports; the player decides.
class ControlBar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kLastStep = curves::kLastStep;

    explicit ControlBar(QWidget* parent);

    // Shows the step and its angle (degrees) and sine; the slider moves without reporting it.
    void showStep(int step, double theta, double sine);
    void showPlaying(bool playing);
    // The set played, counted from 1, of how many.
    void showSet(int number, int count);
    int step() const;
    // 0.5, 1 or 2.
    double speed() const;

    QToolButton* playButton() const { return play_; }
    QSlider* slider() const { return slider_; }
    QLabel* angleLabel() const { return angle_; }
    QComboBox* speedBox() const { return speed_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* setLabel() const { return set_; }
    QToolButton* previousSetButton() const { return previousSet_; }
    QToolButton* nextSetButton() const { return nextSet_; }

    // The angle as the bar shows it: "θ = 36°, sin θ = 0,588" in the locale's number format.
    static QString angleText(double theta, double sine);

signals:
    void playPressed();
    // The user moved the slider: dragged, clicked or stepped it.
    void stepChosen(int step);
    void speedChosen(double factor);
    void closePressed();
    void previousSetPressed();
    void nextSetPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* play_;
    QSlider* slider_;
    QLabel* angle_;
    QLabel* speedLabel_;
    QComboBox* speed_;
    QToolButton* previousSet_;
    QLabel* set_;
    QToolButton* nextSet_;
    QToolButton* close_;
};

} // namespace player
