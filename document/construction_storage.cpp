#include "document/construction_storage.h"

#include "saving/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <variant>

namespace document {

namespace {

QString reasonOf(const ReadError& error) {
    return QString::fromStdString(describe(error));
}

// The system's reason for a failed open or read, in Italian: Qt's own text follows the system's
// language.
QString systemReason(const QFileDevice& file, int error) {
    if (error != 0) {
        return saving::systemReason(error);
    }
    return file.error() == QFileDevice::OpenError ? QStringLiteral("impossibile aprire il file")
                                                  : QStringLiteral("errore di lettura");
}

} // namespace

LoadedConstruction loadConstruction(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {std::nullopt, QStringLiteral("il file non esiste")};
    }
    if (info.isDir()) {
        return {std::nullopt, QStringLiteral("\u00e8 una cartella, non un file")};
    }
    // A device or a pipe could be endless or never answer.
    if (!info.isFile()) {
        return {std::nullopt, QStringLiteral("non \u00e8 un file ordinario")};
    }
    if (const std::optional<ReadError> tooLarge = refuseBySize(static_cast<quint64>(info.size()))) {
        return {std::nullopt, reasonOf(*tooLarge)};
    }
    // What an interrupted save left beside it goes now.
    saving::removeInterruptedSaves(info.absolutePath());
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        return {std::nullopt,
                info.isReadable() ? systemReason(file, error) : QStringLiteral("permesso negato")};
    }
    // One byte beyond the bound shows a file that grew since its size was taken.
    errno = 0;
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxFileBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        return {std::nullopt, systemReason(file, errno)};
    }
    std::variant<Construction, ReadError> read = readConstruction(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const auto* error = std::get_if<ReadError>(&read)) {
        return {std::nullopt, reasonOf(*error)};
    }
    return {std::move(std::get<Construction>(read)), QString()};
}

QString saveConstruction(const QString& path, const Construction& construction) {
    // A file the program would refuse is not written: the work stays on the plot, and an older
    // file as it was.
    if (std::optional<ReadError> tooMany = refuseToWrite(construction)) {
        return reasonOf(*tooMany);
    }
    const std::string text = writeConstruction(construction);
    return saving::writeWhole(path,
                              QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString openFailure(const QString& path, const QString& reason) {
    // Both values go in with one call to arg, so a path that itself contains %2 is not filled in
    // with the reason.
    return QStringLiteral("Impossibile aprire la costruzione: %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString saveFailure(const QString& path, const QString& reason) {
    return QStringLiteral("Impossibile salvare la costruzione: %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString constructionFilter() {
    return QStringLiteral("Costruzioni MORVENTA (*.morventa)");
}

} // namespace document
