// At QT_SCALE_FACTOR=2 (a 2560 x 2048 screen, 1280 x 1024 in logical pixels) the windows keep the
// proportions their twips give them, and the canvases draw in device pixels: a pen-3 dot is a
// round dot six device pixels across, lines have whole device pixels and no blended edge.

#include "app/flow.h"
#include "curves/calcola.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "tests/support/recording.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

constexpr double kScale = 2.0;

QRgb background() {
    return engine::windowColour().rgb();
}

// The pixels of one colour inside a device rectangle of the canvas image.
std::vector<QPoint> pixelsOf(const QImage& image, QRgb colour, const QRect& where) {
    std::vector<QPoint> found;
    for (int y = where.top(); y <= where.bottom(); ++y) {
        for (int x = where.left(); x <= where.right(); ++x) {
            if (image.pixel(x, y) == colour) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// A top-level canvas of 600 x 400 logical pixels, one user unit per logical pixel.
struct BareCanvas {
    engine::CanvasWidget canvas{nullptr};
    BareCanvas() {
        canvas.resize(600, 400);
        canvas.show();
        canvas.setScaleWidth(600.0f);
        canvas.setScaleHeight(400.0f);
    }
};

} // namespace

Q_DECLARE_METATYPE(std::function<QWidget*(app::Flow&)>)

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formsKeepTheirTwipsProportions_data();
    void formsKeepTheirTwipsProportions();
    void titlePanelPaintsAtTwiceItsPlace();
    void captionsKeepTheirPointSize();
    void penThreeDotIsRoundAndSixDevicePixelsAcross_data();
    void penThreeDotIsRoundAndSixDevicePixelsAcross();
    void linesCoverWholeDevicePixels_data();
    void linesCoverWholeDevicePixels();
    void paintingCopiesTheImageOneToOne();
    void plotCurveLiesAtTwiceItsLogicalPlace();
};

void HiDpiTest::initTestCase() {
    engine::prepareToolkit();
    // The environment of this test sets the factor; without it nothing below means anything.
    QCOMPARE(qApp->devicePixelRatio(), kScale);
}

void HiDpiTest::formsKeepTheirTwipsProportions_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<std::function<QWidget*(app::Flow&)>>("control");
    QTest::addColumn<QRect>("logical");
    using Pick = std::function<QWidget*(app::Flow&)>;
    // Twips / 15 at the logical 96 DPI, the same as at a factor of 1.
    QTest::newRow("Form1 AVANTI 3600, 5640, 2895 x 855")
        << 1 << Pick([](app::Flow& f) { return f.form1().Command1; }) << QRect(240, 376, 193, 57);
    QTest::newRow("Form1 title panel 1410, 330, 7815 x 5055")
        << 1 << Pick([](app::Flow& f) { return f.form1().OLE1; }) << QRect(94, 22, 521, 337);
    QTest::newRow("Form2 scroll bar 480, 1080, 5895 x 255")
        << 2 << Pick([](app::Flow& f) { return f.form2().HScroll1; }) << QRect(32, 72, 393, 17);
    QTest::newRow("Form3 Text4 8160, 2880, 735 x 495")
        << 3 << Pick([](app::Flow& f) { return f.form3().Text4; }) << QRect(544, 192, 49, 33);
    QTest::newRow("Form4 TRACCIA LE CURVE 3240, 3480, 1695 x 615")
        << 4 << Pick([](app::Flow& f) { return f.form4().Command5; }) << QRect(216, 232, 113, 41);
}

void HiDpiTest::formsKeepTheirTwipsProportions() {
    QFETCH(int, form);
    QFETCH(std::function<QWidget*(app::Flow&)>, control);
    QFETCH(QRect, logical);
    test::TestFlow flow;
    engine::Form* forms[] = {&flow.form1(), &flow.form2(), &flow.form3(), &flow.form4()};
    engine::Form& shown = *forms[form - 1];
    flow.show(shown);
    QVERIFY(QTest::qWaitForWindowExposed(&shown));

    QWidget* widget = control(flow);
    QCOMPARE(widget->geometry(), logical);
    QCOMPARE(widget->devicePixelRatioF(), kScale);
    QCOMPARE(widget->grab().size(), logical.size() * 2);

    // The whole window renders at twice its logical size, so maximised on the 1280 x 1024
    // logical screen it fills the 2560 x 2048 device screen.
    const QPixmap window = shown.grab();
    QCOMPARE(window.devicePixelRatio(), kScale);
    QCOMPARE(window.size(), shown.size() * 2);
    if (shown.opensMaximised()) {
        QCOMPARE(window.size(), QSize(2560, 2048));
    } else {
        QCOMPARE(shown.size(), QSize(778, 487)); // 11670 x 7305 twips
    }
}

void HiDpiTest::titlePanelPaintsAtTwiceItsPlace() {
    test::TestFlow flow;
    windows::Form1& form1 = flow.form1();
    flow.show(form1);
    const QImage window = form1.grab().toImage();
    // The panel's white lies at 2 x (94, 22, 521 x 337) in the window's device pixels.
    const QRect panel(188, 44, 1042, 674);
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(window.pixel(panel.left() + 6, panel.top() + 6), white);
    QCOMPARE(window.pixel(panel.right() - 6, panel.bottom() - 6), white);
    QVERIFY(window.pixel(panel.left() - 4, panel.top() + 100) != white);
    QVERIFY(window.pixel(panel.right() + 4, panel.top() + 100) != white);
    QVERIFY(window.pixel(panel.left() + 100, panel.bottom() + 4) != white);
}

void HiDpiTest::captionsKeepTheirPointSize() {
    test::TestFlow flow;
    flow.show(flow.form1());
    // 8.25 pt is 11 logical pixels at 96 DPI; the factor must not count twice.
    QCOMPARE(QFontInfo(flow.form1().Command1->font()).pixelSize(), 11);
    flow.show(flow.form3());
    QCOMPARE(QFontInfo(flow.form3().Label2->font()).pixelSize(), 16); // 12 pt
}

void HiDpiTest::penThreeDotIsRoundAndSixDevicePixelsAcross_data() {
    QTest::addColumn<QPointF>("at");
    QTest::newRow("on a whole pixel") << QPointF(100.0, 50.0);
    QTest::newRow("a third of the way") << QPointF(100.3, 50.7);
    QTest::newRow("on a half pixel") << QPointF(100.5, 50.5);
    QTest::newRow("near the next pixel") << QPointF(100.74, 50.26);
    QTest::newRow("near the far corner") << QPointF(597.2, 396.9);
}

void HiDpiTest::penThreeDotIsRoundAndSixDevicePixelsAcross() {
    QFETCH(QPointF, at);
    BareCanvas bare;
    engine::CanvasWidget& canvas = bare.canvas;
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.clear();
    canvas.setPenWidth(3);
    const curves::PaletteIndex red = 4;
    canvas.dot(static_cast<float>(at.x()), static_cast<float>(at.y()), red);

    const QImage& image = canvas.image();
    QVERIFY(image.width() >= 1200 && image.height() >= 800);
    const std::vector<QPoint> dot =
        pixelsOf(image, engine::paletteColour(red), QRect(0, 0, 1200, 800));
    QRect box;
    for (const QPoint& p : dot) {
        box |= QRect(p, QSize(1, 1));
    }
    // Six across and down, the corners cut: rows of 4, 6, 6, 6, 6, 4 pixels.
    QCOMPARE(box.size(), QSize(6, 6));
    QCOMPARE(static_cast<int>(dot.size()), 32);
    for (const QPoint& corner :
         {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        QCOMPARE(image.pixel(corner), background());
    }
    // Centred on twice the logical point, to within the half pixel the snapping moves it.
    const QPointF centre = QRectF(box).center();
    QVERIFY2(std::abs(centre.x() - at.x() * kScale) <= 0.5 &&
                 std::abs(centre.y() - at.y() * kScale) <= 0.5,
             qPrintable(QStringLiteral("centre %1, %2").arg(centre.x()).arg(centre.y())));
}

void HiDpiTest::linesCoverWholeDevicePixels_data() {
    QTest::addColumn<int>("pen");
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<int>("across"); // device pixels across the line
    QTest::newRow("pen 1 across") << 1 << QLineF(20, 100.25, 580, 100.25) << 2;
    QTest::newRow("pen 2 down") << 2 << QLineF(310, 10, 310, 390) << 4;
    QTest::newRow("pen 1 down, off the pixel grid") << 1 << QLineF(50.6, 10, 50.6, 390) << 2;
    QTest::newRow("pen 1 slanting") << 1 << QLineF(20, 20, 380, 300) << 0;
}

void HiDpiTest::linesCoverWholeDevicePixels() {
    QFETCH(int, pen);
    QFETCH(QLineF, line);
    QFETCH(int, across);
    BareCanvas bare;
    engine::CanvasWidget& canvas = bare.canvas;
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.clear();
    canvas.setPenWidth(pen);
    canvas.line(static_cast<float>(line.x1()), static_cast<float>(line.y1()),
                static_cast<float>(line.x2()), static_cast<float>(line.y2()), curves::kForeground);
    const QImage& image = canvas.image();
    const QRgb black = engine::paletteColour(curves::kForeground);
    // No pixel of a blended shade: the line is drawn without smoothing.
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1200; ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(pixel == black || pixel == background(),
                     qPrintable(QStringLiteral("%1, %2 is %3").arg(x).arg(y).arg(pixel, 0, 16)));
        }
    }
    if (across == 0) {
        // Slanting: every device column under the line holds one unbroken run of two or three.
        for (int x = 60; x < 740; x += 7) {
            const auto run = pixelsOf(image, black, QRect(x, 0, 1, 800));
            QVERIFY(run.size() >= 2 && run.size() <= 3);
            QCOMPARE(run.back().y() - run.front().y() + 1, static_cast<int>(run.size()));
        }
        return;
    }
    // Straight: the same run of whole pixels across it everywhere along it, where it should be.
    const bool horizontal = line.dy() == 0.0;
    const double middle = (horizontal ? line.y1() : line.x1()) * kScale;
    for (int along = 100; along < 700; along += 50) {
        const QRect cut = horizontal ? QRect(along, 0, 1, 800) : QRect(0, along, 1200, 1);
        const auto run = pixelsOf(image, black, cut);
        QCOMPARE(static_cast<int>(run.size()), across);
        const double first = horizontal ? run.front().y() : run.front().x();
        QVERIFY(std::abs(first + across / 2.0 - middle) <= 1.0);
    }
}

void HiDpiTest::paintingCopiesTheImageOneToOne() {
    BareCanvas bare;
    engine::CanvasWidget& canvas = bare.canvas;
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.clear();
    canvas.setPenWidth(3);
    for (int i = 0; i < 40; ++i) {
        canvas.dot(15.0f + 14.3f * static_cast<float>(i), 200.0f + 3.7f * static_cast<float>(i),
                   static_cast<curves::PaletteIndex>(1 + i % 14));
    }
    canvas.setPenWidth(1);
    canvas.line(0.0f, 0.0f, 600.0f, 400.0f, curves::kForeground);
    // What the widget paints on the screen is the retained image, pixel for pixel.
    const QImage painted = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), QSize(1200, 800));
    const QImage retained = canvas.image().copy(0, 0, 1200, 800);
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1200; ++x) {
            if (painted.pixel(x, y) != retained.pixel(x, y)) {
                QFAIL(qPrintable(QStringLiteral("painted %1, %2 differs").arg(x).arg(y)));
            }
        }
    }
}

void HiDpiTest::plotCurveLiesAtTwiceItsLogicalPlace() {
    test::TestFlow flow;
    flow.show(flow.form3());
    flow.form3().Command2->click(); // AVANTI with the start values: the plot draws one curve set
    windows::Form4& form4 = flow.form4();
    QVERIFY(form4.isVisible());
    const engine::CanvasWidget& canvas = form4.canvas();
    const QImage& image = canvas.image();
    const int width = canvas.width() * 2;
    const int height = canvas.height() * 2;
    QVERIFY(image.width() >= width && image.height() >= height);

    // Where the curve set's dots belong, from the construction itself: the plot's set-up and
    // one curve set for the factor at start and the entry window's values.
    testing_support::PlotRecorder recorded;
    recorded.activate(flow.values().Incr);
    const std::vector<testing_support::Event> dots = recorded.log.of(testing_support::Event::Dot);
    QVERIFY(dots.size() > 300);
    QVERIFY2(recorded.canvas.scaleHeight() == canvas.scaleHeight() && recorded.m.CX == form4.m.CX &&
                 recorded.m.CY == form4.m.CY,
             "the window set its plot up for another factor");
    const double toX = canvas.width() * kScale / static_cast<double>(canvas.scaleWidth());
    const double toY = canvas.height() * kScale / static_cast<double>(canvas.scaleHeight());
    std::vector<QPointF> centres;
    for (const testing_support::Event& d : dots) {
        centres.emplace_back(static_cast<double>(d.x1) * toX, static_cast<double>(d.y1) * toY);
    }
    const double axisX = static_cast<double>(form4.m.CX) * toX;
    const double axisY = static_cast<double>(form4.m.CY) * toY;

    std::set<QRgb> palette;
    for (curves::PaletteIndex i = 0; i < 16; ++i) {
        palette.insert(engine::paletteColour(i));
    }
    palette.insert(background());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(palette.count(pixel) == 1, "a blended pixel");
            if (pixel == background()) {
                continue;
            }
            // Drawn pixels lie on the pen-2 axes (four device pixels wide) or within a pen-3 dot
            // (three device pixels from its centre, plus the snapping) of a dot of the set.
            const QPointF p(x + 0.5, y + 0.5);
            bool explained = std::abs(p.x() - axisX) <= 2.5 || std::abs(p.y() - axisY) <= 2.5;
            for (std::size_t i = 0; !explained && i < centres.size(); ++i) {
                const QPointF d = p - centres[i];
                explained = d.x() * d.x() + d.y() * d.y() <= 3.75 * 3.75;
            }
            QVERIFY2(explained, qPrintable(QStringLiteral("stray pixel %1, %2").arg(x).arg(y)));
        }
    }
    // Every dot of the set is there: the pixels around its centre are drawn.
    for (const QPointF& c : centres) {
        for (const QPoint& offset : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)}) {
            const QPoint near(static_cast<int>(std::floor(c.x() + offset.x() * 1.0)),
                              static_cast<int>(std::floor(c.y() + offset.y() * 1.0)));
            QVERIFY2(image.pixel(near) != background(),
                     qPrintable(QStringLiteral("missing dot at %1, %2").arg(c.x()).arg(c.y())));
        }
    }
    // The second-level curve ends in black, drawn last.
    const testing_support::Event& last = dots.back();
    QCOMPARE(last.colour, curves::kForeground);
    const QPoint end(static_cast<int>(std::floor(static_cast<double>(last.x1) * toX)),
                     static_cast<int>(std::floor(static_cast<double>(last.y1) * toY)));
    QCOMPARE(image.pixel(end), engine::paletteColour(curves::kForeground));
}

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
