/*
 * Reads constructions from disk and writes them back, and words the messages for when either
 * fails. Loading checks the path first, then reads a bounded number of bytes and gives them to the
 * parser; saving turns the construction into text and puts it in place in one step. Failures
 * travel as Italian reason strings: a load pairs one with an empty construction, and a save gives
 * an empty string on success.
 */
#include "document/construction_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string>
#include <variant>

namespace document {

namespace {

QString reasonOf(const ReadError& error) {
    return QString::fromStdString(describe(error));
}

// The system's reason, or a plain one when it gives none.
QString systemReason(const QFileDevice& file) {
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("errore di scrittura") : reason;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file without read permission gets a plain Italian reason; other failures to open get
        // the system's text.
        return {std::nullopt,
                info.isReadable() ? systemReason(file) : QStringLiteral("permesso negato")};
    }
    // One byte beyond the bound shows a file that grew since its size was taken.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxFileBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        return {std::nullopt, systemReason(file)};
    }
    // The view borrows bytes, which outlives the call, and carries its length, so a zero byte in
    // the file does not cut the text short.
    std::variant<Construction, ReadError> read = readConstruction(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const auto* error = std::get_if<ReadError>(&read)) {
        return {std::nullopt, reasonOf(*error)};
    }
    return {std::move(std::get<Construction>(read)), QString()};
}

QString saveConstruction(const QString& path, const Construction& construction) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("\u00e8 una cartella");
    }
    if (!info.absoluteDir().exists()) {
        return QStringLiteral("la cartella non esiste");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return systemReason(file);
    }
    const std::string text = writeConstruction(construction);
    // A short write counts as a failure too. The reason is copied before cancelWriting, which sets
    // an error text of its own.
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        QString reason = systemReason(file);
        file.cancelWriting();
        return reason;
    }
    // The file takes the new text only here, by a rename; until then an older one is intact.
    if (!file.commit()) {
        return systemReason(file);
    }
    return {};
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
