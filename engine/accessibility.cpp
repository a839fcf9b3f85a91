#include "engine/accessibility.h"

#include "engine/form.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace engine {

namespace {

// A plain top-level QWidget gets no interface of its own from Qt; the window role makes its
// name the window title and reports it active when it is.
QAccessibleInterface* formInterface(const QString& /*className*/, QObject* object) {
    if (auto* form = qobject_cast<Form*>(object); form != nullptr) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(formInterface);
}

} // namespace engine
