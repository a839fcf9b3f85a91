#pragma once

#include "document/construction_file.h"
#include "document/file_stamp.h"
#include "windows/navigation.h"
#include "windows/shared_values.h"

#include <QObject>
#include <QSize>

#include <memory>
#include <optional>

namespace engine {
class Form;
}

namespace windows {
class Form1;
class Form2;
class Form3;
class Form4;
} // namespace windows

namespace app {

// The window flow: creates each window at its first use, shows it, and runs its Activate each
// time it becomes the program's active window. It owns the values the windows share.
//
// Activation is decided here rather than left to the window manager's timing: a window shown by
// a button is activated once, after it has settled at its real size and become active (if the
// platform does not make it active within a moment, when it does); a WindowActivate counts as the
// user's only for a form other than the last active one, and not while another form is being shown,
// so a message box closing or a return from another program runs nothing.
class Flow : public QObject, public windows::Navigation {
    Q_OBJECT

public:
    Flow();
    ~Flow() override;

    windows::Form1& form1();
    windows::Form2& form2();
    windows::Form3& form3();
    windows::Form4& form4();
    windows::SharedValues& values() { return values_; }

    // Brings the form in front of the others, makes it active and runs its Activate handler.
    virtual void show(engine::Form& form);
    void showForm2() override;
    void showForm3() override;
    void showForm4() override;
    void end() override;

    engine::Form* lastActive() const { return lastActive_; }

    // A construction file named on the command line: read now (a bad one is reported, and the
    // program goes on without it); the entry window then shows its segment values when it first
    // opens, and the plot draws its sets when it first opens.
    void openAtStart(const QString& path);

signals:
    // The plot window has opened for the first time and drawn (a construction named at the
    // start included).
    void plotOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks the platform to make the form active: whether and when it does is the platform's (a
    // Wayland compositor may refuse). Virtual so that a test can stand for a platform that
    // withholds it, which the offscreen one never does.
    virtual void requestActivation(engine::Form& form);

private:
    template <typename F, typename... Values>
    F& create(std::unique_ptr<F>& slot, Values&... values);
    void settle(engine::Form& form, std::optional<QSize> maximisedFrom);
    void awaitActivation(engine::Form& form);
    // Whether a window already shown comes in front only by being mapped again.
    static bool remapsToRaise();
    // A form the user brought to the front: it runs its Activate unless it is the active one.
    void userActivated(engine::Form* form);
    // Runs the form's Activate, then what a construction named at the start asks of it.
    void activate(engine::Form& form);

    windows::SharedValues values_;
    std::unique_ptr<windows::Form1> form1_;
    std::unique_ptr<windows::Form2> form2_;
    std::unique_ptr<windows::Form3> form3_;
    std::unique_ptr<windows::Form4> form4_;
    engine::Form* lastActive_ = nullptr;
    engine::Form* showing_ = nullptr; // the form show() is making active, until it is
    engine::Form* pending_ = nullptr; // shown by a button, its activation not come yet
    // The construction named at the start, until the plot has drawn it.
    std::optional<document::Construction> startConstruction_;
    QString startFile_;
    document::FileStamp startStamp_;
    bool startValuesShown_ = false;
    bool plotOpened_ = false;
    bool ending_ = false;
};

} // namespace app
