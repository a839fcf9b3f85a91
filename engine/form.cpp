/*
 * Sizes a window from twips and keeps its optional canvas stretched over the client area, when the
 * canvas is made and again at each resize.
 */
#include "engine/form.h"

#include "engine/canvas_widget.h"
#include "engine/twips.h"

namespace engine {

Form::Form(const QString& caption, int clientWidthTwips, int clientHeightTwips, bool maximised)
    : QWidget(nullptr), restored_(twipsSize(clientWidthTwips, clientHeightTwips)),
      maximised_(maximised) {
    setWindowTitle(caption);
    resize(restored_);
}

Form::~Form() = default;

CanvasWidget& Form::createCanvas() {
    canvas_ = new CanvasWidget(this);
    canvas_->setGeometry(rect());
    canvas_->lower();
    return *canvas_;
}

void Form::resizeEvent(QResizeEvent* event) {
    // Qt also sends resizes to a form without a canvas.
    if (canvas_ != nullptr) {
        canvas_->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

} // namespace engine
