/*
 * Lets the user tune a height-to-width factor until the test figure looks round on the screen.
 * Each activation resets the shared factor and draws; each scroll bar change computes a new
 * factor, stores it, shows it and draws again. The drawing is done by the curves functions, which
 * get the members in m and the canvas. The factor stays in the shared values, where Form4 reads it
 * for its plot.
 */
#include "windows/form2.h"

#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/numbers.h"
#include "windows/navigation.h"
#include "windows/shared_values.h"

#include <QApplication>

namespace windows {

Form2::Form2(Navigation& navigation, SharedValues& values)
    : engine::Form(QStringLiteral("Form2"), 9855, 6840, true), navigation_(navigation),
      values_(values) {
    // canvas() dereferences this widget, so it must exist before a handler draws.
    createCanvas().setAccessibleName(QStringLiteral("Figura di calibrazione"));
    Label1 = new engine::Label(
        this,
        QStringLiteral("Per calibrare l' impostazione corretta della risoluzione dello SCHERMO"));
    Label1->setFont(engine::msSansSerif(13.5));
    Label1->setForeColor(QColor(0xFF, 0x00, 0x00));
    engine::placeTwips(*Label1, 360, 240, 9135, 495);

    HScroll1 = new engine::HScrollBar(this, 1, 30, 1);
    HScroll1->setAccessibleName(QStringLiteral("Fattore di calibrazione"));
    engine::placeTwips(*HScroll1, 480, 1080, 5895, 255);

    Command2 = new engine::Button(this, QStringLiteral("KLICCARE  sulla barra di scorrimento fino "
                                                       "a che la figura  risulti una "
                                                       "CIRCONFERENZA"));
    Command2->setBackColor(QColor(255, 192, 128));
    engine::placeTwips(*Command2, 360, 1560, 6255, 735);

    Text1 = new engine::TextBox(this, QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Valore del fattore di calibrazione"));
    engine::placeTwips(*Text1, 360, 2880, 735, 375);

    Command1 = new engine::Button(this, QStringLiteral("OK - continua"));
    Command1->setBackColor(QApplication::palette().color(QPalette::HighlightedText));
    engine::placeTwips(*Command1, 3120, 2880, 1575, 615);

    Command3 = new engine::Button(this, QStringLiteral("ESCI"));
    engine::placeTwips(*Command3, 360, 4080, 1695, 615);

    // Each call puts its second control right after its first, so the pairs must be set in chain
    // order.
    setTabOrder(HScroll1, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    HScroll1->setFocus();

    connect(HScroll1, &engine::HScrollBar::Change, this, &Form2::HScroll1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
}

void Form2::Form_Activate() {
    m.P1 = curves::kP1;
    // Starts over at every activation, so a factor chosen on an earlier visit is dropped.
    values_.Incr = kStartFactor;
    Text1->setText(engine::Str(values_.Incr));
    COORDINATE();
}

void Form2::HScroll1_Change() {
    // Position 5 gives 5 * 0.02 + 0.51 = 0.61; going back to 4 gives 0.59, which is smaller and so
    // clears the canvas.
    const double factor = HScroll1->value() * kFactorStep + kStartFactor;
    // Moving to a smaller factor wipes the earlier figures; a larger one draws over them.
    if (values_.Incr > factor) {
        canvas().clear();
    }
    values_.Incr = factor;
    Text1->setText(engine::Str(values_.Incr));
    COORDINATE();
}

void Form2::Command1_Click() {
    // The start factor 0.51 fails this test, so the bar has to be moved after each activation
    // before Form3 opens; 0.55 passes.
    if (values_.Incr > kFactorBound) {
        navigation_.showForm3();
    } else {
        engine::MsgBox(QStringLiteral("Impostare la risoluzione SCHERMO"));
    }
}

void Form2::Command3_Click() {
    navigation_.end();
}

void Form2::COORDINATE() {
    curves::COORDINATE(m, values_.Incr, canvas());
}

void Form2::TRACCIA() {
    curves::TRACCIA(m, canvas());
}

} // namespace windows
