#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenu;

namespace document {

// Where the plot's entries go: its context menu and the window's shortcuts. The document's
// entries are added through it by what shows them, which sits above the document.
class MenuEntries {
public:
    virtual ~MenuEntries() = default;
    // Every binding in the list; a standard key brings every binding the platform has for it.
    virtual QAction* addEntry(const QString& text, const QList<QKeySequence>& keys) = 0;
    QAction* addEntry(const QString& text, const QKeySequence& keys) {
        return addEntry(text, QList<QKeySequence>{keys});
    }
    QAction* addEntry(const QString& text, QKeySequence::StandardKey keys) {
        return addEntry(text, QKeySequence::keyBindings(keys));
    }
    virtual QMenu* menu() const = 0;
};

} // namespace document
