#pragma once

#include "curves/calibration.h"
#include "engine/controls.h"
#include "engine/form.h"

namespace engine {
class CanvasWidget;
}

namespace windows {

class Forms;

// The screen calibration: a test circle on a canvas whose height-to-width factor follows the
// scroll bar. The canvas keeps its figures when the window is covered, as the plot's does, so
// the user never has to nudge the bar to get the circle back.
class Form2 : public engine::Form {
    Q_OBJECT

public:
    explicit Form2(Forms& forms);

    engine::Label* Label1;
    engine::HScrollBar* HScroll1;
    engine::Button* Command2; // instruction banner, no action
    engine::TextBox* Text1;   // shows Incr
    engine::Button* Command1; // "OK - continua"
    engine::Button* Command3; // "ESCI"

    // The aspect factor, shared with the plot window.
    double Incr = 0.51;
    float P1 = 0.0f;
    float CX = 0.0f;
    float CY = 0.0f;
    double XR = 0.0;
    double YR = 0.0;

    void Form_Activate() override;
    void HScroll1_Change();
    void Command1_Click();
    void Command3_Click();
    void COORDINATE();
    void TRACCIA();

    engine::CanvasWidget& canvas() { return canvas_; }

private:
    Forms& forms_;
    engine::CanvasWidget& canvas_;
};

} // namespace windows
