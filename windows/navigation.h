#pragma once

namespace windows {

// Where a window's buttons lead. Each window is created at its first showing and lives to the end
// of the run; showing one brings it in front of the others, makes it active and runs its Activate.
class Navigation {
public:
    virtual ~Navigation() = default;

    virtual void showForm2() = 0;
    virtual void showForm3() = 0;
    virtual void showForm4() = 0;
    // Ends the program at once, all windows closed.
    virtual void end() = 0;
};

} // namespace windows
