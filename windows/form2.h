#pragma once

#include "curves/calibration.h"
#include "engine/controls.h"
#include "engine/form.h"

namespace engine {
class CanvasWidget;
}

namespace windows {

class Navigation;
struct SharedValues;

// The screen calibration: a test circle on a canvas whose height-to-width factor follows the
// scroll bar. The canvas keeps its figures when the window is covered, as the plot's does, so
// the user never has to nudge the bar to get the circle back.
class Form2 : public engine::Form {
    Q_OBJECT

public:
    // The factor at each activation and at the bar's left end, its change for each position of
    // the bar, and the factor it must be more than for "OK - continua" to go on.
    static constexpr double kStartFactor = 0.51;
    static constexpr double kFactorStep = 0.02;
    static constexpr double kFactorBound = 0.53;

    Form2(Navigation& navigation, SharedValues& values);

    engine::Label* Label1;
    engine::HScrollBar* HScroll1;
    engine::Button* Command2; // instruction banner, no action
    engine::TextBox* Text1;   // shows Incr
    engine::Button* Command1; // "OK - continua"
    engine::Button* Command3; // "ESCI"

    // P1, CX, CY and the circle point XR, YR.
    curves::CalibrationMembers m;

    void Form_Activate() override;
    void HScroll1_Change();
    void Command1_Click();
    void Command3_Click();
    void COORDINATE();
    void TRACCIA();

    engine::CanvasWidget& canvas() { return *canvasWidget(); }

private:
    Navigation& navigation_;
    SharedValues& values_; // Incr
};

} // namespace windows
