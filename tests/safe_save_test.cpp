// Saves that cannot lose data: on a full disk (a small tmpfs of the test's own, filled first or
// with a few KiB left) every construction and figure save fails with the reason in Italian and
// leaves the older file byte for byte; a save killed midway leaves the old file or the new, whole,
// and what it left beside it goes at the next opening; only the program's own temporary files
// are ever removed.

#include "document/construction_storage.h"
#include "document/plot_document.h"
#include "engine/toolkit.h"
#include "figure/export_dialog.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "saving/safe_file.h"
#include "windows/form4.h"
#include "windows/plot_actions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// Why the test cannot mount a file system of its own; empty when it can.
QString mountProblem;

#if defined(__linux__)
bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return done;
}

// Mounts of the test's own, seen by no other process: as root a mount namespace; otherwise a
// user namespace too, where the user is root. Done before any thread starts.
QString privateMounts() {
    if (::geteuid() != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return QStringLiteral("no user namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return QStringLiteral("the user namespace's maps could not be written");
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return QStringLiteral("no mount namespace: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return QStringLiteral("mounts cannot be made private: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}
#endif

// A construction of that many sets, each other than the one before.
document::Construction construction(int sets, double first) {
    document::Construction c;
    c.segments = {86.0, 55.0, 112.0, -27.0};
    c.Incr = 0.71;
    for (int i = 0; i < sets; ++i) {
        curves::CurveSet s;
        s.VALa = first + i;
        s.VALb = 55.0;
        s.VALc = 112.0 + 0.125 * i;
        s.VALd = -27.0;
        s.V1e = i % 3;
        s.V2e = 0.5;
        s.chords = i % 2 == 0;
        s.colour = static_cast<curves::PaletteIndex>(1 + i % 14);
        c.sets.push_back(s);
    }
    return c;
}

QByteArray bytesOf(const document::Construction& c) {
    const std::string text = document::writeConstruction(c);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The child's part of the kill test: saves two constructions in turn, for ever.
int saveForEver(const QString& path) {
    const document::Construction a = construction(3000, 1.0);
    const document::Construction b = construction(4500, 2.0);
    for (long round = 0;; ++round) {
        const QString reason = document::saveConstruction(path, round % 2 == 0 ? b : a);
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(reason));
            return 1;
        }
        if (round == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}

class SafeSaveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;

    windows::Form4& form4() { return flow_->form4(); }

#if defined(__linux__)
    // A tmpfs of the size on the folder, full, or with a few KiB left.
    static bool mountFull(const QString& folder, const QString& keep, const QByteArray& old,
                          bool fewLeft) {
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0) {
            return false;
        }
        if (!old.isEmpty() && !writeBytes(QDir(folder).filePath(keep), old)) {
            return false;
        }
        const QByteArray filler = QFile::encodeName(QDir(folder).filePath(QStringLiteral("pieno")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(4096, 'x');
        off_t written = 0;
        while (::write(fd, block.constData(), static_cast<std::size_t>(block.size())) ==
               block.size()) {
            written += block.size();
        }
        const int error = errno;
        if (fewLeft && ::ftruncate(fd, written - 2 * off_t{4096}) != 0) {
            ::close(fd);
            return false;
        }
        ::close(fd);
        return error == ENOSPC;
    }

    static qint64 freeBytes(const QString& folder) {
        struct statvfs info {};
        if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) {
            return -1;
        }
        return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
    }
#endif

private slots:
    void initTestCase() {
        engine::prepareToolkit();
    }

    void init() {
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    void fullDisk_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("fewLeft");
        for (const bool fewLeft : {false, true}) {
            const char* disk = fewLeft ? "8 KiB left" : "full";
            for (const char* what :
                 {"small construction", "large construction", "png", "svg", "pdf", "tex"}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(disk))))
                    << QString::fromLatin1(what) << fewLeft;
            }
        }
    }

    // The older file byte for byte, nothing left beside it, the reason in Italian (whatever the
    // system's language: this test runs under LANG=C); with room enough the file is written whole.
    void fullDisk() {
        QFETCH(QString, what);
        QFETCH(bool, fewLeft);
#if defined(__linux__)
        if (!mountProblem.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("no tmpfs of the test's own can be mounted here (%1): "
                                            "the full-disk saves are NOT tested")
                                 .arg(mountProblem)));
        }
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString folder = work.filePath(QStringLiteral("disco"));
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("disco")));
        const bool isConstruction = what.endsWith(QLatin1String("construction"));
        const QString name =
            isConstruction ? QStringLiteral("lezione.morventa") : QStringLiteral("figura.") + what;
        const QString path = QDir(folder).filePath(name);
        const QByteArray old = bytesOf(construction(3, 10.0));
        test::drawSets(form4(), 30);
        QVERIFY(mountFull(folder, name, old, fewLeft));
        const auto unmount = qScopeGuard(
            [&folder] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        const qint64 left = freeBytes(folder);
        QVERIFY2(fewLeft ? left >= 4096 && left <= 16384 : left < 4096,
                 qPrintable(QString::number(left)));
        const QStringList before = namesIn(folder);
        messages_->texts.clear();

        QByteArray written;
        bool saved = false;
        QString message;
        if (isConstruction) {
            const document::Construction c =
                construction(what.startsWith(QLatin1String("small")) ? 1 : 3000, 20.0);
            written = bytesOf(c);
            const QString reason = document::saveConstruction(path, c);
            saved = reason.isEmpty();
            message = saved ? QString() : document::saveFailure(path, reason);
        } else {
            const figure::FigureFile file = figure::figureFile(path, figure::FigureFormat::Png);
            written = figure::FigureExport(form4().plot(), form4().figureMenu().exportOptions())
                          .data(file.format);
            saved = form4().figureMenu().saveAs(path, figure::FigureFormat::Png);
            message = messages_->texts.isEmpty() ? QString() : messages_->texts.constFirst();
        }
        // What would not fit fails; what fits is written whole. Only the small construction fits
        // in what is left (tmpfs counts whole pages).
        const bool fits = written.size() + 4096 <= left;
        QCOMPARE(fits, fewLeft && what.startsWith(QLatin1String("small")));
        if (fits) {
            QVERIFY2(saved, qPrintable(message));
            QCOMPARE(contents(path), written);
            QCOMPARE(namesIn(folder), before);
            return;
        }
        QVERIFY(!saved);
        const QString kind =
            isConstruction ? QStringLiteral("la costruzione") : QStringLiteral("la figura");
        QCOMPARE(message, QStringLiteral("Impossibile salvare %1: %2: spazio esaurito sul "
                                         "dispositivo")
                              .arg(kind, QDir::toNativeSeparators(path)));
        QCOMPARE(contents(path), old);
        QCOMPARE(namesIn(folder), before);
#else
        Q_UNUSED(what);
        Q_UNUSED(fewLeft);
        QSKIP("a tmpfs of the test's own is only mounted on Linux here");
#endif
    }

    // Printed to a file through the program's dialogs (the print dialog's PDF) onto a full disk,
    // one with a few KiB left, and one with room: what fails leaves the older file byte for byte,
    // nothing beside it, and the program's own message; what fits is a whole PDF in its place.
    void printToFileOnAFullDisk_data() {
        QTest::addColumn<int>("freeKiB"); // -1: room enough
        QTest::newRow("full") << 0;
        QTest::newRow("8 KiB left") << 8;
        QTest::newRow("room enough") << -1;
    }

    void printToFileOnAFullDisk() {
        QFETCH(int, freeKiB);
#if defined(__linux__)
        if (!mountProblem.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("no tmpfs of the test's own can be mounted here (%1): "
                                            "the full-disk prints are NOT tested")
                                 .arg(mountProblem)));
        }
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString folder = work.filePath(QStringLiteral("disco"));
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("disco")));
        const QString name = QStringLiteral("figura.pdf");
        const QString path = QDir(folder).filePath(name);
        const QByteArray old = bytesOf(construction(3, 10.0));
        test::drawSets(form4(), 30);
        if (freeKiB < 0) {
            QVERIFY(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                            "size=64m") == 0);
            QVERIFY(writeBytes(path, old));
        } else {
            QVERIFY(mountFull(folder, name, old, freeKiB > 0));
        }
        const auto unmount = qScopeGuard(
            [&folder] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        const QStringList before = namesIn(folder);
        messages_->texts.clear();
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&path] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* choices = qobject_cast<figure::ExportDialog*>(modal)) {
                choices->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                auto* file = print->findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
                if (file != nullptr && printers != nullptr) {
                    // Printing to a file, whatever printers the machine has.
                    printers->setCurrentIndex(printers->count() - 1);
                    file->setText(path);
                }
                print->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The print dialog's own question: the file exists; replace it.
                box->button(QMessageBox::Yes)->click();
            }
        });
        poll.start(20);
        form4().figureMenu().printFigure();
        poll.stop();
        if (freeKiB < 0) {
            QVERIFY2(messages_->texts.isEmpty(), qPrintable(messages_->texts.join(u'\n')));
            const QByteArray printed = contents(path);
            QVERIFY2(printed.startsWith("%PDF") && printed.trimmed().endsWith("%%EOF"),
                     qPrintable(QString::number(printed.size())));
            QCOMPARE(namesIn(folder), before);
            return;
        }
        QCOMPARE(contents(path), old);
        QCOMPARE(namesIn(folder), before);
        QCOMPARE(messages_->texts,
                 QStringList{QStringLiteral("Impossibile salvare la figura: %1: spazio esaurito "
                                            "sul dispositivo")
                                 .arg(QDir::toNativeSeparators(path))});
#else
        Q_UNUSED(freeKiB);
        QSKIP("a tmpfs of the test's own is only mounted on Linux here");
#endif
    }

    // Killed at any moment of a save, again and again: the file is the old one or the new one,
    // whole, and the next opening leaves nothing of the killed saves beside it.
    void killedSaveLeavesAWholeFile() {
#if defined(__linux__)
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString path = work.filePath(QStringLiteral("lezione.morventa"));
        const QByteArray a = bytesOf(construction(3000, 1.0));
        const QByteArray b = bytesOf(construction(4500, 2.0));
        QVERIFY(writeBytes(path, a));
        int leftovers = 0;
        // Twelve kills at least, more until one came during a write: without a sync a save
        // spends little of its time with its temporary file open.
        for (int round = 0; round < 12 || (leftovers == 0 && round < 200); ++round) {
            QProcess saver;
            saver.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--save-for-ever"), path});
            QVERIFY(saver.waitForReadyRead(20000));
            QTest::qSleep(QRandomGenerator::global()->bounded(1, 60));
            saver.kill();
            QVERIFY(saver.waitForFinished(20000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
            const QByteArray now = contents(path);
            QVERIFY2(now == a || now == b, qPrintable(QString::number(now.size())));
            const QStringList names = namesIn(work.path());
            for (const QString& name : names) {
                QVERIFY2(name == QLatin1String("lezione.morventa") || saving::isTemporaryName(name),
                         qPrintable(name));
            }
            leftovers += static_cast<int>(names.size()) - 1;
            QVERIFY(document::loadConstruction(path).construction.has_value());
#if defined(MORVENTA_SAVES_THROUGH_QFILE)
            // Without asking after the process, the killed saves' files stay for an hour.
            QCOMPARE(namesIn(work.path()), names);
            for (const QString& name : names) {
                if (name != QLatin1String("lezione.morventa")) {
                    QFile::remove(work.filePath(name));
                }
            }
#else
            // The next start opens the file: the killed saves' temporary files go.
            QCOMPARE(namesIn(work.path()), QStringList{QStringLiteral("lezione.morventa")});
#endif
        }
        // The kills came while a save was writing, not only between saves.
        QVERIFY(leftovers > 0);
#else
        QSKIP("the kill is only sent on Linux here");
#endif
    }

    // Only the program's own temporary files of processes no longer running go: never a user's
    // file, however it is named, nor a save still under way, nor a link.
    void onlyOwnTemporaryFilesAreRemoved() {
#if defined(__linux__)
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForFinished());
        const QString dead = QString::number(gone.processId());
        const QString alive = QString::number(QCoreApplication::applicationPid());
        const QStringList kept = {
            QStringLiteral("lezione.morventa"),
            QStringLiteral("lezione.morventa.backup"),
            QStringLiteral("lezione.morventa.Ab3dE9"),
            QStringLiteral("lezione.morventa-salvataggio-") + dead + QStringLiteral("-abcdef"),
            QStringLiteral(".lezione.morventa.morventa-salvataggio-") + dead +
                QStringLiteral("-abcdef.txt"),
            QStringLiteral(".lezione.morventa.morventa-salvataggio-") + alive +
                QStringLiteral("-abcdef"),
        };
        const QString removed = QStringLiteral(".lezione.morventa.morventa-salvataggio-") + dead +
                                QStringLiteral("-Xy12z9");
        for (const QString& name : kept + QStringList{removed}) {
            QVERIFY(writeBytes(work.filePath(name), "MORVENTA construction 2\n"));
        }
        const QString link =
            QStringLiteral(".figura.svg.morventa-salvataggio-") + dead + QStringLiteral("-qwerty");
        QVERIFY(
            QFile::link(work.filePath(QStringLiteral("lezione.morventa")), work.filePath(link)));
#if defined(MORVENTA_SAVES_THROUGH_QFILE)
        // Without asking after processes, only an hour's age tells a save that will not finish:
        // a fresh one stays, an old one goes, a user's old file stays.
        saving::removeInterruptedSaves(work.path());
        QStringList fresh = kept + QStringList{link, removed};
        fresh.sort();
        QCOMPARE(namesIn(work.path()), fresh);
        const QDateTime old = QDateTime::currentDateTime().addSecs(-7200);
        for (const QString& name : kept + QStringList{removed}) {
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        saving::removeInterruptedSaves(work.path());
        QStringList expected = kept.mid(0, kept.size() - 1) + QStringList{link};
#else
        saving::removeInterruptedSaves(work.path());
        QStringList expected = kept + QStringList{link};
#endif
        expected.sort();
        QCOMPARE(namesIn(work.path()), expected);
#else
        QSKIP("processes are only asked after on Linux here");
#endif
    }

    // A save writes through a link to the file it names, keeps the file's permissions, and takes
    // a name as long as a folder allows though its temporary file's would be longer.
    void linksPermissionsAndLongNames() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString real = work.filePath(QStringLiteral("vera.morventa"));
        const QString link = work.filePath(QStringLiteral("collegamento.morventa"));
        QVERIFY(writeBytes(real, "old"));
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
        QVERIFY(QFile::link(real, link));
        const document::Construction c = construction(2, 5.0);
        QCOMPARE(document::saveConstruction(link, c), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), bytesOf(c));
        QCOMPARE(QFile::permissions(real) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

        const QString longName =
            work.filePath(QString(246, QLatin1Char('l')) + QStringLiteral(".morventa"));
        QVERIFY(writeBytes(longName, "old"));
        QCOMPARE(document::saveConstruction(longName, c), QString());
        QCOMPARE(contents(longName), bytesOf(c));
        QCOMPARE(namesIn(work.path()).size(), 3);
    }

    // A path through a file: the file is named; the same for a figure.
    void aFileWhereAFolderShouldBe() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString file = work.filePath(QStringLiteral("lezioni"));
        QVERIFY(writeBytes(file, "a file"));
        const QString reason = QStringLiteral("\u00ab%1\u00bb non \u00e8 una cartella")
                                   .arg(QDir::toNativeSeparators(file));
        QCOMPARE(document::saveConstruction(file + QStringLiteral("/a/b.morventa"),
                                            construction(1, 1.0)),
                 reason);
        test::drawSets(form4(), 1);
        messages_->texts.clear();
        QVERIFY(!form4().figureMenu().saveAs(file + QStringLiteral("/figura.svg"),
                                             figure::FigureFormat::Png));
        QCOMPARE(
            messages_->texts,
            QStringList{
                QStringLiteral("Impossibile salvare la figura: %1: %2")
                    .arg(QDir::toNativeSeparators(file + QStringLiteral("/figura.svg")), reason)});
        QCOMPARE(contents(file), QByteArray("a file"));
    }

    // One bound both ways: a plot at the bound is saved and opens again; one set more is not
    // saved, with the reason, and the older file stays.
    void theBoundBothWays() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString path = work.filePath(QStringLiteral("grande.morventa"));
        document::Construction c = construction(1, 1.0);
        c.sets.resize(document::kMaxSets, c.sets.front());
        QCOMPARE(document::saveConstruction(path, c), QString());
        const QByteArray saved = contents(path);
        const document::LoadedConstruction loaded = document::loadConstruction(path);
        QVERIFY2(loaded.construction.has_value(), qPrintable(loaded.reason));
        QCOMPARE(loaded.construction->sets.size(), document::kMaxSets);
        c.sets.push_back(c.sets.front());
        QCOMPARE(document::saveConstruction(path, c),
                 QStringLiteral("200001 insiemi di curve: un file ne tiene al massimo 200000"));
        QVERIFY(contents(path) == saved);
        QCOMPARE(namesIn(work.path()), QStringList{QStringLiteral("grande.morventa")});
    }

    // The plot keeps to the same bound: at the bound, the next set (a button's or an
    // activation's) is refused with the message before its first dot, the plot, its sets, the
    // counter and the undo as they were, and Ctrl+S still keeps the work; undone and done again,
    // the opening that reached the bound refuses the next set again. An opening of more is
    // refused whole.
    void thePlotRefusesTheSetBeyondTheBound() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString path = work.filePath(QStringLiteral("grande.morventa"));
        document::PlotDocument& plot = form4().document();
        curves::PaletteIndex& counter = flow_->values().Miocolor;
        const std::vector<curves::CurveSet> setsBefore = plot.sets();
        const curves::PaletteIndex counterBefore = counter;
        QVERIFY(!setsBefore.empty());
        // An opening of the bound's sets, taken into the document as drawn: drawing them would
        // take long, and only the model's count matters here.
        document::Step opening;
        opening.kind = document::StepKind::Opening;
        opening.before = setsBefore;
        opening.drawn = construction(static_cast<int>(document::kMaxSets), 1.0).sets;
        // The axes as a real opening leaves them: its set-up at the start and no other.
        opening.axesBefore.drewAxes(0);
        for (const std::size_t mark : plot.axesMarks()) {
            opening.axesBefore.drewAxes(mark);
        }
        QVERIFY(opening.axesBefore.marks() == plot.axesMarks());
        opening.axesAfter.drewAxes(0);
        opening.counterBefore = counterBefore;
        opening.counterAfter = opening.drawn.back().counterAfter();
        counter = opening.counterAfter;
        plot.push(std::move(opening), document::StepDrawing{});
        QCOMPARE(plot.sets().size(), document::kMaxSets);

        const QString refused = QStringLiteral(
            "Il grafico contiene gi\u00e0 200000 insiemi di curve, quanti ne tiene al massimo un "
            "file: l'insieme non \u00e8 stato tracciato.\nPer tracciarne altri salvare la "
            "costruzione e cancellare gli ultimi dati.");
        const auto refusesTheNextSet = [&] {
            const QImage pixels = form4().plot().canvasImage();
            const std::vector<curves::CurveSet> sets = plot.sets();
            const curves::PaletteIndex colour = counter;
            const QString undo = form4().undoEntries().undoAction()->text();
            const std::size_t steps = plot.size();
            for (QPushButton* button : {form4().Command5, form4().Command4}) {
                messages_->texts.clear();
                QTest::mouseClick(button, Qt::LeftButton);
                QCOMPARE(messages_->texts, QStringList{refused});
                QVERIFY(form4().plot().canvasImage() == pixels);
                QVERIFY(plot.sets() == sets);
                QCOMPARE(counter, colour);
                QCOMPARE(form4().undoEntries().undoAction()->text(), undo);
                QCOMPARE(plot.size(), steps);
            }
            // An activation draws the axes again, and no set; the axes drawn again over the same
            // sets are marked once, so that activations never pass the bound either.
            std::vector<std::size_t> marks = plot.axesMarks();
            if (marks.empty() || marks.back() != sets.size()) {
                marks.push_back(sets.size());
            }
            QImage once;
            for (int activation = 0; activation < 2; ++activation) {
                messages_->texts.clear();
                form4().Form_Activate();
                QCOMPARE(messages_->texts, QStringList{refused});
                QVERIFY(plot.sets() == sets);
                QCOMPARE(counter, colour);
                QCOMPARE(plot.size(), steps);
                // What the second mark would have told: nothing.
                if (activation == 0) {
                    once = form4().plot().canvasImage();
                } else {
                    QVERIFY(form4().plot().canvasImage() == once);
                }
            }
            QVERIFY(plot.axesMarks() == marks);
        };
        refusesTheNextSet();
        if (QTest::currentTestFailed()) {
            return;
        }

        messages_->texts.clear();
        QVERIFY(form4().constructionMenu().saveTo(path));
        QCOMPARE(messages_->texts, QStringList{});
        const document::LoadedConstruction loaded = document::loadConstruction(path);
        QVERIFY2(loaded.construction.has_value(), qPrintable(loaded.reason));
        QVERIFY(loaded.construction->sets == plot.sets());

        const std::vector<curves::CurveSet> atTheBound = plot.sets();
        const curves::PaletteIndex counterAtTheBound = counter;
        plot.undo();
        QVERIFY(plot.sets() == setsBefore);
        QCOMPARE(counter, counterBefore);
        plot.redo();
        QVERIFY(plot.sets() == atTheBound);
        QCOMPARE(counter, counterAtTheBound);
        refusesTheNextSet();
        if (QTest::currentTestFailed()) {
            return;
        }

        // One set more than a file keeps: the plot stays at the bound, the file its own.
        document::Construction more = *loaded.construction;
        more.sets.push_back(more.sets.front());
        const QImage pixels = form4().plot().canvasImage();
        messages_->texts.clear();
        QVERIFY(!form4().constructionMenu().openKept(more));
        QCOMPARE(messages_->texts,
                 QStringList{QStringLiteral("La costruzione ha 200001 insiemi di curve: il "
                                            "grafico ne tiene al massimo 200000.")});
        QVERIFY(plot.sets() == atTheBound);
        QCOMPARE(counter, counterAtTheBound);
        QVERIFY(form4().plot().canvasImage() == pixels);
        QCOMPARE(form4().constructionMenu().currentFile(), path);
        QVERIFY(plot.isClean());
    }

    // The system's reasons in the program's own words.
    void systemReasonsInItalian_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full") << ENOSPC << QStringLiteral("spazio esaurito sul dispositivo");
        QTest::newRow("permission") << EACCES << QStringLiteral("permesso negato");
        QTest::newRow("read-only disk")
            << EROFS << QStringLiteral("il disco \u00e8 in sola lettura");
        QTest::newRow("not a folder")
            << ENOTDIR << QStringLiteral("una parte del percorso non \u00e8 una cartella");
        QTest::newRow("unknown") << 100000 << QStringLiteral("errore di sistema n. 100000");
    }

    void systemReasonsInItalian() {
        QFETCH(int, error);
        QTEST(saving::systemReason(error), "reason");
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--save-for-ever") == 0) {
        return saveForEver(QString::fromLocal8Bit(argv[2]));
    }
#if defined(__linux__)
    mountProblem = privateMounts();
#endif
    QApplication app(argc, argv);
    SafeSaveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "safe_save_test.moc"
