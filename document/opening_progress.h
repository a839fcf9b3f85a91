#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstddef>
#include <memory>

class QProgressDialog;
class QWidget;

namespace document {

// The progress of opening a large construction (or doing such an opening again): a dialog with
// "Annulla", shown only once the work has taken kShowAfterMs, through which the window keeps
// repainting. Below kLongOpening sets it shows nothing and never stops the work.
class OpeningProgress {
public:
    static constexpr std::size_t kLongOpening = 10000;
    static constexpr int kShowAfterMs = 500;

    OpeningProgress(QWidget& window, std::size_t total);
    ~OpeningProgress();
    OpeningProgress(const OpeningProgress&) = delete;
    OpeningProgress& operator=(const OpeningProgress&) = delete;

    // After `done` of the sets: whether to go on. Cheap enough for every set.
    bool goOn(std::size_t done);

    // The dialog while the opening lasts (for tests); null below kLongOpening.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceUpdate_;
};

} // namespace document
