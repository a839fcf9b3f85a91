// The canvas hands Qt only the squares its drawing touched: every changed pixel must lie in the
// region it asks to repaint, or the screen keeps a stale picture, and a figure spread over the
// window must not ask for the whole window.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "tests/support/recording.h"

#include <QTest>

#include <cmath>
#include <functional>

namespace {

using Figure = std::function<void(curves::Canvas&)>;

// The rectangles of a QRegion never overlap, so summing them counts each pixel once; two separate
// 64 by 64 squares give 8192, an empty region 0.
long long area(const QRegion& region) {
    long long pixels = 0;
    for (const QRect& rect : region) {
        pixels += static_cast<long long>(rect.width()) * rect.height();
    }
    return pixels;
}

} // namespace

class CanvasDamageTest : public QObject {
    Q_OBJECT

private slots:
    void changedPixelsLieInTheRepaintedRegion_data() {
        QTest::addColumn<Figure>("figure");
        // Largest share of the window the repaint may take; 1 where the drawing spans it.
        QTest::addColumn<double>("largestShare");
        QTest::newRow("calibration circle and axes") << Figure([](curves::Canvas& canvas) {
            curves::CalibrationMembers m{curves::kP1, 0.0f, 0.0f, 0.0, 0.0};
            curves::COORDINATE(m, 0.55, canvas);
        }) << 0.25;
        QTest::newRow("curve set with chords") << Figure([](curves::Canvas& canvas) {
            canvas.setScaleWidth(600.0f);
            canvas.setScaleHeight(306.0f);
            curves::PlotMembers m;
            m.P1 = curves::kP1;
            m.CX = 310.0f;
            m.CY = 153.0f;
            testing_support::Recording reads;
            testing_support::ScriptedHost host(reads);
            host.chords = true;
            curves::CALCOLA(m, host, canvas);
        }) << 0.1;
        // On a scale of 1 by 1 the coordinates are fractions of the client: 0.9999 of 1280 is
        // 1279.87, inside the last column, while 1.0 is 1280, one past it, so the pen is partly
        // cut off there.
        QTest::newRow("dots on the edges and corners") << Figure([](curves::Canvas& canvas) {
            canvas.setScaleWidth(1.0f);
            canvas.setScaleHeight(1.0f);
            canvas.setPenWidth(3);
            for (const float x : {0.0f, 0.5f, 0.9999f, 1.0f}) {
                for (const float y : {0.0f, 0.25f, 0.9999f, 1.0f}) {
                    canvas.dot(x, y, 4);
                }
            }
        }) << 0.1;
        QTest::newRow("slanted wide lines crossing squares at their corners")
            << Figure([](curves::Canvas& canvas) {
                   canvas.setScaleWidth(1280.0f);
                   canvas.setScaleHeight(1005.0f);
                   canvas.setPenWidth(2);
                   canvas.line(0.0f, 0.0f, 1280.0f, 1005.0f, 1);
                   canvas.line(31.5f, 0.0f, 0.0f, 31.5f, 2);
                   // Both ends lie outside the client, so the damage has to follow the clipped
                   // part of the line.
                   canvas.line(-500.0f, 700.0f, 1900.0f, 600.0f, 3);
                   canvas.setPenWidth(1);
                   canvas.line(1279.0f, 5.0f, 2.0f, 1000.0f, 5);
               })
            << 1.0;
    }

    void changedPixelsLieInTheRepaintedRegion() {
        QFETCH(Figure, figure);
        QFETCH(double, largestShare);
        engine::CanvasWidget canvas(nullptr);
        canvas.resize(1280, 1005);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // Lets the paints caused by showing the window run first, so that the damage read below
        // comes from the figure.
        QCoreApplication::processEvents();
        // A deep copy, which the drawing that follows cannot alter.
        const QImage before = canvas.image().copy();

        figure(canvas);
        // Read before any event is processed again: once the repaint is handed over, the pending
        // region is empty.
        const QRegion damage = canvas.pendingDamageRegion();
        const QImage& after = canvas.image();
        const double dpr = canvas.devicePixelRatioF();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y)) {
                    continue;
                }
                ++changed;
                // The image is in device pixels but the region in logical ones. At a ratio of 1.5,
                // column 100 is 66.67 and floors to logical column 66.
                const QPoint logical(static_cast<int>(std::floor(x / dpr)),
                                     static_cast<int>(std::floor(y / dpr)));
                if (!damage.contains(logical)) {
                    QFAIL(qPrintable(
                        QStringLiteral("pixel (%1, %2) changed outside the damage").arg(x).arg(y)));
                }
            }
        }
        // Without this, a figure that drew nothing would pass the loop above unchecked.
        QVERIFY(changed > 0);
        QVERIFY(canvas.pendingDamage().contains(damage.boundingRect()));
        // Counted in logical pixels, so the limit does not depend on the screen's ratio: a share
        // of 0.1 allows 128640 of the 1286400 pixels.
        QVERIFY(area(damage) <= static_cast<long long>(largestShare * 1280 * 1005));

        // Handed to Qt once, and nothing is left pending.
        QTRY_VERIFY(canvas.pendingDamage().isNull());
        // The wait above runs the event loop; the region must empty along with its rectangle, or
        // later drawings would ask for the old squares again.
        QVERIFY(canvas.pendingDamageRegion().isEmpty());
    }
};

QTEST_MAIN(CanvasDamageTest)
#include "canvas_damage_test.moc"
