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
    void packedComesBackExactly_data();
    void packedComesBackExactly();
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

// A drawing with every palette colour, dots of several pens, lines and an area put back.
void drawEveryKind(engine::CanvasWidget& canvas) {
    canvas.setScaleWidth(300.0f);
    canvas.setScaleHeight(200.0f);
    for (int colour = 0; colour < 16; ++colour) {
        canvas.setPenWidth(1 + colour % 4);
        const auto offset = static_cast<float>(colour * 17);
        canvas.dot(10.5f + offset, 20.25f + offset / 2.0f,
                   static_cast<curves::PaletteIndex>(colour));
        canvas.line(offset, 190.0f, 299.0f - offset, 5.0f + offset,
                    static_cast<curves::PaletteIndex>(15 - colour));
    }
    QImage earlier(40, 30, QImage::Format_RGB32);
    earlier.fill(QColor(0x12, 0x34, 0x56));
    canvas.restoreArea(earlier, QRect(250, 150, 40, 30));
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

// A canvas packed while its window is behind gives back every pixel it held to whatever comes
// first: a repaint, a reading of its image, a drawing over it, the window growing.
void CanvasTest::packedComesBackExactly_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("painted") << QStringLiteral("paint");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("drawn on") << QStringLiteral("draw");
    QTest::newRow("grown") << QStringLiteral("grow");
}

void CanvasTest::packedComesBackExactly() {
    QFETCH(QString, first);
    engine::CanvasWidget canvas(nullptr);
    engine::CanvasWidget twin(nullptr); // the same drawing, never packed
    for (engine::CanvasWidget* each : {&canvas, &twin}) {
        each->resize(300, 200);
        drawEveryKind(*each);
    }
    const QImage before = canvas.image().copy();
    QCOMPARE(twin.image(), before);

    canvas.packImage();
    QVERIFY(canvas.imagePacked());
    if (first == QLatin1String("paint")) {
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, before);
    } else if (first == QLatin1String("read")) {
        QCOMPARE(canvas.image(), before);
    } else if (first == QLatin1String("draw")) {
        for (engine::CanvasWidget* each : {&canvas, &twin}) {
            each->setPenWidth(3);
            each->dot(150.5f, 100.5f, 9);
        }
    } else if (first == QLatin1String("grow")) {
        for (engine::CanvasWidget* each : {&canvas, &twin}) {
            each->resize(400, 260);
        }
    }
    // A window resized behind the others stays packed until it is painted or read.
    QCOMPARE(canvas.imagePacked(), first == QLatin1String("grow"));
    QCOMPARE(canvas.image(), twin.image());
    QCOMPARE(canvas.image().copy(before.rect()) == before, first != QLatin1String("draw"));

    // Packed again after coming back, and again whole.
    const QImage again = canvas.image().copy();
    canvas.packImage();
    QVERIFY(canvas.imagePacked());
    QCOMPARE(canvas.image(), again);
}

QTEST_MAIN(CanvasTest)
#include "canvas_test.moc"
