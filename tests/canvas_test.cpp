// What a canvas shows before and around its drawing: the window colour where nothing was drawn,
// and earlier pixels kept when the window grows.

#include "engine/canvas_widget.h"
#include "engine/palette.h"

#include <QtTest>

class CanvasTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheWindowColourBeforeAnyDrawing();
    void keepsItsPixelsWhenTheWindowGrowsAndShrinks();
    void putsAnEarlierImageBackWithinAnArea();
    void tellsTheSquaresChangedSinceItWasLastAsked();
};

namespace {

// Every pixel of the image in the one colour, or the first that is not.
QString firstOtherPixel(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour) {
                return QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16);
            }
        }
    }
    return {};
}

} // namespace

void CanvasTest::showsTheWindowColourBeforeAnyDrawing() {
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(120, 80);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(120, 80));
    QCOMPARE(firstOtherPixel(shown, engine::windowColour().rgb()), QString());
}

void CanvasTest::keepsItsPixelsWhenTheWindowGrowsAndShrinks() {
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(100, 60);
    canvas.setScaleWidth(100.0f);
    canvas.setScaleHeight(60.0f);
    canvas.setPenWidth(3);
    canvas.dot(50.5f, 30.5f, 12);

    // Maximised: the old pixels stay where they were, the new area is the window colour.
    canvas.resize(300, 200);
    QCOMPARE(canvas.image().pixel(50, 30), engine::paletteColour(12));
    QCOMPARE(canvas.image().pixel(250, 150), engine::windowColour().rgb());

    // Restored and maximised again: nothing drawn is lost.
    canvas.resize(100, 60);
    canvas.resize(300, 200);
    QCOMPARE(canvas.image().pixel(50, 30), engine::paletteColour(12));
    QCOMPARE(canvas.image().pixel(51, 31), engine::paletteColour(12));
}

void CanvasTest::putsAnEarlierImageBackWithinAnArea() {
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(100, 60);
    canvas.setScaleWidth(100.0f);
    canvas.setScaleHeight(60.0f);
    canvas.setPenWidth(3);
    canvas.dot(10.5f, 10.5f, 12);
    const QImage earlier = canvas.image();
    // Drawn later: one dot inside the area, one outside it, and one where the window grew.
    canvas.resize(200, 60);
    canvas.setScaleWidth(200.0f);
    canvas.dot(20.5f, 10.5f, 4);
    canvas.dot(80.5f, 40.5f, 4);
    canvas.dot(150.5f, 10.5f, 4);
    QCOMPARE(earlier.pixel(20, 10), engine::windowColour().rgb());
    QCOMPARE(earlier.pixel(10, 10), engine::paletteColour(12));

    canvas.restoreArea(earlier, QRect(0, 0, 30, 30) | QRect(140, 0, 20, 20));
    QCOMPARE(canvas.image().pixel(20, 10), engine::windowColour().rgb());
    QCOMPARE(canvas.image().pixel(10, 10), engine::paletteColour(12));
    QCOMPARE(canvas.image().pixel(150, 10), engine::windowColour().rgb());
    QCOMPARE(canvas.image().pixel(80, 40), engine::paletteColour(4));
    // The earlier image itself is left as it was.
    QCOMPARE(earlier.pixel(80, 40), engine::windowColour().rgb());
}

void CanvasTest::tellsTheSquaresChangedSinceItWasLastAsked() {
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(200, 130); // 4 x 3 squares of 64
    canvas.setScaleWidth(200.0f);
    canvas.setScaleHeight(130.0f);
    canvas.setPenWidth(3);
    const auto changed = [&canvas] {
        QString marks;
        for (const unsigned char square : canvas.takeChangedSquares()) {
            marks += square != 0 ? QLatin1Char('x') : QLatin1Char('.');
        }
        return marks;
    };
    QCOMPARE(changed(), QStringLiteral("xxxxxxxxxxxx"));
    QCOMPARE(changed(), QStringLiteral("............"));
    canvas.dot(70.5f, 10.5f, 4);   // the second square of the first row
    canvas.dot(196.5f, 129.5f, 4); // the last one
    QCOMPARE(changed(), QStringLiteral(".x.........x"));
    // A line across the middle row, and an area put back in the first square.
    canvas.setPenWidth(1);
    canvas.line(0.5f, 70.5f, 199.5f, 70.5f, 2);
    canvas.restoreArea(QImage(), QRect(5, 5, 10, 10));
    QCOMPARE(changed(), QStringLiteral("x...xxxx...."));
    canvas.clear();
    QCOMPARE(changed(), QStringLiteral("xxxxxxxxxxxx"));
    // Grown: every square of the larger image.
    canvas.resize(300, 130);
    canvas.dot(10.5f, 10.5f, 4);
    QCOMPARE(changed(), QStringLiteral("xxxxxxxxxxxxxxx"));
}

QTEST_MAIN(CanvasTest)
#include "canvas_test.moc"
