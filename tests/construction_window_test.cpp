// Saving and opening a construction through the plot window, on the offscreen platform: a figure
// saved and opened in a fresh window gives its canvas pixels and its file bytes again, and under
// another locale, factor and window size the same sets in the same colours; a bad file changes
// nothing and says why; a failed save leaves an existing file as it was; the menu's entries,
// their keys and dialogs, the question before discarding sets, and a file dropped on the plot.

#include "document/construction_file.h"
#include "document/construction_menu.h"
#include "document/construction_storage.h"
#include "document/figure_records.h"
#include "document/plot_document.h"
#include "engine/numbers.h"
#include "engine/toolkit.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "open_windows.h"
#include "settings/user_settings.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <bit>
#include <functional>
#include <random>
#include <variant>

#if defined(__linux__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the plot holds, beyond its pixels: what a file keeps of each set (not the screen's CX and
// CY), the shared values and the colour counter, compared to the last bit.
struct PlotState {
    QList<quint64> sets;
    QList<quint64> values;
    int Miocolor = 0;
    QStringList entryTexts;

    bool operator==(const PlotState&) const = default;
};

PlotState stateOf(test::TestFlow& flow) {
    PlotState state;
    const document::Construction c = flow.form4().constructionMenu().currentConstruction();
    for (const curves::CurveSet& s : c.sets) {
        for (const double v : {s.VALa, s.VALb, s.VALc, s.VALd, s.V1e, s.V2e, s.PX, s.PY}) {
            state.sets << std::bit_cast<quint64>(v);
        }
        state.sets << quint64{s.chords} << static_cast<quint64>(s.colour);
    }
    for (const curves::SegmentValue& v :
         {flow.values().VALa, flow.values().VALb, flow.values().VALc, flow.values().VALd}) {
        state.values << (v ? std::bit_cast<quint64>(*v) : quint64{1});
        state.values << quint64{v.has_value()};
    }
    state.Miocolor = flow.values().Miocolor;
    windows::Form3& entry = flow.form3();
    state.entryTexts = {entry.Text1->text(), entry.Text2->text(), entry.Text3->text(),
                        entry.Text4->text()};
    return state;
}

// Answers the next modal box or dialog the way given, from inside its own event loop.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<bool(QWidget*)> answer) : answer_(std::move(answer)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
                if (answer_(modal)) {
                    ++answered;
                }
            }
        });
        poll_.start(10);
    }
    int answered = 0;

private:
    std::function<bool(QWidget*)> answer_;
    QTimer poll_;
};

} // namespace

class ConstructionWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;
    QTemporaryDir folder_;

    windows::Form4& form4() { return flow_->form4(); }
    document::ConstructionMenu& menu() { return form4().constructionMenu(); }
    QImage pixels() { return form4().plot().canvasImage(); }

    // Curve sets as a user draws them: random increments and start points, with and without
    // chords, and now and then new segment values through the entry window ("RIPRENDI i dati",
    // new texts, "AVANTI", whose arrival draws a set too).
    void drawRandomSets(test::TestFlow& flow, int count, std::uint64_t seed) {
        std::mt19937_64 random(seed);
        windows::Form4& plot = flow.form4();
        const auto anyOf = [&random](std::initializer_list<double> values) {
            return *(values.begin() + random() % values.size());
        };
        for (int i = 0; i < count; ++i) {
            if (i % 9 == 8) {
                QTest::mouseClick(plot.Command1, Qt::LeftButton);
                windows::Form3& entry = flow.form3();
                entry.Text1->setText(engine::Str(anyOf({86.0, 60.5, 120.0})));
                entry.Text2->setText(engine::Str(anyOf({55.0, 30.0, 72.25})));
                entry.Text3->setText(engine::Str(anyOf({112.0, 90.0, 40.75})));
                entry.Text4->setText(engine::Str(anyOf({-27.0, 10.0, -61.5})));
                QTest::mouseClick(entry.Command2, Qt::LeftButton);
                continue;
            }
            plot.Text1->setText(engine::Str(anyOf({0.0, 0.5, 1.0, 2.0, 3.5})));
            plot.Text2->setText(engine::Str(anyOf({0.0, 0.25, 1.0, 4.0})));
            plot.Text3->setText(engine::Str(anyOf({0.0, 0.0, 20.0, -35.5})));
            plot.Text4->setText(engine::Str(anyOf({0.0, 0.0, 15.0, -40.0})));
            QTest::mouseClick(random() % 2 == 0 ? plot.Command4 : plot.Command5, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QVERIFY(folder_.isValid());
        qputenv("HOME", folder_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral(".config")).toLocal8Bit());
        QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("Documents")));
    }

    void init() {
        // Each test from the choices of a first run.
        QFile::remove(settings::filePath());
        QLocale::setDefault(QLocale::c());
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Saved, then opened in a fresh window on the same screen: the same pixels, the same state,
    // and saved again the same bytes.
    void roundTripGivesThePixelsAndTheBytes() {
        // Forty sets and more: the colours wrap from 14 to 1 three times.
        drawRandomSets(*flow_, 46, 1);
        const QString path = folder_.filePath(QStringLiteral("giro.morventa"));
        QVERIFY(menu().saveTo(path));
        const QImage drawn = pixels();
        const PlotState state = stateOf(*flow_);
        QVERIFY(state.sets.size() >= 40 * 10);
        const QByteArray bytes = contents(path);
        flow_.reset();

        test::TestFlow fresh;
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(fresh)));
        QVERIFY(fresh.form4().constructionMenu().openFrom(path, false));
        QVERIFY(fresh.form4().plot().canvasImage() == drawn);
        QCOMPARE(stateOf(fresh), state);
        const QString again = folder_.filePath(QStringLiteral("giro-2.morventa"));
        QVERIFY(fresh.form4().constructionMenu().saveTo(again));
        QCOMPARE(contents(again), bytes);
        // The next set takes the colour after the file's last.
        const int before = fresh.values().Miocolor;
        QTest::mouseClick(fresh.form4().Command5, Qt::LeftButton);
        QCOMPARE(fresh.values().Miocolor, before == 14 ? 1 : before + 1);
    }

    // Under an Italian locale, at another factor and in a smaller window: the same sets in the
    // same colours, and the entry window shows the file's values in the locale's own form.
    void otherLocaleFactorAndSize() {
        drawRandomSets(*flow_, 20, 2);
        // Last, values with fractions, through the entry window.
        QTest::mouseClick(form4().Command1, Qt::LeftButton);
        test::typeInto(flow_->form3().Text1, QStringLiteral("60.5"));
        test::typeInto(flow_->form3().Text2, QStringLiteral("72.25"));
        test::typeInto(flow_->form3().Text3, QStringLiteral("40.75"));
        test::typeInto(flow_->form3().Text4, QStringLiteral("-61.5"));
        QTest::mouseClick(flow_->form3().Command2, Qt::LeftButton);
        const QString path = folder_.filePath(QStringLiteral("altrove.morventa"));
        QVERIFY(menu().saveTo(path));
        const PlotState state = stateOf(*flow_);
        const QByteArray bytes = contents(path);
        flow_.reset();

        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        test::TestFlow elsewhere;
        windows::Form4& plot = test::openPlot(elsewhere, test::factorAt(5));
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.showNormal();
        plot.resize(700, 520);
        QTRY_COMPARE(plot.size(), QSize(700, 520));
        QVERIFY(plot.constructionMenu().openFrom(path, false));
        const PlotState opened = stateOf(elsewhere);
        QCOMPARE(opened.sets, state.sets);
        QCOMPARE(opened.values, state.values);
        QCOMPARE(opened.Miocolor, state.Miocolor);
        QCOMPARE(opened.entryTexts,
                 QStringList({QStringLiteral("60,5"), QStringLiteral("72,25"),
                              QStringLiteral("40,75"), QStringLiteral("-61,5")}));
        // Each set drawn in the file's colour, on this screen's field.
        const std::vector<curves::CurveSet> sets =
            plot.constructionMenu().currentConstruction().sets;
        QCOMPARE(sets.size(), state.sets.size() / 10);
        for (const curves::CurveSet& s : sets) {
            COMPARE_FLOAT_EXACT(s.CX, plot.m.CX);
            COMPARE_FLOAT_EXACT(s.CY, plot.m.CY);
        }
        QVERIFY(plot.m.CY != 0.75f * 300.0f);
        // The set lines are the same; only the factor the plot was drawn with differs.
        const QString again = folder_.filePath(QStringLiteral("altrove-2.morventa"));
        QVERIFY(plot.constructionMenu().saveTo(again));
        QList<QByteArray> first = bytes.split('\n');
        QList<QByteArray> second = contents(again).split('\n');
        QCOMPARE(second.size(), first.size());
        QCOMPARE(second[2], QByteArray("calibration 0.61"));
        first.removeAt(2);
        second.removeAt(2);
        QCOMPARE(second, first);
    }

    // A file that cannot be opened: the message with the file and the reason (and its line),
    // nothing asked, and the plot, the values, the entry window and the counter as they were.
    void badFilesChangeNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray head =
            "MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration 0.75\n";
        const QByteArray set = "set 86 55 112 -27 0 0 0 0 0 1\n";
        QTest::newRow("missing") << "missing" << QByteArray() << "il file non esiste";
        QTest::newRow("a folder") << "folder" << QByteArray()
                                  << QStringLiteral("\u00e8 una cartella, non un file");
        // As nobody, when run as root, the system's reason (the program's own where the user's
        // permissions are asked as they are for a user's own session).
        QTest::newRow("no permission") << "unreadable" << head + set << QString();
        QTest::newRow("a device") << "device" << QByteArray()
                                  << QStringLiteral("non \u00e8 un file ordinario");
        QTest::newRow("empty") << "bytes" << QByteArray() << QStringLiteral("il file \u00e8 vuoto");
        QTest::newRow("wrong first line")
            << "bytes" << QByteArray("MORVENTA figure 1\n")
            << QStringLiteral("riga 1: non \u00e8 una costruzione di MORVENTA");
        QTest::newRow("unknown version")
            << "bytes" << QByteArray("MORVENTA construction 9\n")
            << QStringLiteral("riga 1: versione \u00ab9\u00bb del formato sconosciuta (questo "
                              "programma legge le versioni da 1 a 2)");
        QTest::newRow("malformed number")
            << "bytes" << head + set + "set 86 55 1,5,2 -27 0 0 0 0 0 2\n"
            << QStringLiteral("riga 5: numero non valido: \u00ab1,5,2\u00bb");
        QTest::newRow("non-finite number")
            << "bytes" << head + "set 86 55 112 -27 nan 0 0 0 0 1\n"
            << QStringLiteral("riga 4: numero non finito: \u00abnan\u00bb");
        QTest::newRow("colour out of range")
            << "bytes" << head + set + set + "set 86 55 112 -27 0 0 0 0 1 15\n"
            << QStringLiteral("riga 6: colore fuori dall'intervallo da 1 a 14: \u00ab15\u00bb");
        const QByteArray head2 = QByteArray(head).replace("construction 1", "construction 2");
        QTest::newRow("cut within a line")
            << "bytes" << head2 + set + "set 86 55 112"
            << QStringLiteral("riga 5: riga incompleta: 3 valori invece di 10 (il file sembra "
                              "troncato: manca la riga \u00abend\u00bb)");
        QTest::newRow("cut at a line end")
            << "bytes" << head2 + set
            << QStringLiteral(
                   "il file \u00e8 troncato: manca la riga \u00abend\u00bb che lo chiude");
        QTest::newRow("binary") << "bytes" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                << QStringLiteral("riga 1: dati binari, non testo");
        QTest::newRow("1 GB") << "gigabyte" << QByteArray()
                              << QStringLiteral("file troppo grande: 1073741824 byte (al massimo "
                                                "52201024)");
    }

    void badFilesChangeNothing() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Under a folder anyone may enter, so that the file can be read as nobody.
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/morventa-open-XXXXXX"));
        QString path = work.filePath(QStringLiteral("lezione.morventa"));
        std::function<void()> drop = [] {};
        std::function<void()> undo = [] {};
        if (kind == QLatin1String("bytes")) {
            QVERIFY(writeBytes(path, bytes));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(work.path()).mkdir(QStringLiteral("lezione.morventa")));
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("gigabyte")) {
            // Sparse: nothing of it is on the disk, and nothing of it may be read.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64{1} << 30));
        } else if (kind == QLatin1String("unreadable")) {
#if defined(__linux__)
            QVERIFY(writeBytes(path, bytes));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            QVERIFY(chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
            // Root reads whatever the permissions say: read as nobody.
            if (geteuid() == 0) {
                drop = [] { QVERIFY(seteuid(65534) == 0); };
                undo = [] { QVERIFY(seteuid(0) == 0); };
            }
#else
            QSKIP("permissions are only dropped on Linux here");
#endif
        }
        drawRandomSets(*flow_, 5, 3);
        const QImage before = pixels();
        const PlotState state = stateOf(*flow_);
        messages_->texts.clear();
        ModalAnswer noQuestion([](QWidget* modal) {
            modal->close();
            return true;
        });
        drop();
        const bool opened = menu().openFrom(path, true);
        undo();
        QVERIFY(!opened);
        QCOMPARE(noQuestion.answered, 0);
        const QString prefix = QStringLiteral("Impossibile aprire la costruzione: ") +
                               QDir::toNativeSeparators(path) + QStringLiteral(": ");
        QCOMPARE(messages_->texts.size(), 1);
        if (reason.isEmpty()) {
            QVERIFY2(messages_->texts.first().startsWith(prefix) &&
                         messages_->texts.first().size() > prefix.size(),
                     qPrintable(messages_->texts.first()));
        } else {
            QCOMPARE(messages_->texts.first(), prefix + reason);
        }
        QVERIFY(pixels() == before);
        QCOMPARE(stateOf(*flow_), state);
        QVERIFY(menu().currentFile().isEmpty());
    }

    // A save that fails: the message with the file and a reason, and a file already there left
    // as it was, with nothing else left beside it.
    void failedSavesLeaveTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: the system's own, whatever it says
        QTest::newRow("a folder") << "folder" << QStringLiteral("\u00e8 una cartella");
        QTest::newRow("a folder that does not exist")
            << "no folder" << QStringLiteral("la cartella non esiste");
        QTest::newRow("a file where a folder should be")
            << "file as folder" << QStringLiteral("\u00ab%1\u00bb non \u00e8 una cartella");
        QTest::newRow("a folder without write permission")
            << "read-only" << QStringLiteral("permesso negato");
        QTest::newRow("replacing another user's file in a sticky folder")
            << "sticky" << QStringLiteral("permesso negato");
    }

    void failedSavesLeaveTheFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/morventa-save-XXXXXX"));
        if (reason.contains(QLatin1String("%1"))) {
            reason = reason.arg(QDir::toNativeSeparators(work.filePath(QStringLiteral("lezioni"))));
        }
        QString path = work.filePath(QStringLiteral("lezione.morventa"));
        const QByteArray old = "MORVENTA construction 1\nsegments 1 2 3 4\ncalibration 0.75\n";
        std::function<void()> drop = [] {};
        std::function<void()> undo = [] {};
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(work.path()).mkdir(QStringLiteral("lezione.morventa")));
        } else if (kind == QLatin1String("no folder")) {
            path = work.filePath(QStringLiteral("manca/lezione.morventa"));
        } else if (kind == QLatin1String("file as folder")) {
            // Two levels below a file: the file is named, not the folder that is missing.
            QVERIFY(writeBytes(work.filePath(QStringLiteral("lezioni")), old));
            path = work.filePath(QStringLiteral("lezioni/2027/lezione.morventa"));
        } else {
#if defined(__linux__)
            if (geteuid() != 0 && kind == QLatin1String("sticky")) {
                QSKIP("only root can leave a file of another user in a sticky folder");
            }
            const QString shared = work.filePath(QStringLiteral("shared"));
            QVERIFY(QDir(work.path()).mkdir(QStringLiteral("shared")));
            QVERIFY(chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
            path = shared + QStringLiteral("/lezione.morventa");
            QVERIFY(writeBytes(path, old));
            // Read-only: nobody may make a file there. Sticky: all may, but only the owner of a
            // file may replace it; the new file is written whole and its rename refused.
            QVERIFY(chmod(QFile::encodeName(shared).constData(),
                          kind == QLatin1String("sticky") ? 01777 : 0555) == 0);
            QVERIFY(chmod(QFile::encodeName(path).constData(), 0666) == 0);
            if (geteuid() == 0) {
                drop = [] { QVERIFY(seteuid(65534) == 0); };
                undo = [] { QVERIFY(seteuid(0) == 0); };
            }
#else
            QSKIP("permissions are only set this way on Linux here");
#endif
        }
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray before = contents(path);
        drawRandomSets(*flow_, 3, 4);
        messages_->texts.clear();
        drop();
        const bool saved = menu().saveTo(path);
        undo();
        QVERIFY(!saved);
        QCOMPARE(messages_->texts.size(), 1);
        const QString prefix = QStringLiteral("Impossibile salvare la costruzione: ") +
                               QDir::toNativeSeparators(path) + QStringLiteral(": ");
        QVERIFY2(messages_->texts.first().startsWith(prefix) &&
                     messages_->texts.first().size() > prefix.size(),
                 qPrintable(messages_->texts.first()));
        if (!reason.isEmpty()) {
            QCOMPARE(messages_->texts.first(), prefix + reason);
        }
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
        QVERIFY(menu().currentFile().isEmpty());
        // Not saved: opening another file still asks.
        QVERIFY(menu().hasUnsavedSets());
    }

    // The entries on the figure's menu with the desktop's keys; Ctrl+S asks for a name the first
    // time in Qt's own dialog, then saves to it; Ctrl+Shift+S asks again; Ctrl+O opens through
    // the open dialog. The window's title and the captions stay.
    void entriesKeysAndDialogs() {
        QCOMPARE(menu().openAction()->text(), QStringLiteral("Apri costruzione\u2026"));
        QCOMPARE(menu().saveAction()->text(), QStringLiteral("Salva costruzione"));
        QCOMPARE(menu().saveAsAction()->text(), QStringLiteral("Salva costruzione con nome\u2026"));
        QCOMPARE(menu().openAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(menu().saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(menu().saveAsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(form4().figureMenu().exportAction()->text(),
                 QStringLiteral("Esporta figura\u2026"));
        QCOMPARE(form4().figureMenu().exportAction()->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+E")));
        const QList<QAction*> entries = form4().figureMenu().menu()->actions();
        QCOMPARE(entries.indexOf(menu().openAction()), 0);
        QCOMPARE(entries.indexOf(menu().saveAction()), 1);
        QCOMPARE(entries.indexOf(menu().saveAsAction()), 2);

        const QString documents = folder_.filePath(QStringLiteral("Documents"));
        const QString first = documents + QStringLiteral("/prima");
        QStringList seen;
        QString answer;
        ModalAnswer dialogs([&seen, &answer](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr || !dialog->isVisible()) {
                return false;
            }
            seen << dialog->windowTitle() << dialog->nameFilters().join(QLatin1Char('|'))
                 << dialog->directory().absolutePath()
                 << dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1)
                 << QString::number(dialog->testOption(QFileDialog::DontUseNativeDialog));
            if (answer.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name box, as a user would.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr) {
                    return false;
                }
                name->setText(answer);
                static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept
            }
            return true;
        });
        form4().Command3->setFocus();
        answer = first;
        QTest::keyClick(&form4(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.answered, 1);
        QCOMPARE(seen, QStringList({QStringLiteral("Salva costruzione"),
                                    QStringLiteral("Costruzioni MORVENTA (*.morventa)"), documents,
                                    QStringLiteral("costruzione.morventa"), QStringLiteral("1")}));
        // The extension is added to a name given without one.
        QCOMPARE(menu().currentFile(), first + QStringLiteral(".morventa"));
        const QByteArray saved = contents(menu().currentFile());
        QVERIFY(saved.startsWith("MORVENTA construction 2\n"));
        QVERIFY(!menu().hasUnsavedSets());

        // Again: no dialog, the same file with the set drawn since. (The offscreen platform leaves
        // no window active when a dialog closes.)
        form4().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form4());
        QTest::mouseClick(form4().Command5, Qt::LeftButton);
        QVERIFY(menu().hasUnsavedSets());
        QTest::keyClick(&form4(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.answered, 1);
        QCOMPARE(contents(menu().currentFile()).count("\nset "), saved.count("\nset ") + 1);

        // Save As asks again, starting from the file's name and folder; cancelled, nothing.
        seen.clear();
        answer.clear();
        QTest::keyClick(&form4(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dialogs.answered, 2);
        QCOMPARE(seen.mid(0, 4), QStringList({QStringLiteral("Salva costruzione"),
                                              QStringLiteral("Costruzioni MORVENTA (*.morventa)"),
                                              documents, QStringLiteral("prima.morventa")}));
        QCOMPARE(menu().currentFile(), first + QStringLiteral(".morventa"));

        // Open, through its dialog, of a file saved elsewhere.
        const QString other = folder_.filePath(QStringLiteral("altra.morventa"));
        QVERIFY(writeBytes(other, "MORVENTA construction 1\nsegments 50 40 30 20\ncalibration "
                                  "0.5\nset 50 40 30 20 0 0 0 0 1 7\n"));
        seen.clear();
        answer = other;
        form4().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form4());
        QTest::keyClick(&form4(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs.answered, 3);
        QCOMPARE(seen.mid(0, 2),
                 QStringList({QStringLiteral("Apri costruzione"),
                              QStringLiteral("Costruzioni MORVENTA (*.morventa)")}));
        QCOMPARE(menu().currentFile(), other);
        QCOMPARE(flow_->values().Miocolor, 7);
        QCOMPARE(flow_->values().VALa, std::optional<double>(50.0));
        QCOMPARE(menu().currentConstruction().sets.size(), std::size_t{1});
        QVERIFY(menu().currentConstruction().sets.front().chords);
        QCOMPARE(form4().windowTitle(), QStringLiteral("Form4"));
        QCOMPARE(flow_->form3().Text1->text(), QStringLiteral("50"));
    }

    // Opening over sets not saved asks first: No keeps the plot, Yes opens. Once saved, or with
    // the sets of the file just opened, it does not ask.
    void asksBeforeDiscarding() {
        const QString path = folder_.filePath(QStringLiteral("domanda.morventa"));
        QVERIFY(writeBytes(path,
                           "MORVENTA construction 1\nsegments 50 40 30 20\ncalibration "
                           "0.5\nset 50 40 30 20 0 0 0 0 0 3\nset 50 40 30 20 0 0 0 0 0 14\n"));
        drawRandomSets(*flow_, 2, 5);
        const QImage before = pixels();
        const PlotState state = stateOf(*flow_);
        QStringList asked;
        QMessageBox::StandardButton reply = QMessageBox::No;
        ModalAnswer question([&asked, &reply](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || !box->isVisible()) {
                return false;
            }
            asked << box->windowTitle() << box->text()
                  << QString::number(box->defaultButton() == box->button(QMessageBox::No));
            box->button(reply)->click();
            return true;
        });
        QVERIFY(!menu().openFrom(path, true));
        QCOMPARE(question.answered, 1);
        QCOMPARE(asked,
                 QStringList({QStringLiteral("MORVENTA"),
                              QStringLiteral("Il grafico contiene curve non salvate, che andranno "
                                             "perse.\nAprire comunque la costruzione?"),
                              QStringLiteral("1")}));
        QVERIFY(pixels() == before);
        QCOMPARE(stateOf(*flow_), state);

        reply = QMessageBox::Yes;
        QVERIFY(menu().openFrom(path, true));
        QCOMPARE(question.answered, 2);
        // A set drawn in 14 folds the counter to 1 at its first step.
        QCOMPARE(flow_->values().Miocolor, 1);
        // What was just opened is not asked about, nor what was just saved.
        QVERIFY(menu().openFrom(path, true));
        QTest::mouseClick(form4().Command5, Qt::LeftButton);
        QVERIFY(menu().saveTo(folder_.filePath(QStringLiteral("domanda-2.morventa"))));
        QVERIFY(menu().openFrom(path, true));
        QCOMPARE(question.answered, 2);
        QVERIFY(messages_->texts.isEmpty());
    }

    // A file dropped onto the plot opens as from the dialog; a drag of anything else is refused.
    void droppedFileOpens() {
        const QString path = folder_.filePath(QStringLiteral("trascinata.morventa"));
        QVERIFY(writeBytes(path, "MORVENTA construction 1\nsegments 50 40 30 20\ncalibration "
                                 "0.5\nset 50 40 30 20 1 0 0 0 0 11\n"));
        QVERIFY(menu().saveTo(folder_.filePath(QStringLiteral("prima.morventa"))));
        const QPoint onPlot = form4().rect().center() + QPoint(form4().width() / 4, 0);
        const auto drag = [this, onPlot](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            QDragEnterEvent enter(onPlot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form4(), &enter);
            if (!enter.isAccepted()) {
                return false;
            }
            QDropEvent drop(onPlot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form4(), &drop);
            return drop.isAccepted();
        };
        QVERIFY(form4().acceptDrops());
        QVERIFY(!drag({QUrl(QStringLiteral("https://example.org/a.morventa"))}));
        QVERIFY(!drag({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
        QVERIFY(drag({QUrl::fromLocalFile(path)}));
        QTRY_COMPARE(menu().currentFile(), path);
        QCOMPARE(flow_->values().Miocolor, 11);
        QCOMPARE(menu().currentConstruction().sets.size(), std::size_t{1});
    }

    // A file named on the command line: the windows open as usual, the entry window shows the
    // file's values at its first opening, and the plot, when it first opens, the file's sets.
    // A bad one is reported and the program goes on as without it.
    void fileNamedAtTheStart() {
        const QString path = folder_.filePath(QStringLiteral("inizio.morventa"));
        QVERIFY(writeBytes(path,
                           "MORVENTA construction 1\nsegments 60.5 40 30 -20\ncalibration "
                           "0.5\nset 50 40 30 20 1 0 0 0 1 5\nset 60.5 40 30 -20 0 0 0 0 0 6\n"));
        flow_.reset();
        {
            test::TestFlow flow;
            flow.openAtStart(path);
            QVERIFY(messages_->texts.isEmpty());
            windows::Form3& entry = test::openEntry(flow);
            QCOMPARE(QStringList({entry.Text1->text(), entry.Text2->text(), entry.Text3->text(),
                                  entry.Text4->text()}),
                     QStringList({QStringLiteral("60.5"), QStringLiteral("40"),
                                  QStringLiteral("30"), QStringLiteral("-20")}));
            QTest::mouseClick(entry.Command2, Qt::LeftButton);
            windows::Form4& plot = flow.form4();
            QVERIFY(plot.isVisible());
            const document::Construction shown = plot.constructionMenu().currentConstruction();
            QCOMPARE(shown.sets.size(), std::size_t{2});
            QCOMPARE(shown.sets[0].colour, 5);
            QVERIFY(shown.sets[0].chords);
            QCOMPARE(shown.sets[1].VALa, 60.5);
            QCOMPARE(flow.values().Miocolor, 6);
            QCOMPARE(plot.constructionMenu().currentFile(), path);
            QVERIFY(!plot.constructionMenu().hasUnsavedSets());
            // Only at the first opening: back in front, the plot draws one more set as usual.
            QTest::mouseClick(plot.Command1, Qt::LeftButton);
            QTest::mouseClick(entry.Command2, Qt::LeftButton);
            QCOMPARE(plot.constructionMenu().currentConstruction().sets.size(), std::size_t{3});
            QCOMPARE(flow.values().Miocolor, 7);
        }
        test::TestFlow flow;
        const QString bad = folder_.filePath(QStringLiteral("nessuno.morventa"));
        flow.openAtStart(bad);
        QCOMPARE(messages_->texts,
                 QStringList(QStringLiteral("Impossibile aprire la costruzione: ") +
                             QDir::toNativeSeparators(bad) +
                             QStringLiteral(": il file non esiste")));
        windows::Form3& entry = test::openEntry(flow);
        QCOMPARE(entry.Text1->text(), QStringLiteral("86"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        QCOMPARE(flow.form4().constructionMenu().currentConstruction().sets.size(), std::size_t{1});
        QVERIFY(flow.form4().constructionMenu().currentFile().isEmpty());
    }

    // Opening is one step for "Annulla": undone, the plot, its sets, the colour counter and the
    // segment values (in the entry window too) are as before the opening; done again, the file's. A
    // save writes the sets the plot holds after an undo, not the ones taken back.
    void openingIsOneUndoableStep() {
        drawRandomSets(*flow_, 6, 6);
        const QString path = folder_.filePath(QStringLiteral("annulla.morventa"));
        QVERIFY(writeBytes(path,
                           "MORVENTA construction 1\nsegments 50 40 30 20\ncalibration "
                           "0.5\nset 50 40 30 20 1 0 0 0 1 9\nset 50 40 30 20 2 0 0 0 0 10\n"));
        const QImage before = pixels();
        const int counterBefore = flow_->values().Miocolor;
        const std::size_t setsBefore = menu().currentConstruction().sets.size();
        const curves::SegmentValue VALaBefore = flow_->values().VALa;
        const QString Text1Before = flow_->form3().Text1->text();
        QVERIFY(VALaBefore != curves::SegmentValue(50.0));
        QVERIFY(menu().openFrom(path, false));
        const QImage opened = pixels();
        QCOMPARE(flow_->values().Miocolor, 10);
        QVERIFY(flow_->values().VALa == curves::SegmentValue(50.0));
        QCOMPARE(flow_->form3().Text1->text(), QStringLiteral("50"));

        form4().document().undo();
        QVERIFY(pixels() == before);
        QCOMPARE(flow_->values().Miocolor, counterBefore);
        QCOMPARE(menu().currentConstruction().sets.size(), setsBefore);
        QVERIFY(flow_->values().VALa == VALaBefore);
        QCOMPARE(flow_->form3().Text1->text(), Text1Before);
        form4().document().redo();
        QVERIFY(pixels() == opened);
        QCOMPARE(flow_->values().Miocolor, 10);
        QVERIFY(flow_->values().VALa == curves::SegmentValue(50.0));
        QCOMPARE(flow_->form3().Text1->text(), QStringLiteral("50"));

        // A set drawn over it and undone: a save writes the file's two sets; the opening undone
        // too, the sets from before it.
        QTest::mouseClick(form4().Command5, Qt::LeftButton);
        form4().document().undo();
        const QString saved = folder_.filePath(QStringLiteral("annulla-2.morventa"));
        QVERIFY(menu().saveTo(saved));
        QVERIFY(contents(saved).endsWith(
            "\nset 50 40 30 20 1 0 0 0 1 9\nset 50 40 30 20 2 0 0 0 0 10\nend\n"));
        form4().document().undo();
        QVERIFY(menu().saveTo(saved));
        QCOMPARE(static_cast<std::size_t>(contents(saved).count("\nset ")), setsBefore);
    }
};

QTEST_MAIN(ConstructionWindowTest)
#include "construction_window_test.moc"
