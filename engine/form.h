#pragma once

#include <QWidget>

namespace engine {

class CanvasWidget;

// A top-level window of the program: caption, restored client size in twips, and whether it
// opens maximised. Its Activate handler is run by the window flow.
class Form : public QWidget {
    Q_OBJECT

public:
    Form(const QString& caption, int clientWidthTwips, int clientHeightTwips, bool maximised);
    ~Form() override;

    virtual void Form_Activate() {}

    bool opensMaximised() const { return maximised_; }
    QSize restoredClientSize() const { return restored_; }
    // The window's drawing surface, if it has one.
    CanvasWidget* canvasWidget() const { return canvas_; }

protected:
    // Makes the client area a canvas; call before creating the controls so they lie above it.
    CanvasWidget& createCanvas();
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize restored_;
    bool maximised_;
    CanvasWidget* canvas_ = nullptr;
};

} // namespace engine
