#include "windows/plot_actions.h"

#include "document/construction_menu.h"
#include "document/plot_document.h"
#include "figure/figure_menu.h"
#include "player/construction_player.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <functional>

namespace windows {

namespace {

// When an entry is enabled.
enum class Enabled { Always, WhilePlayable, WhileUndoable, WhileRedoable, WhileOffered };

// What a focused text box does with an entry's keys: what Qt's own line edit does with them
// (it keeps Ctrl+C, for one), its own undo or redo, or nothing, so that they reach the window.
enum class InTextBox { AsQt, Undoes, Redoes, PassesOn };

// One entry of the menu; no text: a separator; a submenu: the entry that opens it.
struct Row {
    QString text;
    QList<QKeySequence> keys;
    Enabled enabled = Enabled::Always;
    InTextBox inTextBox = InTextBox::AsQt;
    std::function<void()> work;
    QAction** made = nullptr;
    QMenu* submenu = nullptr;
};

QList<QKeySequence> keys(QKeySequence::StandardKey standard) {
    return QKeySequence::keyBindings(standard);
}

// The standard keys and those the other desktops use, each once.
QList<QKeySequence> keys(QKeySequence::StandardKey standard, const QList<QKeySequence>& more) {
    QList<QKeySequence> all = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : more) {
        if (!all.contains(key)) {
            all << key;
        }
    }
    return all;
}

} // namespace

PlotActions::PlotActions(QWidget& window, figure::FigureMenu& figure,
                         document::ConstructionMenu& construction,
                         player::ConstructionPlayer& player, document::PlotDocument& document)
    : QObject(&window), document_(document) {
    QMenu& menu = *figure.menu();
    QAction* open = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* exporting = nullptr;
    QAction* copy = nullptr;
    QAction* print = nullptr;
    // The constructions saved or opened lately, those still there; filled as the menu opens.
    auto* recent = new QMenu(QStringLiteral("Costruzioni recenti"), &menu);
    recent->setAccessibleName(QStringLiteral("Costruzioni recenti"));
    document::ConstructionMenu* files = &construction;
    figure::FigureMenu* figures = &figure;
    const QList<Row> table{
        {QStringLiteral("Apri costruzione\u2026"), keys(QKeySequence::Open), Enabled::Always,
         InTextBox::AsQt, [files] { files->open(); }, &open},
        {QStringLiteral("Salva costruzione"), keys(QKeySequence::Save), Enabled::Always,
         InTextBox::AsQt, [files] { files->save(); }, &save},
        // Windows has no Save As key: the one the other desktops use.
        {QStringLiteral("Salva costruzione con nome\u2026"),
         keys(QKeySequence::SaveAs).isEmpty()
             ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}
             : keys(QKeySequence::SaveAs),
         Enabled::Always, InTextBox::AsQt, [files] { files->saveAs(); }, &saveAs},
        {QStringLiteral("Costruzioni recenti"),
         {},
         Enabled::Always,
         InTextBox::AsQt,
         {},
         nullptr,
         recent},
        {},
        // No standard key exports: Ctrl+E, on every platform. A text box would take it for the
        // end of its line (End does that too): the export is reached from the whole window.
        {QStringLiteral("Esporta figura\u2026"),
         {QKeySequence(Qt::CTRL | Qt::Key_E)},
         Enabled::Always,
         InTextBox::PassesOn,
         [figures] { figures->exportFigure(); },
         &exporting},
        {QStringLiteral("Copia figura"), keys(QKeySequence::Copy), Enabled::Always, InTextBox::AsQt,
         [figures] { figures->copyFigure(); }, &copy},
        {QStringLiteral("Stampa figura\u2026"), keys(QKeySequence::Print), Enabled::Always,
         InTextBox::AsQt, [figures] { figures->printFigure(); }, &print},
        // Plays the most recent curve set over the plot.
        {QStringLiteral("Mostra la costruzione"),
         {QKeySequence(Qt::Key_F5)},
         Enabled::WhilePlayable,
         InTextBox::AsQt,
         [&player] { player.play(); },
         &showConstruction_},
        {},
        // For the curve sets, a clearing or an opening.
        {QStringLiteral("Annulla"), keys(QKeySequence::Undo), Enabled::WhileUndoable,
         InTextBox::Undoes, [this] { document_.undo(); }, &undo_},
        {QStringLiteral("Ripeti"),
         keys(QKeySequence::Redo,
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}),
         Enabled::WhileRedoable, InTextBox::Redoes, [this] { document_.redo(); }, &redo_},
        // The hot exit's, which does their work.
        {QStringLiteral("Riapri il lavoro non salvato"),
         {},
         Enabled::WhileOffered,
         InTextBox::AsQt,
         {},
         &reopen_},
        {QStringLiteral("Scarta il lavoro non salvato"),
         {},
         Enabled::WhileOffered,
         InTextBox::AsQt,
         {},
         &discard_},
    };

    for (const Row& row : table) {
        if (row.submenu != nullptr) {
            menu.addMenu(row.submenu);
            continue;
        }
        if (row.text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // Active wherever the focus is in the window; the caption without its ellipsis is the
        // tool tip a screen reader reads out.
        auto* action = new QAction(row.text, &window);
        action->setShortcuts(row.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        action->setToolTip(QString(row.text).remove(QChar(0x2026)));
        window.addAction(action);
        menu.addAction(action);
        if (row.work) {
            connect(action, &QAction::triggered, this, row.work);
        }
        switch (row.enabled) {
        case Enabled::Always:
        case Enabled::WhileUndoable:
        case Enabled::WhileRedoable:
            break;
        case Enabled::WhilePlayable:
            action->setEnabled(false);
            connect(&player, &player::ConstructionPlayer::availabilityChanged, action,
                    &QAction::setEnabled);
            break;
        case Enabled::WhileOffered:
            action->setEnabled(false);
            action->setVisible(false);
            break;
        }
        switch (row.inTextBox) {
        case InTextBox::AsQt:
            break;
        case InTextBox::Undoes:
            undoKeys_ << row.keys;
            break;
        case InTextBox::Redoes:
            redoKeys_ << row.keys;
            break;
        case InTextBox::PassesOn:
            passedOn_ << row.keys;
            break;
        }
        *row.made = action;
    }
    connect(&document_, &document::PlotDocument::stepsChanged, this, &PlotActions::updateUndo);
    updateUndo();
    figure.setEntries(exporting, copy, print);
    construction.setEntries(open, save, saveAs, recent);
    connect(&menu, &QMenu::aboutToShow, &construction, &document::ConstructionMenu::fillRecent);

    // What Qt's line edit does not do of the table's text box column.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        box->installEventFilter(this);
    }
}

void PlotActions::updateUndo() {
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

bool PlotActions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr) {
        return false;
    }
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    if (event->type() == QEvent::ShortcutOverride && passedOn_.contains(pressed)) {
        // Left to the window, whose shortcut fires.
        event->ignore();
        return true;
    }
    const bool undoKey = undoKeys_.contains(pressed);
    const bool redoKey = redoKeys_.contains(pressed);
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
