#pragma once

#include "windows/forms.h"

#include <QObject>

#include <memory>

namespace app {

// The window flow: creates each window at its first use, shows it, and runs its Activate each
// time it becomes the program's active window.
//
// Activation is decided here rather than left to the window manager's timing: a window shown by
// a button is activated once, after it has settled at its real size and become active; a
// WindowActivate counts as the user's only for a form other than the last active one, and not
// while another form is being shown, so a message box closing or a return from another program
// runs nothing.
class Flow : public QObject, public windows::Forms {
    Q_OBJECT

public:
    Flow();
    ~Flow() override;

    windows::Form1& form1() override;
    windows::Form2& form2() override;
    windows::Form3& form3() override;
    windows::Form4& form4() override;
    void show(engine::Form& form) override;
    void end() override;

    engine::Form* lastActive() const { return lastActive_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename F> F& create(std::unique_ptr<F>& slot);
    void settle(engine::Form& form, bool wasHidden);
    void awaitActivation(engine::Form& form);
    // A form the user brought to the front: it runs its Activate unless it is the active one.
    void userActivated(engine::Form* form);

    std::unique_ptr<windows::Form1> form1_;
    std::unique_ptr<windows::Form2> form2_;
    std::unique_ptr<windows::Form3> form3_;
    std::unique_ptr<windows::Form4> form4_;
    engine::Form* lastActive_ = nullptr;
    engine::Form* showing_ = nullptr; // the form show() is making active, until it is
};

} // namespace app
