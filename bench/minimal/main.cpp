// The floor for start-up time and memory: the least Qt Widgets program that shows one window with
// a label and a button.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    auto* button = new QPushButton(QStringLiteral("Quit"), &window);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &application, &QApplication::quit);
    window.show();
    return QApplication::exec();
}
