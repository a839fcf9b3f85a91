#include "engine/controls.h"

#include "engine/numbers.h"
#include "engine/twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace engine {

QFont msSansSerif(double points, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void placeTwips(QWidget& control, int left, int top, int width, int height) {
    control.setGeometry(twipsRect(left, top, width, height));
}

Button::Button(QWidget* parent, const QString& caption) : QPushButton(caption, parent) {
    // A plain window has no default button, so without this a focused button ignores Enter.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
}

void Button::setBackColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Button, colour);
    setPalette(p);
}

QSize Button::sizeHint() const {
    return size();
}
QSize Button::minimumSizeHint() const {
    return {0, 0};
}

void Button::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    option.text = caption;
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    style()->drawItemText(&painter, contents, Qt::AlignCenter | Qt::TextWordWrap, option.palette,
                          isEnabled(), caption, QPalette::ButtonText);
}

TextBox::TextBox(QWidget* parent, const QString& text) : QLineEdit(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void TextBox::setBackColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

QColor TextBox::backColor() const {
    return palette().color(QPalette::Base);
}

std::optional<double> TextBox::number() const {
    const QString now = text();
    if (!parsed_ || now != parsedText_) {
        parsedNumber_ = NumberOf(now);
        parsedText_ = now;
        parsed_ = true;
    }
    return parsedNumber_;
}

void TextBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        parsed_ = false;
    }
    QLineEdit::changeEvent(event);
}

Label::Label(QWidget* parent, const QString& caption) : QLabel(caption, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    // Opaque in the window colour, as the frames are: a figure drawn behind does not show
    // through the caption. In a frame the opaque panel is already behind it, and the style may
    // shade the panel apart from the window colour, where a fill of its own would show as a patch.
    if (qobject_cast<QGroupBox*>(parent) == nullptr) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }
}

void Label::setForeColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

Frame::Frame(QWidget* parent, const QString& caption) : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

HScrollBar::HScrollBar(QWidget* parent, int minimum, int maximum, int value)
    : QScrollBar(Qt::Horizontal, parent) {
    const QSignalBlocker quiet(this);
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setValue(value);
    setFocusPolicy(Qt::StrongFocus);
    // A drag of the thumb is one change, made when it is let go, not one per value passed.
    setTracking(false);
    // The program never sets the value after this, so every change comes from the user.
    connect(this, &QScrollBar::valueChanged, this, &HScrollBar::Change);
}

void HScrollBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        triggerAction(SliderSingleStepSub);
        event->accept();
        return;
    case Qt::Key_Right:
        triggerAction(SliderSingleStepAdd);
        event->accept();
        return;
    default:
        QScrollBar::keyPressEvent(event);
    }
}

void HScrollBar::mousePressEvent(QMouseEvent* event) {
    // A click in the trough is a step of one, as everywhere else. Styles may make it jump the
    // thumb to the pointer instead: the left button in some, the middle button in most (Fusion
    // among them); a middle click that the style ignores steps too, like the left one.
    const bool left = event->button() == Qt::LeftButton;
    const bool middle = event->button() == Qt::MiddleButton;
    if ((left || middle) && (event->buttons() & ~event->button()) == Qt::NoButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QStyle::SubControl part = style()->hitTestComplexControl(
            QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
        const bool inTrough =
            part == QStyle::SC_ScrollBarAddPage || part == QStyle::SC_ScrollBarSubPage;
        const bool jumps =
            middle ||
            style()->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition, &option, this) != 0;
        if (inTrough && jumps) {
            triggerAction(part == QStyle::SC_ScrollBarAddPage ? SliderPageStepAdd
                                                              : SliderPageStepSub);
            event->accept();
            return;
        }
        if (middle) {
            // Elsewhere the middle button does nothing: on the thumb it would start a drag of
            // many steps.
            event->accept();
            return;
        }
    }
    QScrollBar::mousePressEvent(event);
}

} // namespace engine
