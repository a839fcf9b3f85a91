#pragma once

#include "engine/controls.h"
#include "engine/form.h"

namespace windows {

class Navigation;

// The title picture: the document's lines at their natural size, cut off at the panel's edges.
class TitlePanel : public QFrame {
    Q_OBJECT

public:
    explicit TitlePanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The start window.
class Form1 : public engine::Form {
    Q_OBJECT

public:
    explicit Form1(Navigation& navigation);

    TitlePanel* OLE1;
    engine::Button* Command1; // "AVANTI"

    void Command1_Click();

private:
    Navigation& navigation_;
};

} // namespace windows
