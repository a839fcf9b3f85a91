/*
 * Builds a raised strip with a wrapping text and two buttons, and passes their clicks on as its
 * own signals. It does not hide itself or act on a click: that is left to whoever listens.
 */
#include "recovery/offer_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace recovery {

OfferBar::OfferBar(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Lavoro non salvato"));
    // Not part of the window's control panel, for the other bars placed beside it.
    setProperty("overThePlot", true);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    reopen_ = new QPushButton(QStringLiteral("Riapri"), this);
    discard_ = new QPushButton(QStringLiteral("Scarta"), this);
    // Lets Enter press the focused button; outside a dialog a push button answers only to Space by
    // default.
    reopen_->setAutoDefault(true);
    discard_->setAutoDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // The stretch gives the text the spare width, while the buttons keep theirs.
    layout->addWidget(label_, 1);
    layout->addWidget(reopen_);
    layout->addWidget(discard_);
    connect(reopen_, &QPushButton::clicked, this, &OfferBar::reopenPressed);
    connect(discard_, &QPushButton::clicked, this, &OfferBar::discardPressed);
}

void OfferBar::setText(const QString& text) {
    label_->setText(text);
}

} // namespace recovery
