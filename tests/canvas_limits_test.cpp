// The canvas given coordinates and pens far outside what the windows draw: only what lies on the
// client area changes, and nothing overflows. Cases found by fuzzing.

#include "engine/canvas_widget.h"
#include "engine/palette.h"

#include <QtTest>

#include <functional>
#include <limits>

using Drawing = std::function<void(engine::CanvasWidget&)>;
Q_DECLARE_METATYPE(Drawing)

class CanvasLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void farAwayLinesChangeOnlyWhatTheyCross_data();
    void farAwayLinesChangeOnlyWhatTheyCross();
    void theWidestPenCoversTheClient();
};

void CanvasLimitsTest::farAwayLinesChangeOnlyWhatTheyCross_data() {
    QTest::addColumn<Drawing>("drawing");
    // 1: the line crosses the client, 0: it does not, -1: it runs along an edge (either).
    QTest::addColumn<int>("changes");
    constexpr float kFar = 3.2426906e38f;
    // Clipped from the far end, the near end's coordinates cancelled out and a corner pixel was
    // drawn.
    QTest::newRow("from beyond the float range to a point above the client")
        << Drawing([](engine::CanvasWidget& canvas) {
               canvas.line(kFar, 3.23408964e38f, 225.0f, -3125.0f, 1);
           })
        << 0;
    QTest::newRow("from beyond the float range into the client")
        << Drawing([](engine::CanvasWidget& canvas) { canvas.line(-kFar, 35.0f, 50.0f, 35.0f, 1); })
        << 1;
    // Both ends far away: the clipped ends used to land outside the integer range.
    QTest::newRow("both ends far away, on a negative scale")
        << Drawing([](engine::CanvasWidget& canvas) {
               canvas.setScaleHeight(-2330.26562f);
               canvas.line(-3.32305397e38f, 1.0f, 1.18326152e36f, 0.0f, 1);
           })
        << -1;
}

void CanvasLimitsTest::farAwayLinesChangeOnlyWhatTheyCross() {
    QFETCH(Drawing, drawing);
    QFETCH(int, changes);
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(102, 71);
    canvas.setScaleWidth(102.0f);
    canvas.setScaleHeight(71.0f);
    canvas.dot(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0); // sizes the image
    const QImage before = canvas.image().copy();
    drawing(canvas);
    QCOMPARE(canvas.image().size(), before.size());
    if (changes >= 0) {
        QCOMPARE(canvas.image() != before, changes == 1);
    }
}

void CanvasLimitsTest::theWidestPenCoversTheClient() {
    engine::CanvasWidget canvas(nullptr);
    canvas.resize(102, 71);
    canvas.setPenWidth(std::numeric_limits<int>::max());
    canvas.dot(51.0f, 35.0f, 4);
    const QImage& image = canvas.image();
    const QRgb red = engine::paletteColour(4);
    QCOMPARE(image.pixel(0, 0), red);
    QCOMPARE(image.pixel(101, 70), red);
    canvas.setPenWidth(std::numeric_limits<int>::max());
    canvas.line(-1e6f, 35.0f, 1e6f, 35.0f, 1);
    QCOMPARE(image.pixel(0, 0), engine::paletteColour(1));
}

QTEST_MAIN(CanvasLimitsTest)
#include "canvas_limits_test.moc"
