#pragma once

namespace engine {
class Form;
}

namespace windows {

class Form1;
class Form2;
class Form3;
class Form4;

// The program's windows as the windows themselves see one another. Each window is created at
// its first use and lives to the end of the run.
class Forms {
public:
    virtual ~Forms() = default;

    virtual Form1& form1() = 0;
    virtual Form2& form2() = 0;
    virtual Form3& form3() = 0;
    virtual Form4& form4() = 0;

    // Brings the window in front of the others, makes it active and runs its Activate handler.
    virtual void show(engine::Form& form) = 0;
    // Ends the program at once, all windows closed.
    virtual void end() = 0;
};

} // namespace windows
