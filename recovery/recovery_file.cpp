/*
 * Finds, reads, writes and describes the recovery file, and leaves its format to the document's
 * load and save functions. A failed read gives no value, and a failed write gives a reason in
 * words.
 */
#include "recovery/recovery_file.h"

#include "document/construction_storage.h"
#include "settings/user_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace recovery {

QString recoveryFilePath() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value would make the file depend on the working directory, so it counts as unset.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    const QString folder = state + QLatin1Char('/') + QCoreApplication::applicationName();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#endif
    return folder + QStringLiteral("/recovery.") + QLatin1String(document::kConstructionSuffix);
}

std::optional<KeptWork> readKeptWork(const QString& path) {
    document::LoadedConstruction loaded = document::loadConstruction(path);
    // A missing file and one that does not open end alike: no work to offer.
    if (!loaded.construction) {
        return std::nullopt;
    }
    return KeptWork{std::move(*loaded.construction), QFileInfo(path).lastModified()};
}

// mkpath makes the missing parents too and succeeds when the folder is already there.
QString writeKeptWork(const QString& path, const document::Construction& construction) {
    // The folder may not be there yet on a new account.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return QStringLiteral("impossibile creare la cartella");
    }
    return document::saveConstruction(path, construction);
}

QString offerText(const KeptWork& work) {
    const std::size_t sets = work.construction.sets.size();
    const QDateTime when = work.when.toLocalTime();
    // The first arg fills %1 and %2 in one pass; the later ones take the lowest number left, %3
    // and then %4. One set reads "1 insieme di curve", while 0 takes the plural.
    return QStringLiteral("\u00c8 stato conservato il lavoro non salvato del %1 alle %2 (%3 %4)")
        .arg(when.toString(QStringLiteral("dd/MM/yyyy")), when.toString(QStringLiteral("HH:mm")))
        .arg(sets)
        .arg(sets == 1 ? QStringLiteral("insieme di curve") : QStringLiteral("insiemi di curve"));
}

QString settingsFilePath() {
    return settings::filePath();
}

bool enabledInSettings() {
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // A missing key means enabled. As text, "false", "0" and an empty value turn it off; a
    // misspelt word leaves it on.
    return settings.value(QStringLiteral("recovery/enabled"), true).toBool();
}

} // namespace recovery
