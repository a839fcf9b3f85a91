#pragma once

#include "windows/forms.h"

#include <QObject>

#include <memory>

namespace app {

// The window flow: creates each window at its first use, shows it, and runs its Activate each
// time it becomes the program's active window.
//
// Activation is decided here rather than left to the window manager's timing: a window shown by
// a button is activated once, after it has settled at its real size; a WindowActivate from the
// user counts only for a form other than the last active one, so a message box closing or a
// return from another program runs nothing.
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

    std::unique_ptr<windows::Form1> form1_;
    std::unique_ptr<windows::Form2> form2_;
    std::unique_ptr<windows::Form3> form3_;
    std::unique_ptr<windows::Form4> form4_;
    engine::Form* lastActive_ = nullptr;
};

} // namespace app
