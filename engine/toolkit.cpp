#include "engine/toolkit.h"

#include "engine/accessibility.h"
#include "engine/controls.h"

#include <QApplication>
#include <QFont>

namespace engine {

void prepareToolkit() {
    // Metric-compatible stand-ins, so captions break where their runs of blanks intend.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
    QApplication::setFont(msSansSerif(8.25));
    installAccessibility();
}

} // namespace engine
