#pragma once

#include "figure/export.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace figure {

class RecordingCanvas;

// Where a figure is saved and in which format: the name's own extension when it is one of the
// four formats', else the chosen filter's, whose extension is then added.
struct FigureFile {
    QString path;
    FigureFormat format = FigureFormat::Png;
};
FigureFile figureFile(const QString& typed, FigureFormat filterFormat);

// The filters of the save dialog, in the order of FigureFormat, and the format of one of them.
QStringList figureFilters();
FigureFormat filterFormat(const QString& filter);

// The figure's context menu and shortcuts on a window: "Salva figura…" (Ctrl+S), "Copia figura"
// (Ctrl+C, which a focused text box keeps for its own text) and "Stampa figura…" (Ctrl+P). The
// menu opens on a right click on the window's canvas (not on a control), and with the Menu key
// or Shift+F10 wherever the focus is, except in a text box, which has its own.
class FigureMenu : public QObject {
    Q_OBJECT

public:
    FigureMenu(QWidget& window, RecordingCanvas& canvas);
    ~FigureMenu() override;

    // Adds an entry to the menu and its keys to the window, active wherever the focus is in the
    // window; the caption without its ellipsis is the tool tip a screen reader reads out. A
    // standard key brings every binding the platform has for it.
    QAction* addEntry(const QString& text, const QKeySequence& keys);
    QAction* addEntry(const QString& text, QKeySequence::StandardKey keys);

    QAction* saveAction() const { return save_; }
    QAction* copyAction() const { return copy_; }
    QAction* printAction() const { return print_; }
    QMenu* menu() const { return menu_.get(); }

    // The entries' work. The dialogs are Qt's own; saving to a name goes through saveAs, which
    // reports a failure in the program's message box.
    void saveFigure();
    void copyFigure();
    void printFigure();
    bool saveAs(const QString& typed, FigureFormat filterFormat);

    // The folder and format the next save dialog starts with.
    QString lastFolder() const { return folder_; }
    FigureFormat lastFormat() const { return format_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addEntry(const QString& text, const QList<QKeySequence>& keys);
    void popup(const QPoint& globalPosition);

    QWidget& window_;
    RecordingCanvas& canvas_;
    // Not a child widget of the window: the window's controls are the ones its table lists.
    std::unique_ptr<QMenu> menu_;
    QAction* save_;
    QAction* copy_;
    QAction* print_;
    QString folder_;
    FigureFormat format_ = FigureFormat::Png;
};

} // namespace figure
