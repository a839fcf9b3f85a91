#include "engine/messages.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

namespace engine {

namespace {

MessageSink& sink() {
    static MessageSink current;
    return current;
}

unsigned long& given() {
    static unsigned long count = 0;
    return count;
}

// Qt's own title bar: three 22-pixel buttons, 5 pixels apart, inside a 3-pixel border.
constexpr int kClientSideButtonsWidth = 3 * (22 + 5) + 3;

// The window that took the user's last press of a mouse button or a key.
class InputWatch : public QObject {
public:
    using QObject::QObject;

    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                window_ = widget->window();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

QPointer<InputWatch>& inputWatch() {
    static QPointer<InputWatch> watch;
    return watch;
}

// The window the box belongs to: the active one or, where the platform has not told Qt yet
// which one is (under Wayland a button's handler may run before the activation arrives), the
// one whose button or key raised it. Parentless, a compositor places the box as a window of its
// own, anywhere on the screen.
QWidget* owner() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    QWidget* pressed = inputWatch() ? inputWatch()->window() : nullptr;
    return pressed != nullptr && pressed->isVisible() ? pressed : nullptr;
}

} // namespace

QString applicationTitle() {
    return QStringLiteral("MORVENTA");
}

int messageBoxMinimumWidth() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Decorated by Qt itself: a 14-pixel title centred across the box, cut off before the
        // three buttons on its right.
        QFont titleFont = QApplication::font();
        titleFont.setPixelSize(14);
        return QFontMetrics(titleFont).horizontalAdvance(applicationTitle()) +
               2 * kClientSideButtonsWidth;
    }
    // The title is drawn by the window manager, usually in a bold face of the desktop's font,
    // beside its buttons; a box sized for a short text alone shows it elided.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(applicationTitle()) +
           kTitleBarButtonsAllowance;
}

unsigned long messagesGiven() {
    return given();
}

void MsgBox(const QString& text) {
    ++given();
    if (sink()) {
        sink()(text);
        return;
    }
    // Its parent's window becomes the box's transient parent, which the compositor places it over.
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, owner());
    // The box fixes its own size from its contents, so a minimum width is given as a spacer
    // across its layout rather than by setMinimumWidth.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(
            new QSpacerItem(messageBoxMinimumWidth(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void followUserInput() {
    if (!inputWatch()) {
        inputWatch() = new InputWatch(qApp);
        qApp->installEventFilter(inputWatch());
    }
}

void setMessageSink(MessageSink sink_) {
    sink() = std::move(sink_);
}

} // namespace engine
