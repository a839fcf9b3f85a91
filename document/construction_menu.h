#pragma once

#include "document/construction_file.h"
#include "document/file_stamp.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace document {

class PlotDocument;

// What the plot offers its construction entries.
class ConstructionPlot {
public:
    virtual ~ConstructionPlot() = default;

    // The plot as a construction: the segment values, the calibration factor and the curve sets
    // drawn since it was last cleared.
    virtual Construction construction() const = 0;
    // Clears the plot and draws the construction's sets, in order and in their colours, as the
    // buttons would on this screen; takes its segment values and the colour counter after its
    // last set. goOn is asked after each set; when it says no, the plot is left as it was before
    // and the answer is false.
    virtual bool openConstruction(const Construction& construction,
                                  const std::function<bool(std::size_t done)>& goOn) = 0;
};

// The construction's saving and opening, for its entries on the window's menu: "Apri
// costruzione…", "Salva costruzione" (to the file last saved or opened, else as "Salva
// costruzione con nome…") and "Salva costruzione con nome…", through Qt's own file dialogs, and
// "Costruzioni recenti". A file dropped onto the window opens too. Opening over curve sets not
// saved asks first.
class ConstructionMenu : public QObject {
    Q_OBJECT

public:
    ConstructionMenu(QWidget& window, ConstructionPlot& plot, PlotDocument& document);

    // The entries that do this work, made by what shows the window.
    void setEntries(QAction* openAction, QAction* saveAction, QAction* saveAsAction,
                    QMenu* recentMenu);

    QAction* openAction() const { return open_; }
    QAction* saveAction() const { return save_; }
    QAction* saveAsAction() const { return saveAs_; }

    // The entries' work.
    void open();
    void save();
    void saveAs();

    // Saving and opening a named file; a failure is reported in the program's message box and
    // changes nothing. Opening asks first, if asked to, when the plot holds sets not saved.
    bool saveTo(const QString& path);
    bool openFrom(const QString& path, bool askFirst);
    // A construction already read from the file: opened without asking. From
    // OpeningProgress::kLongOpening sets on, a progress dialog can stop it: false then, and the
    // plot is as it was.
    bool openRead(const QString& path, const Construction& construction);
    // The same for a construction read earlier, the file then as the stamp took it before it was
    // read: a change made since is asked about at the next save.
    bool openRead(const QString& path, const Construction& construction, const FileStamp& stamp);
    // Work kept by the hot exit, opened as a file is but belonging to none: Ctrl+S asks for a
    // name, and no file the user named is written over.
    bool openKept(const Construction& construction);

    // What a save would write now.
    Construction currentConstruction() const { return plot_.construction(); }
    // The file Ctrl+S saves to (empty until one is saved or opened).
    QString currentFile() const;
    // Whether the plot holds sets that are neither in the file last saved or opened nor none.
    bool hasUnsavedSets() const;
    // The constructions of "Costruzioni recenti", newest first: those saved or opened lately,
    // at most ten, that still exist.
    QStringList recentFiles() const;
    QMenu* recentMenu() const { return recent_; }
    // Lists them in "Costruzioni recenti", as the menu opens.
    void fillRecent();

signals:
    // The plot was saved or opened: what counts as saved changed.
    void fileChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openConstruction(const Construction& construction);
    // The folder and the file kept for the next time, the next run too.
    void remember(const QString& path);
    QString askForName(bool saving);
    bool confirmDiscard();
    enum class ChangedElsewhere { Overwrite, SaveAs, Cancel };
    ChangedElsewhere askChangedElsewhere();

    QWidget& window_;
    ConstructionPlot& plot_;
    PlotDocument& document_;
    QAction* open_ = nullptr;
    QAction* save_ = nullptr;
    QAction* saveAs_ = nullptr;
    // The file as it was opened or last saved here, to tell a change made by another program.
    FileStamp stamp_;
    QString folder_;
    QMenu* recent_ = nullptr;
};

} // namespace document
