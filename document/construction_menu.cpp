/*
 * Carries out the opening and saving of constructions for one window: dialogs, the recent list and
 * files dropped on the window. Dialog, list and drop all lead to openFrom, which reads the file,
 * asks about unsaved curves and hands the result to openRead and then to the plot. Every way of
 * saving ends in saveTo. After success these record the file in document_, its state on disk in
 * stamp_ and its path in the recent list, then emit fileChanged; a failure leaves all of these as
 * they were. setEntries must run before fillRecent, which uses the menu it stores.
 */
#include "document/construction_menu.h"

#include "document/construction_storage.h"
#include "document/opening_progress.h"
#include "document/plot_document.h"
#include "engine/messages.h"
#include "settings/user_settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace document {

namespace {

// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData* data) {
    // Several files at once or a remote address give an empty path, which eventFilter takes as
    // nothing to accept.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return {};
    }
    return data->urls().constFirst().toLocalFile();
}

// From about this many curve sets opening takes a moment: the busy cursor shows it.
constexpr std::size_t kLongConstruction = 300;

// The folder the next dialog starts in, and the recent constructions, kept between runs.
constexpr QLatin1String kFolderKey("construction/folder");
constexpr QLatin1String kRecentKey("construction/recent");

} // namespace

// The window is the QObject parent, so it deletes this object along with itself. Accepting drops
// makes Qt send the drag events, and the event filter brings them here without a subclass of the
// window.
ConstructionMenu::ConstructionMenu(QWidget& window, ConstructionPlot& plot, PlotDocument& document)
    : QObject(&window), window_(window), plot_(plot), document_(document),
      folder_(settings::folder(
          kFolderKey, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))) {
    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
}

void ConstructionMenu::setEntries(QAction* openAction, QAction* saveAction, QAction* saveAsAction,
                                  QMenu* recentMenu) {
    open_ = openAction;
    save_ = saveAction;
    saveAs_ = saveAsAction;
    recent_ = recentMenu;
    // Comes after recent_ is stored, since the list is filled through that pointer.
    fillRecent();
}

void ConstructionMenu::open() {
    const QString path = askForName(false);
    if (!path.isEmpty()) {
        openFrom(path, true);
    }
}

// A construction without a file has no name to write to, so it takes the way of saveAs. stamp_
// tells how the file stood when it was last opened or saved here.
void ConstructionMenu::save() {
    if (document_.file().isEmpty()) {
        saveAs();
        return;
    }
    // Another program (a second window of this one, an editor, a colleague on a shared folder)
    // changed the file since: not written over without asking.
    if (changedSince(document_.file(), stamp_)) {
        switch (askChangedElsewhere()) {
        case ChangedElsewhere::Overwrite:
            break;
        case ChangedElsewhere::SaveAs:
            saveAs();
            return;
        case ChangedElsewhere::Cancel:
            return;
        }
    }
    saveTo(document_.file());
}

ConstructionMenu::ChangedElsewhere ConstructionMenu::askChangedElsewhere() {
    QMessageBox box(QMessageBox::Warning, engine::applicationTitle(),
                    QStringLiteral("Il file «%1» è stato modificato da un altro "
                                   "programma dopo che è stato aperto o salvato qui.")
                        .arg(QDir::toNativeSeparators(document_.file())),
                    QMessageBox::NoButton, &window_);
    box.setInformativeText(QStringLiteral(
        "Sovrascrivendolo, le modifiche fatte dall'altro programma andranno perse."));
    QPushButton* overwrite =
        box.addButton(QStringLiteral("Sovrascrivi"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(QStringLiteral("Salva con nome…"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    // Enter leads to saving under another name, which loses nothing, and Escape to cancelling.
    // Overwriting has to be chosen.
    box.setDefaultButton(saveAs);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite) {
        return ChangedElsewhere::Overwrite;
    }
    // A box closed without either of the other two buttons counts as cancelled.
    return box.clickedButton() == saveAs ? ChangedElsewhere::SaveAs : ChangedElsewhere::Cancel;
}

void ConstructionMenu::saveAs() {
    const QString path = askForName(true);
    if (!path.isEmpty()) {
        saveTo(path);
    }
}

// An empty result means the user cancelled, and callers then do nothing. Opening asks for an
// existing file; saving takes a name that does not exist yet.
QString ConstructionMenu::askForName(bool saving) {
    QFileDialog dialog(
        &window_, saving ? QStringLiteral("Salva costruzione") : QStringLiteral("Apri costruzione"),
        folder_);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's own dialog, in Italian like the windows, as the figure's is.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setNameFilter(constructionFilter());
    // Qt adds this to a name typed without a suffix.
    dialog.setDefaultSuffix(QLatin1String(kConstructionSuffix));
    if (saving) {
        dialog.selectFile(document_.file().isEmpty()
                              ? QStringLiteral("costruzione.") + QLatin1String(kConstructionSuffix)
                              : QFileInfo(document_.file()).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void ConstructionMenu::remember(const QString& path) {
    // Kept in the member as well as in the settings, so that the next dialog of this run starts in
    // the same folder.
    folder_ = QFileInfo(path).absolutePath();
    settings::store(kFolderKey, folder_);
    settings::addRecentFile(kRecentKey, path);
}

QStringList ConstructionMenu::recentFiles() const {
    return settings::recentFiles(kRecentKey);
}

void ConstructionMenu::fillRecent() {
    recent_->clear();
    const QStringList files = recentFiles();
    for (const QString& path : files) {
        // "&" would mark a mnemonic; each file by its name, the folder in its tool tip.
        QAction* entry = recent_->addAction(
            QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setToolTip(QDir::toNativeSeparators(path));
        // The path is captured by value, because the action can be triggered long after this list
        // of names is gone.
        connect(entry, &QAction::triggered, this, [this, path] { openFrom(path, true); });
    }
    if (files.isEmpty()) {
        // The submenu stays where it is, so that the entries after it keep their places.
        recent_->addAction(QStringLiteral("Nessuna costruzione recente"))->setEnabled(false);
    }
}

// The document takes the new name only after the file is written, so a failed save leaves the
// former name and its stamp in force.
bool ConstructionMenu::saveTo(const QString& path) {
    const Construction construction = plot_.construction();
    const QString reason = saveConstruction(path, construction);
    if (!reason.isEmpty()) {
        engine::MsgBox(saveFailure(path, reason));
        return false;
    }
    document_.setFile(path);
    document_.markSaved();
    // Taken after the writing: an earlier stamp would make the next save see this one as a change
    // by another program.
    stamp_ = stampOf(path);
    remember(path);
    emit fileChanged();
    return true;
}

bool ConstructionMenu::openFrom(const QString& path, bool askFirst) {
    // Taken before the file is read, so that a change while the question below waits counts.
    const FileStamp stamp = stampOf(path);
    // Read first: a file that cannot be opened is reported without asking anything.
    const LoadedConstruction loaded = loadConstruction(path);
    if (!loaded.construction) {
        engine::MsgBox(openFailure(path, loaded.reason));
        return false;
    }
    // Nothing has been changed up to here, so refusing the question keeps the plot and its file as
    // they are. With askFirst false the curves are replaced without asking.
    if (askFirst && hasUnsavedSets() && !confirmDiscard()) {
        return false;
    }
    return openRead(path, *loaded.construction, stamp);
}

// For a construction already read by the caller; the file's stamp is taken now.
bool ConstructionMenu::openRead(const QString& path, const Construction& construction) {
    return openRead(path, construction, stampOf(path));
}

bool ConstructionMenu::openRead(const QString& path, const Construction& construction,
                                const FileStamp& stamp) {
    // The plot comes first: if it does not open the construction, the document keeps its file name
    // and stamp.
    if (!openConstruction(construction)) {
        return false;
    }
    document_.setFile(path);
    document_.markSaved();
    stamp_ = stamp;
    remember(path);
    emit fileChanged();
    return true;
}

// Opens a construction that belongs to no file. The name is cleared, so the next save asks for
// one, and unlike openRead this neither marks the document saved nor adds to the recent list.
bool ConstructionMenu::openKept(const Construction& construction) {
    if (!openConstruction(construction)) {
        return false;
    }
    document_.setFile({});
    stamp_ = {};
    emit fileChanged();
    return true;
}

bool ConstructionMenu::openConstruction(const Construction& construction) {
    const std::size_t sets = construction.sets.size();
    // A large one shows its progress instead.
    const bool busy = sets >= kLongConstruction && sets < OpeningProgress::kLongOpening;
    // The override cursors form a stack in Qt, so this must be matched by exactly one restore
    // below, whether or not the opening succeeds. From 300 sets up to just below kLongOpening the
    // cursor shows; 299 sets do without.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    OpeningProgress progress(window_, sets);
    const bool opened = plot_.openConstruction(
        construction, [&progress](std::size_t done) { return progress.goOn(done); });
    if (busy) {
        QApplication::restoreOverrideCursor();
    }
    return opened;
}

QString ConstructionMenu::currentFile() const {
    return document_.file();
}

bool ConstructionMenu::hasUnsavedSets() const {
    return document_.hasUnsavedSets();
}

bool ConstructionMenu::confirmDiscard() {
    QMessageBox box(QMessageBox::Question, engine::applicationTitle(),
                    QStringLiteral("Il grafico contiene curve non salvate, che andranno perse.\n"
                                   "Aprire comunque la costruzione?"),
                    QMessageBox::Yes | QMessageBox::No, &window_);
    // Enter keeps the unsaved curves; only an explicit yes discards them.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Returning true ends the event here; false lets the window handle it as usual.
bool ConstructionMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return false;
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // The enter and move events both derive from QDropEvent in Qt, so one cast serves for the
        // two. Qt delivers the drop only if the drag was accepted.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!droppedFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // Copied out now because the drag's data is not to be relied on after the event, while the
        // opening runs later.
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty()) {
            return false;
        }
        drop->acceptProposedAction();
        // Opened once the drop is over: the source waits for its end, and opening may ask.
        QTimer::singleShot(0, this, [this, path] { openFrom(path, true); });
        return true;
    }
    return false;
}

} // namespace document
