#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QWidget;

namespace document {
class ConstructionMenu;
class PlotDocument;
} // namespace document

namespace figure {
class FigureMenu;
} // namespace figure

namespace player {
class ConstructionPlayer;
} // namespace player

namespace windows {

// The plot window's actions, from one table in the order its context menu shows them: each with
// its text, its keys (shortcuts of the whole window), when it is enabled and what it does. A
// focused text box keeps Ctrl+C and the undo and redo keys for its own text and passes Ctrl+E on
// to the window. "Annulla" and "Ripeti" name what they would do and are greyed when there is
// nothing; the hot exit's two entries stay hidden until it offers work kept from another run.
class PlotActions : public QObject {
    Q_OBJECT

public:
    PlotActions(QWidget& window, figure::FigureMenu& figure,
                document::ConstructionMenu& construction, player::ConstructionPlayer& player,
                document::PlotDocument& document);

    QAction* showConstructionAction() const { return showConstruction_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    // Shown, enabled and connected by the hot exit.
    QAction* reopenAction() const { return reopen_; }
    QAction* discardAction() const { return discard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateUndo();

    document::PlotDocument& document_;
    QAction* showConstruction_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* reopen_ = nullptr;
    QAction* discard_ = nullptr;
    // The keys of the table's entries that a focused text box takes for its own undo and redo,
    // and those it leaves to the window.
    QList<QKeySequence> undoKeys_;
    QList<QKeySequence> redoKeys_;
    QList<QKeySequence> passedOn_;
};

} // namespace windows
