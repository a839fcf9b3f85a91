/*
 * Reads and writes single keys of one INI file. Each access builds a QSettings of its own on
 * filePath(), so no settings object outlives a call, and a change reaches the disk at the latest
 * when that object is destroyed. Paths are checked against the disk on reading, not on storing.
 */
#include "settings/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace settings {

QString filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/morventa.conf");
}

double number(const QString& key, double fallback) {
    const QSettings settings(filePath(), QSettings::IniFormat);
    bool ok = false;
    // Written by hand, the file may hold anything: only a finite number is taken.
    const double value = settings.value(key).toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString text(const QString& key) {
    const QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

void store(const QString& key, const QVariant& value) {
    QSettings settings(filePath(), QSettings::IniFormat);
    // An unchanged value is not set again, which spares rewriting the file.
    if (settings.value(key) != value) {
        settings.setValue(key, value);
    }
}

QString folder(const QString& key, const QString& fallback) {
    const QString kept = text(key);
    return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : fallback;
}

QStringList recentFiles(const QString& key) {
    const QSettings settings(filePath(), QSettings::IniFormat);
    QStringList existing;
    for (const QString& path : settings.value(key).toStringList()) {
        // Missing files use up none of the ten places: with 12 kept and the newest 3 gone, the
        // other 9 are returned.
        if (existing.size() < kRecentFiles && !path.isEmpty() && QFileInfo(path).isFile() &&
            !existing.contains(path)) {
            existing << path;
        }
    }
    return existing;
}

void addRecentFile(const QString& key, const QString& path) {
    QSettings settings(filePath(), QSettings::IniFormat);
    QStringList files = settings.value(key).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known file up: a, b, c with c added becomes c, a, b.
    files.removeAll(absolute);
    files.prepend(absolute);
    // Room for a few that are missing for now (an unplugged stick), not an endless list.
    while (files.size() > 2 * kRecentFiles) {
        files.removeLast();
    }
    settings.setValue(key, files);
}

} // namespace settings
