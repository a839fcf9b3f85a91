#include "app/flow.h"
#include "engine/toolkit.h"
#include "windows/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("MORVENTA"));
    engine::prepareToolkit();
    app::Flow flow;
    flow.show(flow.form1());
    return QApplication::exec();
}
