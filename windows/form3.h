#pragma once

#include "curves/calcola.h"
#include "engine/controls.h"
#include "engine/form.h"

namespace windows {

class Navigation;
struct SharedValues;

// The segment entry: lengths and angles of OA and AB.
class Form3 : public engine::Form {
    Q_OBJECT

public:
    Form3(Navigation& navigation, SharedValues& values);

    engine::Label* Label1;
    engine::Label* Label2;
    engine::TextBox* Text1; // VALa, length of OA
    engine::Label* Label3;
    engine::TextBox* Text2; // VALb, angle of OA in degrees
    engine::Label* Label4;
    engine::TextBox* Text3; // VALc, length of AB
    engine::Label* Label5;
    engine::TextBox* Text4;   // VALd, angle of AB in degrees
    engine::Button* Command1; // "ESCI"
    engine::Button* Command2; // "AVANTI"

    // Set at the first activation; the start texts are written only before it.
    bool Contr = false;

    void Form_Activate() override;
    void LeggiText1();
    void LeggiText2();
    void LeggiText3();
    void LeggiText4();
    void Command1_Click();
    void Command2_Click();

    // Shows the shared segment values in the boxes, as an opened construction gave them (an
    // empty value as an empty box); the start texts are not written after this.
    void showSegmentValues();

private:
    Navigation& navigation_;
    SharedValues& values_; // VALa ... VALd
};

} // namespace windows
