#include "app/flow.h"
#include "engine/toolkit.h"
#include "recovery/end_signals.h"
#include "recovery/hot_exit.h"
#include "recovery/plot_recovery.h"
#include "saving/safe_file.h"
#include "windows/form1.h"
#include "windows/form4.h"

#include <QApplication>
#include <QByteArray>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

constexpr const char* usage =
    "Uso: morventa [opzione] [FILE]\n"
    "\n"
    "Mostra come nasce una curva da due segmenti. Senza opzioni apre la\n"
    "finestra iniziale. Con FILE, una costruzione salvata (.morventa),\n"
    "la finestra dei segmenti ne mostra i valori e il grafico ne disegna\n"
    "le curve.\n"
    "\n"
    "Opzioni:\n"
    "  -h, --help     mostra questo aiuto ed esce\n"
    "  -v, --version  mostra il nome e la versione ed esce\n"
    "  --no-recovery  non conserva il lavoro non salvato alla chiusura e non\n"
    "                 offre quello conservato\n"
    "\n"
    "Valgono anche le opzioni comuni dei programmi Qt, come -style.\n";

void printError(const QString& text) {
    std::fputs(("morventa: " + text + "\nPer l'elenco delle opzioni: morventa --help\n")
                   .toLocal8Bit()
                   .constData(),
               stderr);
}

// An unknown option as it was typed, with its dashes and without a value after "=".
QString typedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        QString word = argument.section(QLatin1Char('='), 0, 0);
        const qsizetype dashes = word.startsWith(QLatin1String("--")) ? 2 : 1;
        if (word.startsWith(QLatin1Char('-')) && word.mid(dashes) == name) {
            return word;
        }
    }
    return name;
}

// What the command line asks for: to end at once with a status, or to start, with the
// construction file it names, if any.
struct CommandLine {
    std::optional<int> exitStatus;
    QString file;
    bool recovery = true;
};

// Reads the command line before QApplication exists, so that --help, --version and a wrong
// option need no display.
CommandLine readCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Qt's own options are words after a single dash (-style, -platform).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption noRecovery(QStringLiteral("no-recovery"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(noRecovery);
    // Qt's own options (QGuiApplication, QApplication): accepted here, read by Qt at the start.
    for (const char* name : {"style", "stylesheet", "platform", "platformpluginpath",
                             "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry"}) {
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("valore")));
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        printError(unknown.isEmpty()
                       ? "riga di comando non valida (" + parser.errorText() + ")"
                       : "opzione sconosciuta: " + typedOption(arguments, unknown.first()));
        return {2, {}};
    }
    // One construction file at most.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        printError("argomento inatteso: " + files.at(1));
        return {2, {}};
    }
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return {0, {}};
    }
    if (parser.isSet(version)) {
        std::fputs("MORVENTA " MORVENTA_VERSION "\n", stdout);
        return {0, {}};
    }
    return {std::nullopt, files.value(0), !parser.isSet(noRecovery)};
}

// While QApplication is being built: when no platform can be opened, Qt ends the program through
// qFatal, which aborts with a core dump and advises reinstalling. Said here instead, in Italian,
// naming the display that was tried, with status 1. Qt's other messages of that moment are held
// and passed on once the application exists, so a start that succeeds prints what it did before.
class DisplayCheck {
public:
    DisplayCheck(int argc, char* argv[]) {
        for (int i = 1; i + 1 < argc; ++i) {
            const QByteArray argument(argv[i]);
            if (argument == "-display" || argument == "--display") {
                displayOption_ = QString::fromLocal8Bit(argv[i + 1]);
            }
        }
        current_ = this;
        previous_ = qInstallMessageHandler(&DisplayCheck::handle);
    }
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The application exists: Qt's messages go where they went before.
    ~DisplayCheck() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
        for (const Held& message : held_) {
            previous_(message.type, QMessageLogContext(), message.text);
        }
    }

private:
    struct Held {
        QtMsgType type;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        DisplayCheck& check = *current_;
        if (type != QtFatalMsg) {
            // The platforms Qt tries, in its order, from its own reports of each failure.
            for (const char* failure : {"Could not load the Qt platform plugin \"",
                                        "Could not find the Qt platform plugin \""}) {
                if (text.startsWith(QLatin1String(failure))) {
                    check.tried_ << text.section(QLatin1Char('"'), 1, 1);
                }
            }
            check.held_.push_back(
                {type, context.category != nullptr && qstrcmp(context.category, "default") != 0
                           ? QLatin1String(context.category) + QLatin1String(": ") + text
                           : text});
            return;
        }
        QStringList displays;
        for (const QString& platform : check.tried_) {
            displays << check.describe(platform);
        }
        const QString reason = displays.isEmpty() ? QString() : " (" + displays.join("; ") + ")";
        std::fputs(
            ("morventa: impossibile aprire lo schermo" + reason + "\n").toLocal8Bit().constData(),
            stderr);
        std::fflush(stderr);
        // Not exit(): the application is half built, and nothing of the program needs ending.
        std::_Exit(1);
    }

    QString describe(const QString& platform) const {
        if (platform.startsWith(QLatin1String("xcb"))) {
            if (displayOption_) {
                return "X11 \"" + *displayOption_ + "\"";
            }
            const QString display = qEnvironmentVariable("DISPLAY");
            return display.isEmpty()
                       ? QStringLiteral("X11: la variabile DISPLAY non \u00e8 impostata")
                       : "X11 \"" + display + "\"";
        }
        if (platform.startsWith(QLatin1String("wayland"))) {
            // The name libwayland takes when the variable is unset.
            const QString display =
                qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            return "Wayland \"" + display + "\"";
        }
        return "piattaforma \"" + platform + "\" non disponibile";
    }

    static inline DisplayCheck* current_ = nullptr;
    std::vector<Held> held_;
    QtMessageHandler previous_ = nullptr;
    std::optional<QString> displayOption_;
    QStringList tried_;
};

#if defined(__GLIBC__)
constexpr int kOwnMappingBytes = 256 * 1024;
#endif

} // namespace

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
    // Images of a window's size and larger are mapped on their own and go back to the system
    // when freed, as a packed canvas's image must. Left to itself the allocator raises this
    // bound to the size of the first such block freed, and keeps the later ones in its heap.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.exitStatus) {
        return *commandLine.exitStatus;
    }
    std::optional<DisplayCheck> displayCheck(std::in_place, argc, argv);
    QApplication application(argc, argv);
    displayCheck.reset();
    QApplication::setApplicationName(QStringLiteral("MORVENTA"));
    // Ties the windows to the installed desktop entry (data/), for its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.morventa.Morventa"));
    engine::prepareToolkit();
    // What saves killed last time left in the folders the dialogs start in goes now (a file's
    // folder is cleared too when a file there is opened or saved).
    for (const QStandardPaths::StandardLocation folder :
         {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation}) {
        saving::removeInterruptedSaves(QStandardPaths::writableLocation(folder));
    }
    app::Flow flow;
    // The hot exit: whatever ends the program, the plot's work not saved is kept, and offered
    // when the plot next opens.
    std::optional<recovery::HotExit> hotExit;
    if (commandLine.recovery && recovery::enabledInSettings()) {
        hotExit.emplace(recovery::recoveryFilePath());
        QObject::connect(&flow, &app::Flow::plotOpened, &*hotExit,
                         [&flow, &hotExit] { new recovery::PlotRecovery(*hotExit, flow.form4()); });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &*hotExit,
                         &recovery::HotExit::keepNow);
#ifndef QT_NO_SESSIONMANAGER
        // The session ends: the session manager may not let the program get as far as quitting.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &*hotExit,
                         &recovery::HotExit::keepNow);
        QObject::connect(&application, &QGuiApplication::saveStateRequest, &*hotExit,
                         &recovery::HotExit::keepNow);
#endif
    }
    const recovery::EndSignals endSignals([&flow] { flow.end(); });
    flow.show(flow.form1());
    if (!commandLine.file.isEmpty()) {
        flow.openAtStart(commandLine.file);
    }
    return QApplication::exec();
}
