#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace saving {

// The system's reason for a failed call (an errno value), in the program's own Italian words
// whatever the system's language.
QString systemReason(int error);

// Why no file can be written at the path as it stands, before anything is tried: a part of it
// that is a file ("«…» non è una cartella"), a folder that does not exist, a folder at the path
// itself. Empty when none of these.
QString pathProblem(const QString& path);

// A file written whole or not at all. Everything goes to a temporary file beside it, named as
// only this program names files; commit() replaces the file only after every write, the flush
// and the sync succeeded, by a rename, so an older file stays byte for byte as it was until then.
// The first failure is kept, with its reason in Italian, and every later write fails.
class SafeFile : public QIODevice {
public:
    explicit SafeFile(const QString& path);
    ~SafeFile() override;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Makes the temporary file; empty, or why it could not.
    QString begin();
    // Puts the file in place; empty, or why not (and then nothing changed).
    QString commit();
    // Drops what was written; the file stays as it was.
    void cancel();

    QString failure() const { return failure_; }

    // For a writer that opens the file by name (a printer writing a PDF): the temporary file
    // begin() made, which commit() puts in place as it does what was written here.
    QString temporaryPath() const { return temporary_; }
    // Why writes to the temporary file fail now, found by a write of its own (what is in the file
    // is being dropped anyway): for a writer that tells no reason. A general one if none fails.
    QString writeFailure();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(int error);
    void removeTemporary();

    QString path_;   // the file as named
    QString target_; // where it is written: through a symbolic link, the file it names
    QString temporary_;
    int handle_ = -1; // the temporary file, open (on Unix its descriptor)
    // Where there is no POSIX, the temporary file; kept on every system so that the class has
    // one layout, also in the build of the portable branch that the tests make on Linux.
    QFile staged_;
    QString failure_;
};

// Writes the bytes as a SafeFile does; empty, or the reason.
QString writeWhole(const QString& path, QByteArrayView bytes);

// Removes from the folder the temporary files of saves that did not finish (the program was
// killed, the machine went down): only files named as this program names them, whose process is
// no longer running.
void removeInterruptedSaves(const QString& folder);

// Whether a file name is one of this program's temporary files.
bool isTemporaryName(const QString& name);

} // namespace saving
