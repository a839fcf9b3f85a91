#include "app/flow.h"
#include "engine/toolkit.h"
#include "windows/form1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <optional>

namespace {

constexpr const char* usage = "Uso: morventa [opzione]\n"
                              "\n"
                              "Mostra come nasce una curva da due segmenti. Senza opzioni apre la\n"
                              "finestra iniziale.\n"
                              "\n"
                              "Opzioni:\n"
                              "  -h, --help     mostra questo aiuto ed esce\n"
                              "  -v, --version  mostra il nome e la versione ed esce\n"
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

// Reads the command line before QApplication exists, so that --help, --version and a wrong
// option need no display. Returns the exit status when the program is not to start.
std::optional<int> commandLineExit(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Qt's own options are words after a single dash (-style, -platform).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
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
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError("argomento inatteso: " + parser.positionalArguments().first());
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("MORVENTA " MORVENTA_VERSION "\n", stdout);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = commandLineExit(argc, argv)) {
        return *status;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MORVENTA"));
    // Ties the windows to the installed desktop entry (data/), for its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.morventa.Morventa"));
    engine::prepareToolkit();
    app::Flow flow;
    flow.show(flow.form1());
    return QApplication::exec();
}
