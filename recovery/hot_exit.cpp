#include "recovery/hot_exit.h"

#include <QFile>

#include <cstdio>
#include <utility>

namespace recovery {

HotExit::HotExit(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), offer_(readKeptWork(path_)) {
    if (offer_) {
        offerStamp_ = stampOf(path_);
    }
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { update(false); });
}

HotExit::~HotExit() {
    collect();
}

void HotExit::offerTaken() {
    collect();
    // The plot holds that work now: the file is the plot's to replace, or to remove once saved.
    if (!own_ && stampOf(path_) == offerStamp_) {
        own_ = offerStamp_;
    }
    offer_.reset();
    // The file is the plot's from now on, as if it had changed.
    changedSinceOffer_ = true;
    emit offerChanged();
    workChanged();
}

void HotExit::offerDiscarded() {
    collect();
    if (!own_ && stampOf(path_) == offerStamp_) {
        QFile::remove(path_);
    }
    offer_.reset();
    changedSinceOffer_ = true;
    emit offerChanged();
    workChanged();
}

void HotExit::follow(Work& work) {
    work_ = &work;
    if (!offer_) {
        workChanged();
    }
}

void HotExit::workChanged() {
    if (work_ == nullptr) {
        return;
    }
    if (offer_) {
        changedSinceOffer_ = true;
    }
    // Not restarted by later changes: a user drawing set after set still has the file at most
    // kDelayMs behind.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void HotExit::keepNow() {
    timer_.stop();
    update(true);
}

void HotExit::update(bool now) {
    if (work_ == nullptr || (offer_ && !changedSinceOffer_)) {
        return;
    }
    if (!now && writing_.valid() &&
        writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // The last write is still going (a very large plot): this one after it.
        timer_.start();
        return;
    }
    collect();
    if (!work_->hasUnsavedWork()) {
        removeOwn();
        return;
    }
    // Taken here, on the drawing thread; written out on another.
    document::Construction construction = work_->unsavedWork();
    const QString path = path_;
    auto write = [path, construction = std::move(construction)] {
        Written written{writeKeptWork(path, construction), {}};
        if (written.reason.isEmpty()) {
            written.stamp = stampOf(path);
        }
        return written;
    };
    if (now) {
        writing_ = std::async(std::launch::deferred, std::move(write));
        collect();
    } else {
        writing_ = std::async(std::launch::async, std::move(write));
    }
}

void HotExit::collect() {
    if (!writing_.valid()) {
        return;
    }
    const Written written = writing_.get();
    if (written.reason.isEmpty()) {
        own_ = written.stamp;
    } else {
        std::fputs(("morventa: impossibile conservare il lavoro non salvato: " + path_ + ": " +
                    written.reason + "\n")
                       .toLocal8Bit()
                       .constData(),
                   stderr);
    }
}

void HotExit::removeOwn() {
    // Only a file that still holds our last write: another run of the program may have
    // written its own since.
    if (own_ && stampOf(path_) == *own_) {
        QFile::remove(path_);
    }
    own_.reset();
}

} // namespace recovery
