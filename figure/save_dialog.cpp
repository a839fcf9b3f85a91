#include "figure/save_dialog.h"

#include "engine/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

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

// Extensions of picture formats the figure is not written in: a name with one was meant as that
// format, so the filter's extension is not added behind it.
constexpr std::array<const char*, 30> kOtherPictures = {
    "jpg",  "jpeg", "jpe",  "jfif", "gif", "bmp", "dib", "tif", "tiff", "webp",
    "avif", "heic", "heif", "jxl",  "jp2", "ico", "ppm", "pgm", "pbm",  "pnm",
    "xpm",  "xbm",  "tga",  "psd",  "xcf", "eps", "ps",  "ai",  "emf",  "wmf"};

const FormatName& named(FigureFormat format) {
    for (const FormatName& name : kFormats) {
        if (name.format == format) {
            return name;
        }
    }
    return kFormats[0];
}

QString shown(const QString& path) {
    return QStringLiteral("\u00ab") + QDir::toNativeSeparators(path) + QStringLiteral("\u00bb");
}

} // namespace

FigureFile figureFile(const QString& typed, FigureFormat filterFormat) {
    const QFileInfo info(typed);
    QString name = info.fileName();
    // Never meant, and dropped by Windows itself: "foto." takes the filter's extension once.
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace())) {
        name.chop(1);
    }
    if (name.isEmpty()) {
        return {typed, filterFormat,
                QStringLiteral("Manca il nome del file: %1.").arg(shown(typed))};
    }
    if (name.size() >= 2 && name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"')) {
        return {typed, filterFormat,
                QStringLiteral("Il nome %1 \u00e8 tra virgolette: scrivere un solo nome di file, "
                               "senza virgolette intorno.")
                    .arg(shown(info.fileName()))};
    }
    const QString path = typed.left(typed.size() - info.fileName().size()) + name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const FormatName& format : kFormats) {
        if (suffix == QLatin1String(format.extension)) {
            return {path, format.format, {}};
        }
    }
    for (const char* other : kOtherPictures) {
        if (suffix == QLatin1String(other)) {
            return {path, filterFormat,
                    QStringLiteral("La figura non si salva in formato %1 (%2): i suoi formati "
                                   "sono PNG (.png), SVG (.svg), PDF (.pdf) e TikZ (.tex).")
                        .arg(suffix.toUpper(), shown(name))};
        }
    }
    return {
        path + QLatin1Char('.') + QLatin1String(named(filterFormat).extension), filterFormat, {}};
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

QString formatExtension(FigureFormat format) {
    return QString::fromLatin1(named(format).extension);
}

SaveDialog::SaveDialog(QWidget* parent, const QString& path, FigureFormat format)
    : QFileDialog(parent, QStringLiteral("Salva figura"), QFileInfo(path).absolutePath()) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's own dialog, in Italian like the windows: a desktop's platform theme (GTK's under
    // GNOME) would put its toolkit's dialog here instead, in the system's language, keeping its
    // own settings and recent files.
    setOption(QFileDialog::DontUseNativeDialog);
#endif
    setNameFilters(figureFilters());
    selectNameFilter(QString::fromUtf8(named(format).filter));
    // A system's own dialog adds the shown filter's extension to a name without one before it
    // asks about replacing the file.
    setDefaultSuffix(formatExtension(format));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        setDefaultSuffix(formatExtension(filterFormat(filter)));
    });
    selectFile(QFileInfo(path).fileName());
}

bool SaveDialog::replaceAsked(const QString& path) {
    // In the dialog's own words.
    return QMessageBox::warning(this, windowTitle(),
                                QCoreApplication::translate(
                                    "QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                    .arg(QFileInfo(path).fileName()),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void SaveDialog::accept() {
    auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr) {
        // A system's own dialog hands back the one name it was given, asked about as it stood.
        if (selectedFiles().size() == 1) {
            const QString given = selectedFiles().constFirst();
            const FigureFile file = figureFile(given, filterFormat(selectedNameFilter()));
            if (!file.problem.isEmpty()) {
                engine::MsgBox(file.problem);
            } else if (file.path == given || !QFileInfo::exists(file.path) ||
                       replaceAsked(file.path)) {
                chosen_ = file;
                QFileDialog::accept();
            }
        }
        return;
    }
    QString typed = QDir::fromNativeSeparators(nameBox->text());
    if (typed.isEmpty()) {
        return;
    }
    // "~" is the home folder, as in Qt's dialog, unless a file of that name is in the folder.
    const QString folder = directory().absolutePath();
    if ((typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) &&
        !QFileInfo::exists(QDir(folder).filePath(typed))) {
        typed = QDir::homePath() + typed.mid(1);
    }
    const QString path = QDir(folder).absoluteFilePath(typed);
    if (QFileInfo(path).isDir()) {
        // A folder's name opens the folder, as in Qt's dialog.
        setDirectory(path);
        nameBox->clear();
        return;
    }
    const FigureFile file = figureFile(path, filterFormat(selectedNameFilter()));
    if (!file.problem.isEmpty()) {
        engine::MsgBox(file.problem);
        return;
    }
    if (QFileInfo::exists(file.path) && !replaceAsked(file.path)) {
        return;
    }
    chosen_ = file;
    // Past Qt's own accept, which would read the name box again as a list.
    done(QDialog::Accepted);
}

} // namespace figure
