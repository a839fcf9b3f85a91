#pragma once

#include "figure/export.h"
#include "figure/export_dialog.h"
#include "figure/export_options.h"
#include "figure/save_dialog.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QWidget;

namespace figure {

class RecordingCanvas;

// The figure's work on a window: exporting, copying and printing it; and the window's context menu,
// which opens on a right click on the window's canvas (not on a control), and with the Menu key
// or Shift+F10 wherever the focus is, except in a text box, which has its own. What shows the
// window fills the menu and gives the figure's entries, "Esporta figura…", "Copia figura" and
// "Stampa figura…".
class FigureMenu : public QObject {
    Q_OBJECT

public:
    FigureMenu(QWidget& window, RecordingCanvas& canvas);
    ~FigureMenu() override;

    void setEntries(QAction* exportAction, QAction* copyAction, QAction* printAction);

    QAction* exportAction() const { return export_; }
    QAction* copyAction() const { return copy_; }
    QAction* printAction() const { return print_; }
    QMenu* menu() const { return menu_.get(); }

    // The entries' work. Exporting and printing ask for the choices first (the export dialog),
    // then for the file or the printer (Qt's own dialogs); copying takes the last choices. Saving
    // to a name goes through saveAs, which reports a failure in the program's message box, naming
    // the file.
    void exportFigure();
    void copyFigure();
    void printFigure();
    bool saveAs(const QString& typed, FigureFormat filterFormat);

    // The choices of the last export or print, kept while the program runs.
    const ExportOptions& exportOptions() const { return options_; }
    // What the export dialog shows of the figure as it stands.
    ExportSnapshot snapshot() const;

    // The construction the plot holds, whose name a print to a file takes (empty: none).
    void setDocumentName(std::function<QString()> name) { documentName_ = std::move(name); }
    // The file a print to a file proposes: the construction's name, else "figura.pdf", in the
    // last folder used.
    QString printFileName() const;

    // How long a long save runs before its progress dialog is shown.
    void setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

    // The folder and format the next save dialog starts with.
    QString lastFolder() const { return folder_; }
    FigureFormat lastFormat() const { return format_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Outcome { Saved, Failed, Stopped };
    // Writes the file with the choices (a long figure on a thread of its own, with a progress
    // dialog that can stop it), telling a failure in the program's message box.
    Outcome save(const FigureFile& file);
    void popup(const QPoint& globalPosition);

    QWidget& window_;
    RecordingCanvas& canvas_;
    // Not a child widget of the window: the window's controls are the ones its table lists.
    std::unique_ptr<QMenu> menu_;
    QAction* export_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* print_ = nullptr;
    QString folder_;
    FigureFormat format_ = FigureFormat::Png;
    ExportOptions options_;
    std::function<QString()> documentName_;
    std::chrono::milliseconds progressDelay_{500};
};

} // namespace figure
