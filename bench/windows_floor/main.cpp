// The floor for the memory with all four windows open: the least Qt Widgets program that opens
// the same windows at the same sizes, in the same order, each staying open behind the next: a
// normal window of the start window's client size with a label and a button, then three
// maximised ones, the last holding the one drawing that must be retained, an image of its
// client area painted from at every repaint.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <memory>

namespace {

class Retained : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        if (image_.size() != size()) {
            image_ = QImage(size(), QImage::Format_RGB32);
            image_.fill(palette().color(QPalette::Window));
        }
        QPainter painter(this);
        painter.drawImage(event->rect(), image_, event->rect());
    }

private:
    QImage image_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget first;
    first.setWindowTitle(QStringLiteral("Floor1"));
    auto* layout = new QVBoxLayout(&first);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), &first));
    layout->addWidget(new QPushButton(QStringLiteral("Quit"), &first));
    first.resize(11670 / 15, 7305 / 15); // the start window's client area, twips to pixels
    first.show();

    std::array<std::unique_ptr<QWidget>, 3> later{
        std::make_unique<QWidget>(), std::make_unique<QWidget>(), std::make_unique<Retained>()};
    // One window after another, as a user's clicks open them.
    for (std::size_t i = 0; i < later.size(); ++i) {
        later[i]->setWindowTitle(QStringLiteral("Floor%1").arg(i + 2));
        QTimer::singleShot(static_cast<int>(400 * (i + 1)), later[i].get(),
                           [window = later[i].get()] { window->showMaximized(); });
    }
    return QApplication::exec();
}
