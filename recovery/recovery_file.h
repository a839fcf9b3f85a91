#pragma once

#include "document/construction_file.h"
#include "document/file_stamp.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace recovery {

// The one file per user that keeps the plot's work not saved: "recovery.morventa" in the
// program's state folder. Qt 6.4 has no state location of its own: on Linux and the other
// free desktops it is $XDG_STATE_HOME/MORVENTA (~/.local/state/MORVENTA), where later Qt
// versions put QStandardPaths::StateLocation; elsewhere the application's local data folder.
QString recoveryFilePath();

// What the file keeps, and when it was last written.
struct KeptWork {
    document::Construction construction;
    QDateTime when;
};

// The work the file keeps, if it holds any that opens.
std::optional<KeptWork> readKeptWork(const QString& path);

// The file as our last write left it is ours to replace or remove.
using document::FileStamp;
using document::stampOf;

// The work written whole or not at all; an empty reason when it was.
QString writeKeptWork(const QString& path, const document::Construction& construction);

// The bar's words: "È stato conservato il lavoro non salvato del 04/01/2027 alle 19:13
// (3 insiemi di curve)".
QString offerText(const KeptWork& work);

// The program's settings file, which the user may edit: "enabled=false" in its [recovery]
// group turns the hot exit off, as --no-recovery does for one run. The program only reads it.
QString settingsFilePath();
bool enabledInSettings();

} // namespace recovery
