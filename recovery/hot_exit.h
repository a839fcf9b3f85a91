#pragma once

#include "recovery/recovery_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <future>
#include <optional>

namespace recovery {

// The plot as the hot exit sees it.
class Work {
public:
    virtual ~Work() = default;
    // Whether the plot holds work that is neither saved nor empty.
    virtual bool hasUnsavedWork() const = 0;
    // That work, as a construction file holds it.
    virtual document::Construction unsavedWork() const = 0;
};

// Keeps the plot's work not saved in the recovery file, without asking: at most kDelayMs after
// each change (written on a thread of its own, so drawing goes on meanwhile) and at once when the
// program ends. Saved or empty work leaves no file. The work an earlier run kept is read at the
// start and offered until the user reopens or discards it; until then, or until the plot changes
// after it was offered, the file is left for it.
class HotExit : public QObject {
    Q_OBJECT

public:
    // Bounds what a crash or a kill can lose, and the time between two writes while the user
    // keeps drawing.
    static constexpr int kDelayMs = 1000;

    explicit HotExit(QString path, QObject* parent = nullptr);
    // Waits for a write in progress.
    ~HotExit() override;
    HotExit(const HotExit&) = delete;
    HotExit& operator=(const HotExit&) = delete;

    QString path() const { return path_; }

    // The work an earlier run kept, while it is offered.
    const std::optional<KeptWork>& offer() const { return offer_; }
    // Reopened: the plot holds it now, and its changes are kept from here on.
    void offerTaken();
    // Discarded: the file goes, unless it already keeps newer work.
    void offerDiscarded();

    // From now on the plot's work is kept; once its current state first.
    void follow(Work& work);
    // The plot changed, or was saved: the file follows within kDelayMs.
    void workChanged();
    // Brings the file up to date now and waits for it: the program is ending.
    void keepNow();

    // Whether a write is waiting for its time (for tests).
    bool isPending() const { return timer_.isActive(); }

signals:
    void offerChanged();

private:
    struct Written {
        QString reason;
        FileStamp stamp;
    };
    // The state of the file: a write on its way is finished first.
    void update(bool now);
    void collect();
    void removeOwn();

    QString path_;
    Work* work_ = nullptr;
    QTimer timer_;
    std::optional<KeptWork> offer_;
    FileStamp offerStamp_;
    bool changedSinceOffer_ = false;
    // The file as our last write left it; none while the file is not ours.
    std::optional<FileStamp> own_;
    std::future<Written> writing_;
};

} // namespace recovery
