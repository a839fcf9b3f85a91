/*
 * Shows the start window: a panel that repaints its title text on each paint event, and a button
 * whose click asks the navigation object for Form2.
 */
#include "windows/form1.h"

#include "engine/twips.h"
#include "windows/navigation.h"

#include <QPainter>

namespace windows {

TitlePanel::TitlePanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    // A plain QFrame takes no focus, so without this the panel could not receive the setFocus call
    // in Form1 or be reached by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("PROGRAMMA: MORVENTA"));
}

void TitlePanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(12.0);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int left = engine::twips(602);
    // Baselines 206 twips below the top and 272 twips apart; lines two and three are blank.
    painter.drawText(left, engine::twips(206), QStringLiteral("PROGRAMMA: MORVENTA"));
    // Fourth line: 206 + 3 * 272 = 1022 twips.
    painter.drawText(left, engine::twips(206 + 3 * 272),
                     QStringLiteral("DALLA PAGINA \u201cDUE SEGMENTI\u201d"));
    // QFrame's handler opens its own painter on this widget, so this one must end first; drawing
    // the frame last keeps the white fill from covering it.
    painter.end();
    QFrame::paintEvent(event);
}

Form1::Form1(Navigation& navigation)
    : engine::Form(QStringLiteral("Form1"), 11670, 7305, false), OLE1(new TitlePanel(this)),
      Command1(new engine::Button(this, QStringLiteral("AVANTI"))), navigation_(navigation) {
    engine::placeTwips(*OLE1, 1410, 330, 7815, 5055);
    engine::placeTwips(*Command1, 3600, 5640, 2895, 855);
    setTabOrder(OLE1, Command1);
    OLE1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::Command1_Click() {
    navigation_.showForm2();
}

} // namespace windows
