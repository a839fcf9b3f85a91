#include "windows/plot_actions.h"

#include "document/plot_document.h"
#include "figure/figure_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace windows {

UndoEntries::UndoEntries(QWidget& window, figure::FigureMenu& menu,
                         document::PlotDocument& document)
    : QObject(&window), document_(document) {
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redoKeys.contains(keys)) {
            redoKeys << keys;
        }
    }
    menu.addSeparator();
    undo_ = menu.addEntry(QStringLiteral("Annulla"), QKeySequence::Undo);
    redo_ = menu.addEntry(QStringLiteral("Ripeti"), redoKeys);
    connect(undo_, &QAction::triggered, &document_, &document::PlotDocument::undo);
    connect(redo_, &QAction::triggered, &document_, &document::PlotDocument::redo);
    connect(&document_, &document::PlotDocument::stepsChanged, this, &UndoEntries::update);
    update();
    // A text box keeps the undo and redo keys for its own typing, as it keeps Ctrl+C.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        box->installEventFilter(this);
    }
}

void UndoEntries::update() {
    const document::Step* undoable = document_.nextUndo();
    const document::Step* redoable = document_.nextRedo();
    const QUndoStack& stack = document_.undoStack();
    undo_->setText(undoable != nullptr ? QStringLiteral("Annulla ") + stack.undoText()
                                       : QStringLiteral("Annulla"));
    redo_->setText(redoable != nullptr ? QStringLiteral("Ripeti ") + stack.redoText()
                                       : QStringLiteral("Ripeti"));
    undo_->setToolTip(undo_->text());
    redo_->setToolTip(redo_->text());
    undo_->setEnabled(undoable != nullptr);
    redo_->setEnabled(redoable != nullptr);
}

bool UndoEntries::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr) {
        return false;
    }
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const bool undoKey = undo_->shortcuts().contains(pressed);
    const bool redoKey = redo_->shortcuts().contains(pressed);
    if (!undoKey && !redoKey) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The box takes the key, so the window's shortcut does not fire.
        event->accept();
        return true;
    }
    if (undoKey) {
        box->undo();
    } else {
        box->redo();
    }
    return true;
}

} // namespace windows
