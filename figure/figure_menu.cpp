#include "figure/figure_menu.h"

#include "document/figure_records.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/palette.h"
#include "figure/caption.h"
#include "settings/user_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>

namespace figure {

namespace {

// From about this many curve sets a save or a copy takes half a second or more (an SVG of 100
// sets takes about 0.2 s, of 10,000 sets many seconds).
constexpr std::size_t kLongFigure = 300;

// Writes a long figure on a thread of its own while the event loop runs, so that the window
// keeps painting and the progress dialog answers; its Annulla stops the write, leaving no file
// (and an existing one as it was). Returns what writeFigureFile returns.
QString writeWithProgress(QWidget& window, const FigureExport& figure, const FigureFile& file,
                          std::chrono::milliseconds delay, bool& stopped) {
    QProgressDialog progress(
        QStringLiteral("Salvataggio di \u00ab%1\u00bb\u2026").arg(QFileInfo(file.path).fileName()),
        QStringLiteral("Annulla"), 0, 0, &window);
    progress.setWindowTitle(QStringLiteral("Esporta figura"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Shown by the timer below, never by the dialog's own guess.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
    QString reason;
    bool wasStopped = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        reason = writeFigureFile(
            figure, file.path, file.format,
            [&](int part, int whole) {
                done = part;
                total = whole;
                return !stop.load();
            },
            &wasStopped);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&stop] { stop = true; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        if (total > 0 && !progress.wasCanceled()) {
            progress.setMaximum(total);
            progress.setValue(std::min(done.load(), total.load()));
        }
    });
    // Shown only when the write lasts, and painted at once: a dialog up for a moment before its
    // first paint flashes as an empty window.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &progress, [&progress] {
        progress.show();
        progress.repaint();
    });
    later.start(delay);
    worker->start();
    tick.start(50);
    loop.exec();
    worker->wait();
    stopped = wasStopped;
    return reason;
}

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

// The export's choices kept between runs, each under its own key; the caption's text belongs to
// the figure it was typed for and is not kept.
constexpr QLatin1String kFolderKey("figure/folder");

ExportOptions keptOptions() {
    const auto key = [](const char* name) {
        return QStringLiteral("figure/") + QLatin1String(name);
    };
    const auto within = [](double value, double low, double high) {
        return value >= low && value <= high ? value : 0.0;
    };
    ExportOptions options;
    options.area = settings::number(key("area"), 0) == 1 ? ExportArea::Whole : ExportArea::Drawing;
    const double background = settings::number(key("background"), 0);
    options.background = background == 1   ? ExportBackground::Transparent
                         : background == 2 ? ExportBackground::Screen
                                           : ExportBackground::White;
    options.cmPerUnit = within(settings::number(key("cmPerUnit"), 0), 0.001, 100.0);
    options.widthCm =
        within(settings::number(key("widthCm"), 0), kMinSideCm, kLargestPagePoints / 72.0 * 2.54);
    const double scale = settings::number(key("pngScale"), 1);
    options.pngScale = scale == 2 || scale == 4 ? scale : 1.0;
    options.pngWidth =
        static_cast<int>(within(settings::number(key("pngWidth"), 0), 16, kLargestPngSide));
    options.caption = settings::number(key("caption"), 0) == 1;
    options.fitToPage = settings::number(key("fitToPage"), 1) == 1;
    options.pointNames = settings::number(key("pointNames"), 0) == 1;
    return options;
}

void keepOptions(const ExportOptions& options) {
    const auto key = [](const char* name) {
        return QStringLiteral("figure/") + QLatin1String(name);
    };
    settings::store(key("area"), options.area == ExportArea::Whole ? 1 : 0);
    settings::store(key("background"), options.background == ExportBackground::Transparent ? 1
                                       : options.background == ExportBackground::Screen    ? 2
                                                                                           : 0);
    settings::store(key("cmPerUnit"), options.cmPerUnit);
    settings::store(key("widthCm"), options.widthCm);
    settings::store(key("pngScale"), options.pngScale);
    settings::store(key("pngWidth"), options.pngWidth);
    settings::store(key("caption"), options.caption ? 1 : 0);
    settings::store(key("fitToPage"), options.fitToPage ? 1 : 0);
    settings::store(key("pointNames"), options.pointNames ? 1 : 0);
}

} // namespace

FigureMenu::FigureMenu(QWidget& window, RecordingCanvas& canvas)
    : QObject(&window), window_(window), canvas_(canvas), menu_(std::make_unique<QMenu>()),
      folder_(settings::folder(kFolderKey,
                               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))),
      options_(keptOptions()) {
    menu_->setAccessibleName(QStringLiteral("Figura"));
    window_.installEventFilter(this);
    // Shift+F10 reaches the window as a key when the focused control does not take it.
    for (QWidget* child : window_.findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

FigureMenu::~FigureMenu() = default;

void FigureMenu::setEntries(QAction* exportAction, QAction* copyAction, QAction* printAction) {
    export_ = exportAction;
    copy_ = copyAction;
    print_ = printAction;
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

ExportSnapshot FigureMenu::snapshot() const {
    ExportSnapshot snapshot;
    // The canvas's own pixels over the client area, which the preview crops and recolours: what
    // the screen shows, at once whatever the figure's size.
    const engine::PixelMapping mapping = canvas_.mapping();
    snapshot.pixels = canvas_.canvasImage().copy(mapping.client());
    snapshot.pixels.setDevicePixelRatio(mapping.dpr);
    snapshot.screenBackground = engine::windowColour().rgb();
    ExportOptions drawing;
    drawing.area = ExportArea::Drawing;
    const Frame frame = FigureExport(canvas_, drawing).frame();
    snapshot.drawing = frame.area;
    snapshot.pixelsPerUnitX = frame.unitX;
    snapshot.pixelsPerUnitY = frame.unitY;
    snapshot.offeredCaption = captionText(captionLines(canvas_.figure().snapshot()));
    if (const FigureRecord* last = canvas_.figure().lastCurveSet()) {
        snapshot.segmentOA = last->set.VALa;
    }
    return snapshot;
}

void FigureMenu::exportFigure() {
    ExportDialog choices(snapshot(), ExportDialog::Purpose::File, options_, &window_);
    if (choices.exec() != QDialog::Accepted) {
        return;
    }
    options_ = choices.options();
    keepOptions(options_);
    QString name = QDir(folder_).filePath(QStringLiteral("morventa.") + formatExtension(format_));
    // Until a save works or the dialog is cancelled; a failed one comes back on its name.
    for (;;) {
        SaveDialog dialog(&window_, name, format_);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        const FigureFile file = dialog.chosen();
        if (save(file) != Failed) {
            return;
        }
        name = file.path;
    }
}

bool FigureMenu::saveAs(const QString& typed, FigureFormat filter) {
    const FigureFile file = figureFile(typed, filter);
    if (!file.problem.isEmpty()) {
        engine::MsgBox(file.problem);
        return false;
    }
    return save(file) == Saved;
}

FigureMenu::Outcome FigureMenu::save(const FigureFile& file) {
    const FigureExport figure(canvas_, options_);
    const QString tooLarge = figure.sizeProblem(file.format);
    if (!tooLarge.isEmpty()) {
        engine::MsgBox(tooLarge);
        return Failed;
    }
    bool stopped = false;
    const QString reason = figure.curveSets() >= kLongFigure
                               ? writeWithProgress(window_, figure, file, progressDelay_, stopped)
                               : writeFigureFile(figure, file.path, file.format);
    if (stopped) {
        return Stopped;
    }
    if (!reason.isEmpty()) {
        engine::MsgBox(QStringLiteral("Impossibile salvare la figura: %1: %2")
                           .arg(QDir::toNativeSeparators(file.path), reason));
        return Failed;
    }
    // Only a folder that took a file is offered again: the dialog itself can stall on some
    // that cannot (reading a device node under /proc, say).
    folder_ = QFileInfo(file.path).absolutePath();
    settings::store(kFolderKey, folder_);
    format_ = file.format;
    return Saved;
}

void FigureMenu::copyFigure() {
    const BusyCursor busy(canvas_.figure());
    QGuiApplication::clipboard()->setMimeData(FigureExport(canvas_, options_).mimeData());
}

QString FigureMenu::printFileName() const {
    const QString construction = documentName_ ? documentName_() : QString();
    const QString name = construction.isEmpty()
                             ? QStringLiteral("figura.pdf")
                             : QFileInfo(construction).completeBaseName() + QStringLiteral(".pdf");
    return QDir(folder_).filePath(name);
}

void FigureMenu::printFigure() {
    ExportDialog choices(snapshot(), ExportDialog::Purpose::Print, options_, &window_);
    if (choices.exec() != QDialog::Accepted) {
        return;
    }
    options_ = choices.options();
    keepOptions(options_);
    const FigureExport figure(canvas_, options_);
    QPrinter printer(QPrinter::HighResolution);
    // The page turned as the figure is; the print dialog lets the user turn it otherwise.
    const QSizeF size = figure.pointSize();
    printer.setPageOrientation(size.height() > size.width() ? QPageLayout::Portrait
                                                            : QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("MORVENTA"));
    // Printing to a file proposes this name; a printer, when there is one, stays the choice.
    const QPrinter::OutputFormat format = printer.outputFormat();
    printer.setOutputFileName(printFileName());
    printer.setOutputFormat(format);
    QPrintDialog dialog(&printer, &window_);
    dialog.setWindowTitle(QStringLiteral("Stampa figura"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString problem = figure.printProblem(printer);
    if (!problem.isEmpty()) {
        engine::MsgBox(problem);
        return;
    }
    const BusyCursor busy(canvas_.figure());
    const QString file = printer.outputFileName();
    if (const QString reason = figure::printFigure(figure, printer); !reason.isEmpty()) {
        engine::MsgBox(QStringLiteral("Impossibile salvare la figura: %1: %2")
                           .arg(QDir::toNativeSeparators(file), reason));
        return;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
        folder_ = QFileInfo(file).absolutePath();
        settings::store(kFolderKey, folder_);
    }
}

} // namespace figure
