#include "app/flow.h"

#include "document/construction_storage.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <functional>
#include <optional>
#include <utility>

namespace app {

namespace {

// Long enough for any window manager to map and maximise; short enough never to feel stuck.
constexpr int kExposeTimeoutMs = 3000;
constexpr int kMaximiseTimeoutMs = 1500;
constexpr int kActivateTimeoutMs = 500;

// Calls back on every event a form or its window receives, before the form handles it (the
// window's exposure, size, state and activation are already updated by then).
class EventWatcher : public QObject {
public:
    explicit EventWatcher(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        onEvent_();
        return false;
    }

private:
    std::function<void()> onEvent_;
};

// Lets events other than the user's input through until done() holds or the time is up. Asleep
// in between: done() is looked at whenever the form or its window receives an event, as each
// change it waits for (exposure, size, activation) reaches one of them.
template <typename Done> void waitUntil(engine::Form& form, int timeoutMs, Done done) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    EventWatcher watcher([&loop, &done] {
        if (done()) {
            loop.quit();
        }
    });
    form.installEventFilter(&watcher);
    if (QWindow* window = form.windowHandle()) {
        window->installEventFilter(&watcher);
    }
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

Flow::Flow() = default;
Flow::~Flow() = default;

template <typename F, typename... Values>
F& Flow::create(std::unique_ptr<F>& slot, Values&... values) {
    if (!slot) {
        slot = std::make_unique<F>(*this, values...);
        slot->installEventFilter(this);
    }
    return *slot;
}

windows::Form1& Flow::form1() {
    return create(form1_);
}
windows::Form2& Flow::form2() {
    return create(form2_, values_);
}
windows::Form3& Flow::form3() {
    return create(form3_, values_);
}
windows::Form4& Flow::form4() {
    const bool created = !form4_;
    windows::Form4& form = create(form4_, values_);
    if (created) {
        connect(&form, &windows::Form4::segmentValuesOpened, this,
                [this] { form3().showSegmentValues(); });
    }
    return form;
}

void Flow::showForm2() {
    show(form2());
}
void Flow::showForm3() {
    show(form3());
}
void Flow::showForm4() {
    show(form4());
}

void Flow::show(engine::Form& form) {
    // The platform reports activations later, in the order they happened: take in any still on
    // their way (the click that pressed this button may have brought its form to the front) so
    // that the last active form is known before deciding.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool minimised = form.isMinimized();
    // Showing the form that is already active does not make it become active again.
    if (&form == lastActive_ && &form != pending_ && form.isVisible() && !minimised) {
        form.raise();
        return;
    }
    // Remembered first, so the WindowActivate that the showing itself causes is not taken for a
    // second activation.
    lastActive_ = &form;
    engine::Form* const outer = showing_;
    showing_ = &form;
    // The size a window is mapped with when the window manager is to maximise it.
    std::optional<QSize> maximisedFrom;
    if (minimised && form.isMaximized()) {
        // In two steps, each awaited. Taken straight from minimised to maximised, Qt 6.4 on X11
        // has the window manager unmaximise and maximise it again at once, and the activation
        // might draw for the size in between.
        const QSize maximised = form.size();
        form.setWindowState(form.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        waitUntil(form, kMaximiseTimeoutMs,
                  [&form, maximised] { return form.size() != maximised; });
        if (form.size() != maximised) {
            maximisedFrom = form.size();
        }
        form.showMaximized();
    } else if (minimised) {
        // Mapped again; the window manager puts it back where it was.
        form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
    } else if (form.isVisible() && remapsToRaise()) {
        // Mapped anew, in its state, as a first showing is mapped in front: weston has no way to
        // activate a window (through its XWayland it gives the focus but leaves the window
        // behind), and mutter refuses the activation that Qt 6.4 asks for on a click. The
        // canvas keeps its drawing; a normal window may come back elsewhere on the screen.
        const bool maximised = form.isMaximized();
        form.hide();
        if (maximised) {
            form.showMaximized(); // configured at its maximised size before it is mapped
        } else {
            form.show();
        }
    } else if (!form.isVisible() && form.opensMaximised()) {
        maximisedFrom = form.size();
        form.showMaximized();
    } else if (!form.isVisible()) {
        form.show();
    }
    form.raise();
    requestActivation(form);
    // Awaited here, in a loop that holds the user's input back, rather than finished from the
    // events themselves: so the Click that shows a window has run that window's Activate by the
    // time it ends, and a key or click that came meanwhile acts after the Activate, on the window
    // then in front. Finished from the events, the Click would end first and such input would
    // reach the forms before the Activate.
    settle(form, maximisedFrom);
    awaitActivation(form);
    showing_ = outer;
    if (!form.isActiveWindow()) {
        // Not granted (yet): the program goes on, and the form's Activate runs when it really
        // becomes active.
        pending_ = &form;
        return;
    }
    pending_ = nullptr;
    activate(form);
}

void Flow::requestActivation(engine::Form& form) {
    form.activateWindow();
}

bool Flow::remapsToRaise() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return true;
    }
    // Through XWayland (its outputs are named so), the compositor decides what is in front
    // as it does for its own clients.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->name().startsWith(QLatin1String("XWAYLAND"));
}

void Flow::settle(engine::Form& form, std::optional<QSize> maximisedFrom) {
    waitUntil(form, kExposeTimeoutMs, [&form] {
        const QWindow* window = form.windowHandle();
        return window != nullptr && window->isExposed();
    });
    if (!maximisedFrom) {
        return;
    }
    // The activation draws for the client size the window really has, so wait for the window
    // manager to maximise it; with no window manager, fill the screen by hand.
    const QSize mapped = *maximisedFrom;
    waitUntil(form, kMaximiseTimeoutMs, [&form, mapped] { return form.size() != mapped; });
    if (form.size() == mapped && form.screen() != nullptr) {
        form.setGeometry(form.screen()->availableGeometry());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void Flow::awaitActivation(engine::Form& form) {
    // Taken in here, while the form is the one being shown, its activation is not counted later
    // as the user's; one pass first, since the form may look active only until activations
    // still queued are delivered.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    waitUntil(form, kActivateTimeoutMs, [&form] { return form.isActiveWindow(); });
}

void Flow::end() {
    ending_ = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void Flow::userActivated(engine::Form* form) {
    // While a form is being shown, activations of other forms are leftovers the platform queued
    // before it: the showing supersedes them.
    if (form == nullptr || showing_ != nullptr) {
        return;
    }
    if (form == pending_) {
        // The activation a button asked for, come late.
        pending_ = nullptr;
        lastActive_ = form;
        activate(*form);
        return;
    }
    if (form == lastActive_) {
        return;
    }
    pending_ = nullptr;
    lastActive_ = form;
    activate(*form);
}

void Flow::activate(engine::Form& form) {
    // The drawings of the windows behind are packed until they are painted or drawn on again:
    // a maximised canvas holds megabytes of mostly one colour.
    for (engine::Form* behind :
         {static_cast<engine::Form*>(form2_.get()), static_cast<engine::Form*>(form4_.get())}) {
        if (behind != nullptr && behind != &form && behind->canvasWidget() != nullptr) {
            behind->canvasWidget()->packImage();
        }
    }
    form.Form_Activate();
    if (startConstruction_ && &form == form3_.get() && !startValuesShown_) {
        startValuesShown_ = true;
        values_.VALa = startConstruction_->segments[0];
        values_.VALb = startConstruction_->segments[1];
        values_.VALc = startConstruction_->segments[2];
        values_.VALd = startConstruction_->segments[3];
        form3_->showSegmentValues();
    } else if (startConstruction_ && &form == form4_.get()) {
        // Over the set the activation drew: as opening the file from the plot's menu.
        const document::Construction construction = std::move(*startConstruction_);
        startConstruction_.reset();
        form4_->constructionMenu().openRead(startFile_, construction, startStamp_);
    }
    if (&form == form4_.get() && !plotOpened_) {
        plotOpened_ = true;
        emit plotOpened();
    }
}

void Flow::openAtStart(const QString& path) {
    // The plot opens it later: a change made meanwhile is asked about at its first save.
    startStamp_ = document::stampOf(path);
    document::LoadedConstruction loaded = document::loadConstruction(path);
    if (!loaded.construction) {
        engine::MsgBox(document::openFailure(path, loaded.reason));
        return;
    }
    startConstruction_ = std::move(loaded.construction);
    startFile_ = path;
}

bool Flow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !ending_ && qobject_cast<engine::Form*>(watched)) {
        // A window's own close button ends the program as its "ESCI" does (the start window,
        // which has none, too): the windows are one program, and coming back to a window closed
        // alone would mean showing it again. Nothing is lost: the hot exit keeps the work.
        end();
        return false;
    }
    if (event->type() == QEvent::WindowActivate) {
        userActivated(qobject_cast<engine::Form*>(watched));
    } else if (event->type() == QEvent::WindowStateChange) {
        auto* form = qobject_cast<engine::Form*>(watched);
        const bool wasMinimised =
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
        if (form != nullptr && form->isMinimized() && form == lastActive_) {
            // Once minimised it is no longer in front: bringing it back, by a button or by hand,
            // is an activation of its own even when no other form was active in between.
            lastActive_ = nullptr;
        } else if (form != nullptr && wasMinimised && !form->isMinimized() &&
                   form->isActiveWindow()) {
            // Restored by hand while the platform still took it for the active window: no
            // WindowActivate follows.
            userActivated(form);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
