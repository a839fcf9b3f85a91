#include "engine/toolkit.h"

#include "engine/accessibility.h"
#include "engine/controls.h"
#include "engine/messages.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace engine {

void prepareToolkit() {
    // Metric-compatible stand-ins, so captions break where their runs of blanks intend.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
    QApplication::setFont(msSansSerif(8.25));
    installAccessibility();
    followUserInput();
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's file dialog writes its folder history and view to the user's Qt settings as it
    // closes, and shows that history next time. The program keeps nothing from one run to the
    // next and writes nothing but the figure the user names (it remembers the last folder
    // itself, while it runs), so those settings are pointed where no file can be made: a
    // folder under /dev/null neither exists nor can be created, and Qt then neither reads nor
    // writes them, silently. (Elsewhere the native settings are not files and stay Qt's.)
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
    // Qt's own dialogs (saving and printing the figure) speak Italian like the windows, whatever
    // the system's language. Without the translation installed they stay in English.
    static QTranslator qtItalian;
    if (qtItalian.isEmpty() && qtItalian.load(QStringLiteral("qtbase_it"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtItalian);
    }
}

} // namespace engine
