/*
 * Collects two lengths and two angles as text, turns them into the shared segment values and goes
 * on to Form4 only when all four are numbers. The AVANTI button reads the boxes one after another
 * through readBox, which leaves the value empty on failure; the click handler tests for that and
 * stops. Data also runs the other way, when showSegmentValues writes the shared values back into
 * the boxes. Contr decides whether an activation may still put in the start texts.
 */
#include "windows/form3.h"

#include "engine/messages.h"
#include "engine/numbers.h"
#include "windows/navigation.h"
#include "windows/shared_values.h"

namespace windows {

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);

// A bad text is reported, emptied and marked; the focus stays where it was.
void readBox(engine::TextBox& box, curves::SegmentValue& value, const QString& message) {
    if (const std::optional<double> number = engine::NumberOf(box.text())) {
        value = number;
        return;
    }
    engine::MsgBox(message);
    box.setText(QString());
    box.setBackColor(kRed);
    // The empty value is the failure signal that Command2_Click tests, and it drops a number kept
    // from an earlier click.
    value.reset();
}

engine::Label* label(QWidget* parent, const QString& caption, double points, int left, int top,
                     int width, int height) {
    auto* control = new engine::Label(parent, caption);
    control->setFont(engine::msSansSerif(points));
    engine::placeTwips(*control, left, top, width, height);
    return control;
}

engine::TextBox* box(QWidget* parent, const QString& text, const QString& accessibleName, int left,
                     int top) {
    auto* control = new engine::TextBox(parent, text);
    control->setAccessibleName(accessibleName);
    engine::placeTwips(*control, left, top, 735, 495);
    return control;
}

} // namespace

Form3::Form3(Navigation& navigation, SharedValues& values)
    : engine::Form(QStringLiteral(" "), 10605, 7245, true), navigation_(navigation),
      values_(values) {
    Label1 = label(this, QStringLiteral("IMPOSTARE I VALORI DELLE COSTANTI"), 13.5, 1800, 360, 6135,
                   375);
    Label1->setFont(engine::msSansSerif(13.5, true));
    Label1->setForeColor(kRed);
    Label2 = label(this, QStringLiteral("Valore  di OA"), 12, 720, 2040, 2175, 375);
    // The box takes its accessible name from the label's caption, so the label must be made first.
    Text1 = box(this, QStringLiteral("86"), Label2->text(), 3720, 2040);
    Label3 = label(this, QStringLiteral("Angolo di OA con l'asse X"), 12, 600, 2880, 2775, 375);
    Text2 = box(this, QStringLiteral("55"), Label3->text(), 3720, 2880);
    Label4 = label(this, QStringLiteral("Valore di AB"), 12, 5160, 1920, 2415, 495);
    Text3 = box(this, QStringLiteral("112"), Label4->text(), 8160, 1920);
    Label5 = label(this, QStringLiteral("Angolo di AB con l'asse X"), 12, 5160, 3000, 2775, 375);
    Text4 = box(this, QStringLiteral("-27"), Label5->text(), 8160, 2880);

    Command1 = new engine::Button(this, QStringLiteral("ESCI"));
    engine::placeTwips(*Command1, 1080, 5640, 1935, 735);
    Command2 = new engine::Button(this, QStringLiteral("AVANTI"));
    engine::placeTwips(*Command2, 5160, 5640, 1935, 735);

    // Text4 comes last in the tab order, after both buttons.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, Text4);
    Text1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
}

void Form3::Form_Activate() {
    // Takes away the red that readBox put on a rejected box.
    for (engine::TextBox* text : {Text1, Text2, Text3, Text4}) {
        text->setBackColor(kWhite);
    }
    // Runs once at most, so later activations, such as a return from Form4, keep what the user
    // typed.
    if (!Contr) {
        Contr = true;
        Text1->setText(QStringLiteral("86"));
        Text2->setText(QStringLiteral("55"));
        Text3->setText(QStringLiteral("112"));
        Text4->setText(QStringLiteral("-27"));
    }
}

void Form3::LeggiText1() {
    readBox(*Text1, values_.VALa, QStringLiteral("VALa non \u00e8 un numero"));
}
void Form3::LeggiText2() {
    readBox(*Text2, values_.VALb, QStringLiteral("VALb non \u00e8 un numero"));
}
void Form3::LeggiText3() {
    readBox(*Text3, values_.VALc, QStringLiteral("VALc non \u00e8 un numero"));
}
void Form3::LeggiText4() {
    readBox(*Text4, values_.VALd, QStringLiteral("VALd non \u00e8 un numero"));
}

void Form3::Command1_Click() {
    navigation_.end();
}

// Stops at the first bad box, so one click reports one bad text at most. With 86 and then a bad
// text, VALa is 86, VALb is empty, and VALc and VALd keep their earlier values. The tests ask
// whether a value is present, not whether it is nonzero, so 0 passes.
void Form3::Command2_Click() {
    LeggiText1();
    if (!values_.VALa) {
        return;
    }
    LeggiText2();
    if (!values_.VALb) {
        return;
    }
    LeggiText3();
    if (!values_.VALc) {
        return;
    }
    LeggiText4();
    if (!values_.VALd) {
        return;
    }
    navigation_.showForm4();
}

void Form3::showSegmentValues() {
    // Needed when values are shown before the first activation, which would otherwise write 86,
    // 55, 112 and -27 over them.
    Contr = true;
    const auto show = [](engine::TextBox& box, const curves::SegmentValue& value) {
        box.setText(value ? engine::Str(*value) : QString());
    };
    show(*Text1, values_.VALa);
    show(*Text2, values_.VALb);
    show(*Text3, values_.VALc);
    show(*Text4, values_.VALd);
}

} // namespace windows
