#include "engine/messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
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
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The box fixes its own size from its contents, so a minimum width is given as a spacer
    // across its layout rather than by setMinimumWidth.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(
            new QSpacerItem(messageBoxMinimumWidth(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void setMessageSink(MessageSink sink_) {
    sink() = std::move(sink_);
}

} // namespace engine
