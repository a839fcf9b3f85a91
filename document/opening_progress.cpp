#include "document/opening_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace document {

namespace {

// Often enough for the window to repaint smoothly and the bar to move.
constexpr int kUpdateEveryMs = 40;

} // namespace

OpeningProgress::OpeningProgress(QWidget& window, std::size_t total) {
    if (total < kLongOpening) {
        return;
    }
    dialog_ = std::make_unique<QProgressDialog>(
        QStringLiteral("Apertura della costruzione (%1 insiemi di curve)\u2026").arg(total),
        QStringLiteral("Annulla"), 0,
        static_cast<int>(std::min<std::size_t>(total, std::numeric_limits<int>::max())), &window);
    dialog_->setWindowTitle(QStringLiteral("MORVENTA"));
    // Nothing else of the program takes input meanwhile; the windows still repaint.
    dialog_->setWindowModality(Qt::ApplicationModal);
    // Shown here, not by Qt's guess of the time left, which shows it at once for long work.
    dialog_->setMinimumDuration(std::numeric_limits<int>::max());
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
    sinceStart_.start();
    sinceUpdate_.start();
}

OpeningProgress::~OpeningProgress() = default;

bool OpeningProgress::goOn(std::size_t done) {
    if (!dialog_) {
        return true;
    }
    if (sinceUpdate_.elapsed() >= kUpdateEveryMs) {
        sinceUpdate_.restart();
        if (!dialog_->isVisible() && sinceStart_.elapsed() >= kShowAfterMs) {
            dialog_->show();
        }
        dialog_->setValue(
            static_cast<int>(std::min(done, static_cast<std::size_t>(dialog_->maximum()))));
        // Once shown, the events go through: the window's repaints and the dialog's own
        // "Annulla" among them (the dialog, shown here rather than by its own timing, leaves
        // that to its caller).
        if (dialog_->isVisible()) {
            QCoreApplication::processEvents();
        }
    }
    return !dialog_->wasCanceled();
}

} // namespace document
