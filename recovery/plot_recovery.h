#pragma once

#include "recovery/hot_exit.h"

#include <QObject>

class QAction;

namespace windows {
class Form4;
} // namespace windows

namespace recovery {

class OfferBar;

// The hot exit on the plot window: its work followed from the window's first opening, and the
// work an earlier run kept offered without a question, on a bar over the foot of the plot and as
// two entries of its context menu. Reopening is one step for undo, like opening a file, and the
// work reopened belongs to no file: Ctrl+S then asks for a name.
class PlotRecovery : public QObject, private Work {
    Q_OBJECT

public:
    PlotRecovery(HotExit& hotExit, windows::Form4& plot);

    // The bar, while it offers work; none otherwise (nor in the accessibility tree).
    OfferBar* bar() const { return bar_; }
    QAction* reopenAction() const { return reopen_; }
    QAction* discardAction() const { return discard_; }

    void reopen();
    void discard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasUnsavedWork() const override;
    document::Construction unsavedWork() const override;
    void showOffer();
    void placeBar();

    HotExit& hotExit_;
    windows::Form4& plot_;
    OfferBar* bar_ = nullptr;
    QAction* reopen_;
    QAction* discard_;
};

} // namespace recovery
