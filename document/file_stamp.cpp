#include "document/file_stamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace document {

FileStamp stampOf(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return {info.size(), info.lastModified(), hash.result()};
}

bool changedSince(const QString& path, const FileStamp& stamp) {
    const QFileInfo info(path);
    if (!info.isFile() || stamp.size < 0) {
        return false;
    }
    // Read again even when the size and the time agree: a time is kept to the millisecond or
    // coarser (two seconds on FAT), and an edit of the same length within it is an edit.
    const FileStamp now = stampOf(path);
    return now.size >= 0 && (now.size != stamp.size || now.hash != stamp.hash);
}

} // namespace document
