/*
 * Replaces a file as a whole: begin opens a temporary file beside the target, writes go into it
 * through QIODevice, and commit renames it over the target, which is untouched until then. The
 * first error stays in failure_, blocks further writes and makes commit drop the temporary file;
 * cancel, which the destructor calls, does the same for a save left unfinished. handle_ is
 * negative while no save is open. Two versions of these steps exist, one on POSIX calls and one on
 * QFile, and a begin that accepts its target also clears old temporary files from the folder.
 */
#include "saving/safe_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>
#include <csignal>

// The portable branch through QFile is what other systems build; the tests build it on Linux
// too (MORVENTA_SAVES_THROUGH_QFILE), so that it is compiled and run where the tests run.
#if defined(Q_OS_UNIX) && !defined(MORVENTA_SAVES_THROUGH_QFILE)
#define MORVENTA_SAVES_POSIX 1
#endif

#if defined(MORVENTA_SAVES_POSIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace saving {

namespace {

// temporaryPattern spells the same mark out again: change both together, or leftovers are no
// longer recognised.
constexpr const char* kTemporaryMark = ".morventa-salvataggio-";
// A temporary file of a process that may still run is left alone unless it is this old.
constexpr qint64 kAbandonedAfterSeconds = 3600;
// Counted in UTF-8 bytes, not in characters: an accented letter takes two or more.
constexpr qsizetype kLongestName = 255;

QString quotedPath(const QString& path) {
    return QStringLiteral("\u00ab") + QDir::toNativeSeparators(path) + QStringLiteral("\u00bb");
}

// Compiled once, at the first call. The dot matches line breaks too, since a file name may hold
// them. The first group is the process id that removeInterruptedSaves reads.
const QRegularExpression& temporaryPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\..*\\.morventa-salvataggio-([0-9]+)-[A-Za-z0-9]{6}$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// ".name.morventa-salvataggio-PID-XXXXXX", the name cut so that the whole fits a folder's limit.
QString temporaryName(const QString& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail = QLatin1String(kTemporaryMark) +
                   QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    for (int i = 0; i < 6; ++i) {
        // bounded(62) gives 0 to 61, the 26 + 26 + 10 characters above; the string's closing zero
        // is not reached. Six of them, as the pattern expects.
        tail += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    }
    QString shortened = name;
    // The tail is kept whole, as the pattern needs it. With process 1234 it takes 22 + 4 + 1 + 6 =
    // 33 bytes and the leading dot one more, so a plain ASCII name is cut to 221.
    while (!shortened.isEmpty() &&
           (QLatin1Char('.') + shortened + tail).toUtf8().size() > kLongestName) {
        shortened.chop(1);
    }
    return QLatin1Char('.') + shortened + tail;
}

} // namespace

// Words for the errno values a save may meet. Labels that some systems lack stand behind #if, so
// that the switch compiles there too.
QString systemReason(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("spazio esaurito sul dispositivo");
#if defined(EDQUOT)
    case EDQUOT:
        return QStringLiteral("spazio concesso all'utente esaurito sul disco");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case EROFS:
        return QStringLiteral("il disco \u00e8 in sola lettura");
    case ENOENT:
        return QStringLiteral("file o cartella inesistente");
    case ENOTDIR:
        return QStringLiteral("una parte del percorso non \u00e8 una cartella");
    case EISDIR:
        return QStringLiteral("\u00e8 una cartella");
    case ENAMETOOLONG:
        return QStringLiteral("nome troppo lungo");
    case EFBIG:
        return QStringLiteral("file troppo grande per il disco");
    case EIO:
        return QStringLiteral("errore di lettura o scrittura del dispositivo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti");
    case EEXIST:
        return QStringLiteral("il file esiste gi\u00e0");
    case EBUSY:
#if defined(ETXTBSY)
    case ETXTBSY:
#endif
        return QStringLiteral("il file \u00e8 in uso");
#if defined(ELOOP)
    case ELOOP:
        return QStringLiteral("troppi collegamenti simbolici nel percorso");
#endif
    case ENOMEM:
        return QStringLiteral("memoria insufficiente");
    case EXDEV:
        return QStringLiteral("il file e la sua copia temporanea sono su dischi diversi");
    case EINVAL:
        return QStringLiteral("nome o operazione non validi per questo disco");
    default:
        // The number is kept, so an error without words of its own can still be looked up.
        return QStringLiteral("errore di sistema n. %1").arg(error);
    }
}

// An empty result means that the path names no folder and that its parent folder exists; it does
// not promise that writing is allowed, which shows when the temporary file is opened.
QString pathProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("\u00e8 una cartella");
    }
    // The nearest part of the path that exists tells why the folder cannot be entered.
    QString folder = QFileInfo(info.absoluteFilePath()).absolutePath();
    QString part = folder;
    // Climbs to the nearest part that exists. For /a/b/c.txt with only /a present, part goes from
    // /a/b to /a and the answer is that the folder does not exist; if /a/b is a plain file, the
    // climb stops there and that file is named.
    while (!QFileInfo::exists(part)) {
        const QString parent = QFileInfo(part).absolutePath();
        // A root is its own parent; without this stop a root that does not exist would loop
        // forever.
        if (parent == part) {
            break;
        }
        part = parent;
    }
    const QFileInfo existing(part);
    if (existing.exists() && !existing.isDir()) {
        return quotedPath(part) + QStringLiteral(" non \u00e8 una cartella");
    }
    if (part != folder) {
        return QStringLiteral("la cartella non esiste");
    }
    return {};
}

// Touches no disk; target_ stays the given path until begin resolves it.
SafeFile::SafeFile(const QString& path) : path_(path), target_(path) {}

SafeFile::~SafeFile() {
    cancel();
}

bool SafeFile::fail(int error) {
    // The first reason wins: later errors, such as one from close, are often mere consequences of
    // it.
    if (failure_.isEmpty()) {
        failure_ = systemReason(error);
    }
    return false;
}

// The device is for writing, but QIODevice requires this method; -1 reports an error.
qint64 SafeFile::readData(char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

#if defined(MORVENTA_SAVES_POSIX)

QString SafeFile::begin() {
    failure_.clear();
    const QFileInfo named(path_);
    // A link is written through, as editors do: the file it names gets the new text.
    target_ = named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath();
    if (const QString problem = pathProblem(target_); !problem.isEmpty()) {
        failure_ = problem;
        return failure_;
    }
    const QByteArray target = QFile::encodeName(target_);
    struct stat old {};
    // stat fails for a file that does not exist yet, and the save then creates a new one.
    const bool replacing = ::stat(target.constData(), &old) == 0;
    // The rename would put a plain file in the place of a pipe or a device, so these are refused.
    if (replacing && !S_ISREG(old.st_mode)) {
        failure_ = QStringLiteral("non \u00e8 un file ordinario");
        return failure_;
    }
    // The temporary file goes into the target's own folder because rename does not work across
    // file systems.
    const QString folder = QFileInfo(target_).absolutePath();
    const QString name = QFileInfo(target_).fileName();
    removeInterruptedSaves(folder);
    // O_EXCL makes open fail on a name already taken, so another save's file is not overwritten.
    // That case alone draws a new name; other errors would come back at each try and end the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = QDir(folder).filePath(temporaryName(name));
        handle_ = ::open(QFile::encodeName(temporary_).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         replacing ? (old.st_mode & 07777) : 0666);
        if (handle_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (handle_ < 0) {
        fail(errno);
        // No file of ours bears this name. If it stayed, cancel would unlink a file that belongs
        // to someone else.
        temporary_.clear();
        return failure_;
    }
    if (replacing) {
        // The file keeps its permissions (past the umask) and, where allowed, its owner.
        if (::fchmod(handle_, old.st_mode & 07777) != 0) {
            // A file system without permissions: what it gives is all there is.
        }
        // Changing the owner is tried just where it differs from what a new file normally gets.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(handle_, old.st_uid, old.st_gid) != 0) {
                // Only the owner's group or root may give it: the file becomes the user's.
            }
        }
    }
    // QIODevice::write refuses data until the base class is marked open, even though the
    // descriptor is ready.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    // After an error nothing more is taken: later data would follow a gap.
    if (handle_ < 0 || !failure_.isEmpty()) {
        return -1;
    }
    qint64 done = 0;
    // write may take less than it is given. If 4096 of 10000 bytes go first, the next turn offers
    // the remaining 5904 from offset 4096.
    while (done < size) {
        const ssize_t written =
            ::write(handle_, data + done, static_cast<std::size_t>(size - done));
        if (written < 0) {
            // A signal came before anything was written; the same piece is tried again.
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
            return -1;
        }
        // Without this a write that takes nothing would repeat forever; it is reported as a full
        // disk.
        if (written == 0) {
            fail(ENOSPC);
            return -1;
        }
        done += written;
    }
    return size;
}

// The order matters: the data are forced to the disk and the file is closed before the rename, so
// that after a power cut the target's name does not stand for content that was not yet written.
QString SafeFile::commit() {
    if (handle_ < 0) {
        return failure_.isEmpty() ? QStringLiteral("il file non \u00e8 stato aperto") : failure_;
    }
    // Some file systems (network ones) report a full disk only when the data reach it.
    if (failure_.isEmpty() && ::fsync(handle_) != 0) {
        fail(errno);
    }
    // Closed after a failure as well, so the descriptor does not leak. close can itself report a
    // late write error, which stops the rename.
    const int closed = ::close(handle_);
    handle_ = -1;
    if (failure_.isEmpty() && closed != 0) {
        fail(errno);
    }
    QIODevice::close();
    if (failure_.isEmpty() && ::rename(QFile::encodeName(temporary_).constData(),
                                       QFile::encodeName(target_).constData()) != 0) {
        fail(errno);
    }
    if (!failure_.isEmpty()) {
        removeTemporary();
        return failure_;
    }
    // The temporary name no longer exists; an empty string leaves cancel and the destructor
    // nothing to remove.
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced by now, so a folder that cannot be opened does not turn the
    // save into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

// May be called at any time and more than once, also after commit: each step first checks whether
// there is something to close or remove.
void SafeFile::cancel() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    if (isOpen()) {
        QIODevice::close();
    }
    removeTemporary();
}

void SafeFile::removeTemporary() {
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}

// Deletes temporary files that earlier saves left behind. A file goes if its name fits the
// pattern, it is a regular file of this user, and its process is gone or the file is old enough.
void removeInterruptedSaves(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryPattern().match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat file {};
        // Only the user's own regular files; a link is never followed.
        if (::lstat(path.constData(), &file) != 0 || !S_ISREG(file.st_mode) ||
            file.st_uid != ::geteuid()) {
            continue;
        }
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // Signal 0 sends nothing and just tests for the process; an error other than ESRCH, such
        // as a refused permission, still means that it exists. The range check comes first because
        // kill takes zero and negative numbers for groups of processes, and a larger number would
        // not fit pid_t.
        const bool running = ok && pid > 0 && pid <= 0x7fffffff &&
                             (pid == QCoreApplication::applicationPid() ||
                              ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
        // The age counts because a dead process's number may have been given to another. With the
        // process running, a file 600 seconds old stays and one of 3600 goes; with the process
        // gone, it goes at any age.
        if (running && now - file.st_mtime < kAbandonedAfterSeconds) {
            continue;
        }
        ::unlink(path.constData());
    }
}

#else

// Elsewhere through QFile, whose errors say less: the reasons are the program's own all the same.
namespace {

// QFile names a full disk only as a failed write: the disk's free space tells it apart.
QString qtReason(const QFileDevice& file, qint64 writing = 0) {
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return QStringLiteral("spazio esaurito sul dispositivo");
    case QFileDevice::NoError: // a write that stopped short
    case QFileDevice::WriteError: {
        const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
        // The free space is compared with what was still to be written: 65536 bytes wanted and
        // 1000 free reads as a full disk. A caller that passes no size gets that answer only when
        // not one byte is free.
        if (disk.isValid() && disk.bytesAvailable() < qMax<qint64>(writing, 1)) {
            return QStringLiteral("spazio esaurito sul dispositivo");
        }
        return QStringLiteral("errore di scrittura");
    }
    case QFileDevice::PermissionsError:
        return QStringLiteral("permesso negato");
    case QFileDevice::OpenError:
        return QStringLiteral("impossibile creare il file");
    case QFileDevice::RenameError:
        return QStringLiteral("impossibile sostituire il file");
    default:
        return QStringLiteral("errore di scrittura");
    }
}

} // namespace

QString SafeFile::begin() {
    failure_.clear();
    const QFileInfo named(path_);
    target_ = named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath();
    if (const QString problem = pathProblem(target_); !problem.isEmpty()) {
        failure_ = problem;
        return failure_;
    }
    const QFileInfo old(target_);
    if (old.exists() && !old.isFile()) {
        failure_ = QStringLiteral("non \u00e8 un file ordinario");
        return failure_;
    }
    const QString folder = old.absolutePath();
    removeInterruptedSaves(folder);
    temporary_ = QDir(folder).filePath(temporaryName(old.fileName()));
    staged_.setFileName(temporary_);
    // NewOnly refuses a name that exists, as O_EXCL does in the POSIX version.
    if (!staged_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        failure_ = qtReason(staged_);
        temporary_.clear();
        return failure_;
    }
    if (old.exists()) {
        // What the file system keeps of them: the file keeps its permissions.
        staged_.setPermissions(old.permissions());
    }
    // Not a descriptor here: 0 marks the save as open and -1 as closed, so writeData and commit
    // test handle_ as the POSIX version does.
    handle_ = 0;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (handle_ < 0 || !failure_.isEmpty()) {
        return -1;
    }
    // A write can stop short with no error: the rest's tells why.
    qint64 done = 0;
    while (done < size) {
        const qint64 written = staged_.write(data + done, size - done);
        // Zero counts as a failure too, or the loop would not end. The bytes still missing go to
        // qtReason, which compares them with the free space.
        if (written <= 0) {
            failure_ = qtReason(staged_, size - done);
            return -1;
        }
        done += written;
    }
    return size;
}

QString SafeFile::commit() {
    if (handle_ < 0) {
        return failure_.isEmpty() ? QStringLiteral("il file non \u00e8 stato aperto") : failure_;
    }
    handle_ = -1;
    if (failure_.isEmpty() && !staged_.flush()) {
        failure_ = qtReason(staged_);
    }
    // Closed before the rename, since some systems refuse to rename a file that is open.
    staged_.close();
    QIODevice::close();
    if (failure_.isEmpty()) {
        std::error_code error;
        // QFile::rename does not replace an existing file, and this one does. The error code takes
        // the place of an exception.
        std::filesystem::rename(std::filesystem::path(temporary_.toStdWString()),
                                std::filesystem::path(target_.toStdWString()), error);
        if (error) {
            failure_ = QStringLiteral("impossibile sostituire il file");
        }
    }
    if (!failure_.isEmpty()) {
        removeTemporary();
        return failure_;
    }
    temporary_.clear();
    return {};
}

void SafeFile::cancel() {
    // Closing a QFile that is not open does nothing, so this too can be repeated or follow a
    // commit.
    handle_ = -1;
    staged_.close();
    if (isOpen()) {
        QIODevice::close();
    }
    removeTemporary();
}

void SafeFile::removeTemporary() {
    if (!temporary_.isEmpty()) {
        QFile::remove(temporary_);
        temporary_.clear();
    }
}

void removeInterruptedSaves(const QString& folder) {
    const QDir dir(folder);
    const QDateTime now = QDateTime::currentDateTime();
    // A folder that does not exist gives an empty list, and nothing happens.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        // No process is asked here: only what no save can still be writing.
        if (isTemporaryName(name) && !info.isSymLink() &&
            info.lastModified().secsTo(now) >= kAbandonedAfterSeconds) {
            QFile::remove(info.filePath());
        }
    }
}

#endif

// Finds a reason by provoking the error: with none recorded yet, it writes 65536 zero bytes so
// that writeData meets the failure and notes it. If the probe succeeds, the zeros are in the
// temporary file, so the save has to be cancelled after this call, not committed.
QString SafeFile::writeFailure() {
    if (failure_.isEmpty() && isOpen()) {
        // More than any writer keeps unwritten, so what little room may be left is used up.
        const QByteArray probe(qsizetype{1} << 16, '\0');
        write(probe);
    }
    return failure_.isEmpty() ? QStringLiteral("errore di scrittura") : failure_;
}

// The whole course in one call: begin, a single write, commit. Empty bytes give an empty file.
QString writeWhole(const QString& path, QByteArrayView bytes) {
    SafeFile file(path);
    if (QString reason = file.begin(); !reason.isEmpty()) {
        return reason;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        QString reason = file.failure();
        file.cancel();
        return reason;
    }
    return file.commit();
}

// The whole name must fit: leading dot, mark, process number and six characters. A user's file
// that merely contains the mark is not taken for a temporary one.
bool isTemporaryName(const QString& name) {
    return temporaryPattern().match(name).hasMatch();
}

} // namespace saving
