#include "figure/figure_menu.h"

#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "figure/figure.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <array>

namespace figure {

namespace {

struct FormatName {
    FigureFormat format;
    const char* extension;
    const char* filter;
};

constexpr std::array<FormatName, 4> kFormats = {{
    {FigureFormat::Png, "png", "Immagine PNG (*.png)"},
    {FigureFormat::Svg, "svg", "Disegno vettoriale SVG (*.svg)"},
    {FigureFormat::Pdf, "pdf", "Documento PDF (*.pdf)"},
    {FigureFormat::Tikz, "tex", "Figura TikZ per LaTeX (*.tex)"},
}};

const FormatName& named(FigureFormat format) {
    for (const FormatName& name : kFormats) {
        if (name.format == format) {
            return name;
        }
    }
    return kFormats[0];
}

// From about this many curve sets a save or a copy takes half a second or more (an SVG of 100
// sets takes about 0.2 s, of 10,000 sets many seconds).
constexpr std::size_t kLongFigure = 300;

// The busy cursor while a long figure is written.
class BusyCursor {
public:
    explicit BusyCursor(const Figure& figure) : busy_(figure.curveSets() >= kLongFigure) {
        if (busy_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Shown before the work starts, not after.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    ~BusyCursor() {
        if (busy_) {
            QApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool busy_;
};

} // namespace

FigureFile figureFile(const QString& typed, FigureFormat filterFormat) {
    const QString suffix = QFileInfo(typed).suffix().toLower();
    for (const FormatName& name : kFormats) {
        if (suffix == QLatin1String(name.extension)) {
            return {typed, name.format};
        }
    }
    return {typed + QLatin1Char('.') + QLatin1String(named(filterFormat).extension), filterFormat};
}

QStringList figureFilters() {
    QStringList filters;
    for (const FormatName& name : kFormats) {
        filters << QString::fromUtf8(name.filter);
    }
    return filters;
}

FigureFormat filterFormat(const QString& filter) {
    for (const FormatName& name : kFormats) {
        if (filter == QString::fromUtf8(name.filter)) {
            return name.format;
        }
    }
    return FigureFormat::Png;
}

FigureMenu::FigureMenu(QWidget& window, RecordingCanvas& canvas)
    : QObject(&window), window_(window), canvas_(canvas), menu_(std::make_unique<QMenu>()),
      folder_(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)) {
    menu_->setAccessibleName(QStringLiteral("Figura"));
    const auto entry = [this](const QString& text, QKeySequence::StandardKey keys,
                              void (FigureMenu::*work)()) {
        QAction* action = addEntry(text, keys);
        connect(action, &QAction::triggered, this, work);
        return action;
    };
    save_ =
        entry(QStringLiteral("Salva figura\u2026"), QKeySequence::Save, &FigureMenu::saveFigure);
    copy_ = entry(QStringLiteral("Copia figura"), QKeySequence::Copy, &FigureMenu::copyFigure);
    print_ =
        entry(QStringLiteral("Stampa figura\u2026"), QKeySequence::Print, &FigureMenu::printFigure);
    window_.installEventFilter(this);
    // Shift+F10 reaches the window as a key when the focused control does not take it.
    for (QWidget* child : window_.findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

FigureMenu::~FigureMenu() = default;

QAction* FigureMenu::addEntry(const QString& text, const QKeySequence& keys) {
    return addEntry(text, QList<QKeySequence>{keys});
}

QAction* FigureMenu::addEntry(const QString& text, QKeySequence::StandardKey keys) {
    return addEntry(text, QKeySequence::keyBindings(keys));
}

QAction* FigureMenu::addEntry(const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, &window_);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    action->setToolTip(QString(text).remove(QChar(0x2026)));
    window_.addAction(action);
    menu_->addAction(action);
    return action;
}

bool FigureMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && watched == &window_) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            // Only on the plot itself: a control under the pointer keeps its own (or none).
            QWidget* under = window_.childAt(menuEvent->pos());
            if (under != nullptr && under != &canvas_.canvas()) {
                return false;
            }
            popup(menuEvent->globalPos());
        } else {
            popup(window_.mapToGlobal(window_.rect().center()));
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A text box that ignores the key passes it up to its frame, so the one that keeps it
        // is the focused control, not the one the key reached.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier &&
            qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr) {
            popup(window_.mapToGlobal(window_.rect().center()));
            return true;
        }
    }
    return false;
}

void FigureMenu::popup(const QPoint& globalPosition) {
    menu_->popup(globalPosition);
}

void FigureMenu::saveFigure() {
    QFileDialog dialog(&window_, QStringLiteral("Salva figura"), folder_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's own dialog, in Italian like the windows: a desktop's platform theme (GTK's under
    // GNOME) would put its toolkit's dialog here instead, in the system's language, keeping its
    // own settings and recent files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setNameFilters(figureFilters());
    dialog.selectNameFilter(QString::fromUtf8(named(format_).filter));
    dialog.setDefaultSuffix(QString::fromLatin1(named(format_).extension));
    dialog.selectFile(QStringLiteral("morventa.") + QLatin1String(named(format_).extension));
    // A name typed without an extension gets the shown filter's, before the dialog asks about
    // overwriting.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromLatin1(named(filterFormat(filter)).extension));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString typed = dialog.selectedFiles().constFirst();
    const FigureFormat filter = filterFormat(dialog.selectedNameFilter());
    // The dialog asked about the name as typed; a name that gets an extension here is asked
    // about as the dialog would, in its words.
    const FigureFile file = figureFile(typed, filter);
    if (file.path != typed && QFileInfo::exists(file.path) &&
        QMessageBox::warning(&window_, dialog.windowTitle(),
                             QCoreApplication::translate(
                                 "QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                 .arg(QFileInfo(file.path).fileName()),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    saveAs(typed, filter);
}

bool FigureMenu::saveAs(const QString& typed, FigureFormat filter) {
    const FigureFile file = figureFile(typed, filter);
    QString reason;
    {
        const BusyCursor busy(canvas_.figure());
        reason = writeFigureFile(FigureExport(canvas_), file.path, file.format);
    }
    if (!reason.isEmpty()) {
        engine::MsgBox(QStringLiteral("Impossibile salvare la figura: ") + reason);
        return false;
    }
    // Only a folder that took a file is offered again: the dialog itself can stall on some
    // that cannot (reading a device node under /proc, say).
    folder_ = QFileInfo(file.path).absolutePath();
    format_ = file.format;
    return true;
}

void FigureMenu::copyFigure() {
    const BusyCursor busy(canvas_.figure());
    QGuiApplication::clipboard()->setMimeData(FigureExport(canvas_).mimeData());
}

void FigureMenu::printFigure() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("MORVENTA"));
    QPrintDialog dialog(&printer, &window_);
    dialog.setWindowTitle(QStringLiteral("Stampa figura"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const BusyCursor busy(canvas_.figure());
    FigureExport(canvas_).print(printer);
}

} // namespace figure
