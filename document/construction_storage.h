#pragma once

#include "document/construction_file.h"

#include <QString>

#include <optional>

namespace document {

// A construction read from a file, or the reason it was refused, as the message shows it after
// the file's name ("riga 3: numero non valido: «x»").
struct LoadedConstruction {
    std::optional<Construction> construction;
    QString reason;
};

// Reads a construction file. Only a regular file is read, and no more of it than a construction
// can be: a device or a file that is too large is refused before its contents are read.
LoadedConstruction loadConstruction(const QString& path);

// Writes the construction whole or not at all (saving::SafeFile). Gives the reason, in Italian,
// when it could not (a construction beyond the reader's bound is not written either), and then a
// file already there is left byte for byte as it was.
QString saveConstruction(const QString& path, const Construction& construction);

// The messages for a file that cannot be opened or saved.
QString openFailure(const QString& path, const QString& reason);
QString saveFailure(const QString& path, const QString& reason);

// The file filter of the dialogs and the extension a name gets when it has none.
QString constructionFilter();
inline constexpr const char* kConstructionSuffix = "morventa";

} // namespace document
