#include "engine/toolkit.h"

#include "engine/accessibility.h"
#include "engine/controls.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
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
    // Qt's own dialogs (saving and printing the figure) speak Italian like the windows, whatever
    // the system's language. Without the translation installed they stay in English.
    static QTranslator qtItalian;
    if (qtItalian.isEmpty() && qtItalian.load(QStringLiteral("qtbase_it"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtItalian);
    }
}

} // namespace engine
