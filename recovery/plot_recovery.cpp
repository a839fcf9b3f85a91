/*
 * Joins the hot exit to the plot window in both directions. Changes of the plot's steps or of its
 * file reach HotExit::workChanged, and HotExit asks back through the Work interface whether there
 * is work and what it is. The offer goes the other way: offerChanged leads to showOffer, which
 * shows or removes the bar and the two menu actions, and their answers return through reopen and
 * discard.
 */
#include "recovery/plot_recovery.h"

#include "recovery/offer_bar.h"
#include "windows/form4.h"
#include "windows/plot_actions.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>

#include <algorithm>

namespace recovery {

namespace {

// Room between the bar and the window's edges and its control panel.
constexpr int kMargin = 12;
// The widest the bar gets; in a smaller room it shrinks down to its minimum size hint.
constexpr int kBarWidth = 760;

} // namespace

PlotRecovery::PlotRecovery(HotExit& hotExit, windows::Form4& plot)
    : QObject(&plot), hotExit_(hotExit), plot_(plot) {
    reopen_ = plot.plotActions().reopenAction();
    discard_ = plot.plotActions().discardAction();
    connect(reopen_, &QAction::triggered, this, &PlotRecovery::reopen);
    connect(discard_, &QAction::triggered, this, &PlotRecovery::discard);
    connect(&hotExit_, &HotExit::offerChanged, this, &PlotRecovery::showOffer);
    plot.installEventFilter(this);

    connect(&plot.document(), &document::PlotDocument::stepsChanged, &hotExit_,
            &HotExit::workChanged);
    connect(&plot.constructionMenu(), &document::ConstructionMenu::fileChanged, &hotExit_,
            &HotExit::workChanged);
    // HotExit read the offer in its own constructor, before the connection above existed, so the
    // first display has to be asked for here.
    showOffer();
    hotExit_.follow(*this);
}

void PlotRecovery::reopen() {
    if (!hotExit_.offer()) {
        return;
    }
    // A copy, because the offer it comes from is emptied by offerTaken.
    const document::Construction construction = hotExit_.offer()->construction;
    // Stopped halfway, the plot is as it was and the offer stands.
    if (plot_.constructionMenu().openKept(construction)) {
        hotExit_.offerTaken();
    }
}

void PlotRecovery::discard() {
    // The bar goes by way of offerChanged, which brings control back to showOffer.
    hotExit_.offerDiscarded();
}

bool PlotRecovery::hasUnsavedWork() const {
    return plot_.constructionMenu().hasUnsavedSets();
}

document::Construction PlotRecovery::unsavedWork() const {
    return plot_.constructionMenu().currentConstruction();
}

void PlotRecovery::showOffer() {
    const bool offered = hotExit_.offer().has_value();
    reopen_->setVisible(offered);
    discard_->setVisible(offered);
    reopen_->setEnabled(offered);
    discard_->setEnabled(offered);
    if (!offered) {
        if (bar_ != nullptr) {
            // Its own button may be what answered.
            bar_->hide();
            // Deleting at once would destroy the button while its click is still being delivered.
            // The pointer is cleared now, so a resize or a new offer does not touch the dying bar.
            bar_->deleteLater();
            bar_ = nullptr;
        }
        return;
    }
    if (bar_ == nullptr) {
        bar_ = new OfferBar(&plot_);
        connect(bar_, &OfferBar::reopenPressed, this, &PlotRecovery::reopen);
        connect(bar_, &OfferBar::discardPressed, this, &PlotRecovery::discard);
    }
    bar_->setText(offerText(*hotExit_.offer()));
    placeBar();
    bar_->show();
    bar_->raise();
}

void PlotRecovery::placeBar() {
    // Beside the window's own controls, at the foot of the plot, as the construction's bar.
    QRect panel;
    for (QWidget* control :
         std::initializer_list<QWidget*>{plot_.Frame1, plot_.Frame2, plot_.Command1, plot_.Command2,
                                         plot_.Command3, plot_.Command4, plot_.Command5}) {
        // Uniting with the initial null rectangle gives the other one, so the first control sets
        // the panel.
        panel |= control->geometry();
    }
    // QRect::right() is the last pixel inside, hence the 1. With a panel 200 wide at 0, left is
    // 199 + 1 + 12 = 212; a window 1200 wide leaves a room of 976, and the 760 wide bar is centred
    // in it at 212 + 108 = 320.
    const int left = panel.right() + 1 + kMargin;
    const int room = plot_.width() - left - kMargin;
    const int least = bar_->minimumSizeHint().width();
    QRect place;
    if (room >= least) {
        const int width = std::min(kBarWidth, room);
        // The text wraps, so the height follows from the width and has to be asked for after it.
        const int height =
            bar_->hasHeightForWidth() ? bar_->heightForWidth(width) : bar_->sizeHint().height();
        place = QRect(left + (room - width) / 2, plot_.height() - height - kMargin, width, height);
    } else {
        // Too little room beside the panel: the bar takes the window's width instead and, in a low
        // window, stays under the panel rather than covering it.
        const int width = std::max(least, plot_.width() - 2 * kMargin);
        const int height =
            bar_->hasHeightForWidth() ? bar_->heightForWidth(width) : bar_->sizeHint().height();
        place = QRect(kMargin,
                      std::max(panel.bottom() + 1 + kMargin, plot_.height() - height - kMargin),
                      width, height);
    }
    bar_->setGeometry(place);
}

bool PlotRecovery::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &plot_ && event->type() == QEvent::Resize && bar_ != nullptr) {
        placeBar();
    }
    // The base class lets the event through, so the plot still handles its own resize.
    return QObject::eventFilter(watched, event);
}

} // namespace recovery
