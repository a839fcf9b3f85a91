#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace document {
class PlotDocument;
} // namespace document

namespace figure {
class FigureMenu;
} // namespace figure

namespace windows {

// Undo and redo on the plot: "Annulla" (the standard Undo keys) takes back the last step and
// "Ripeti" (the standard Redo keys and Ctrl+Y) does it again, on the figure's menu and as the
// window's shortcuts, which a focused text box keeps for its own text. The entries name what
// they would do and are greyed when there is nothing.
class UndoEntries : public QObject {
    Q_OBJECT

public:
    UndoEntries(QWidget& window, figure::FigureMenu& menu, document::PlotDocument& document);

    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    document::PlotDocument& document_;
    QAction* undo_;
    QAction* redo_;
};

} // namespace windows
