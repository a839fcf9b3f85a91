#include "app/flow.h"
#include "engine/toolkit.h"
#include "windows/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MORVENTA"));
    // Ties the windows to the installed desktop entry (data/), for its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.morventa.Morventa"));
    engine::prepareToolkit();
    app::Flow flow;
    flow.show(flow.form1());
    return QApplication::exec();
}
