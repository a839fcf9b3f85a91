#include "engine/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace engine {

namespace {

MessageSink& sink() {
    static MessageSink current;
    return current;
}

} // namespace

QString applicationTitle() {
    return QStringLiteral("MORVENTA");
}

void MsgBox(const QString& text) {
    if (sink()) {
        sink()(text);
        return;
    }
    // The information kind: a box without an icon is laid out too narrow for its title.
    QMessageBox box(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void setMessageSink(MessageSink sink_) {
    sink() = std::move(sink_);
}

} // namespace engine
