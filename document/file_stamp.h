#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace document {

// A file as it was at one moment: its size, time and content. Two stamps of a file are equal
// only if nothing changed it in between.
struct FileStamp {
    qint64 size = -1; // -1: no such file
    QDateTime modified;
    QByteArray hash;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path);

// Whether the file no longer holds what the stamp took: its size or its content differ (a time
// changed alone, as by a copy of the same bytes, changes nothing). A file gone counts as
// unchanged: nothing in it would be overwritten.
bool changedSince(const QString& path, const FileStamp& stamp);

} // namespace document
