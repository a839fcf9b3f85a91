#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace settings {

// The user's settings file: morventa.conf (INI) in the program's folder of the user's
// configuration folder ($XDG_CONFIG_HOME/MORVENTA/). It holds only what the user chose: the
// export's choices, the last folders used, the recent constructions and whether work not saved
// is kept.
QString filePath();

// A value kept under the key, or the fallback when there is none or it is not a number.
double number(const QString& key, double fallback);
QString text(const QString& key);
void store(const QString& key, const QVariant& value);

// A folder kept under the key when it still exists, else the fallback.
QString folder(const QString& key, const QString& fallback);

// The files most recently used, newest first, at most kRecentFiles; those that no longer exist
// are left out (and kept, should they come back).
inline constexpr int kRecentFiles = 10;
QStringList recentFiles(const QString& key);
// Puts the file first, once.
void addRecentFile(const QString& key, const QString& path);

} // namespace settings
