// The plot window on the offscreen platform: its activation, the curve sets on the retained
// canvas, its inputs and buttons, its captions and keyboard order.

#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "engine/twips.h"
#include "fixture.h"
#include "plot_pixels.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>

#include <iterator>

namespace {

// The lines a caption falls into when laid out in the given width, blanks at the ends dropped.
QStringList wrappedLines(const QFont& font, int width, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The part of a button that holds its caption, inside the bevel.
QRect captionRect(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    // The style's contents rectangle still touches the bevel's edge lines.
    return button->style()
        ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
        .adjusted(3, 3, -3, -3);
}

// How many lines of text the painted widget shows inside the area: bands of rows holding dark
// pixels, apart by at least two rows (a single light row is the thin part of a glyph).
int textBands(QWidget* widget, QRect area = {}) {
    const QImage image = widget->grab().toImage();
    if (area.isNull()) {
        area = image.rect();
    }
    int bands = 0;
    int lightRows = 2;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool dark = false;
        for (int x = area.left(); x <= area.right() && !dark; ++x) {
            dark = qGray(image.pixel(x, y)) < 100;
        }
        if (dark) {
            bands += lightRows >= 2 ? 1 : 0;
            lightRows = 0;
        } else {
            ++lightRows;
        }
    }
    return bands;
}

} // namespace

class Form4Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }

    // The numbers themselves are pinned in curves_test; here the shared factor reaches them and
    // the set is drawn for the maximised client area.
    void activationSetsUpThePlotForTheSharedFactor() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow, 0.6543);
        const engine::CanvasWidget& canvas = plot.canvas();

        const float height = canvas.scaleHeight();
        QVERIFY2(canvas.scaleWidth() == 600.0f && height == 392.579986572265625f &&
                     plot.m.CX == 310.0f && plot.m.CY == 196.2899932861328125f,
                 qPrintable(QStringLiteral("scale %1 x %2, origin (%3, %4)")
                                .arg(static_cast<double>(canvas.scaleWidth()), 0, 'g', 9)
                                .arg(static_cast<double>(height), 0, 'g', 9)
                                .arg(static_cast<double>(plot.m.CX), 0, 'g', 9)
                                .arg(static_cast<double>(plot.m.CY), 0, 'g', 9)));
        QVERIFY(plot.isMaximized());
        QCOMPARE(canvas.size(), QSize(1280, 1024));
        QCOMPARE(messages.texts, QStringList());
    }

    void axesCrossAtTheOrigin() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const engine::CanvasWidget& canvas = plot.canvas();
        const QImage& image = canvas.image();
        const QRgb black = engine::paletteColour(curves::kForeground);
        const QRgb window = engine::windowColour().rgb();

        // Below the origin and left of it the start values draw nothing, only the axes.
        const QPoint onVertical = canvas.devicePixel(310.0f, 400.0f);
        const QPoint onHorizontal = canvas.devicePixel(100.0f, 225.0f);
        QCOMPARE(image.pixel(onVertical), black);
        QCOMPARE(image.pixel(onHorizontal), black);
        int across = 0;
        int down = 0;
        for (int d = -5; d <= 5; ++d) {
            across += image.pixel(onVertical + QPoint(d, 0)) == black ? 1 : 0;
            down += image.pixel(onHorizontal + QPoint(0, d)) == black ? 1 : 0;
        }
        QCOMPARE(across, 2); // pen width 2
        QCOMPARE(down, 2);
        QCOMPARE(image.pixel(onVertical + QPoint(5, 0)), window);
        QCOMPARE(image.pixel(onHorizontal + QPoint(0, -5)), window);
        // They run across the whole canvas: the vertical one from the top to the bottom edge.
        QCOMPARE(image.pixel(canvas.devicePixel(310.0f, 0.0f)), black);
        QCOMPARE(image.pixel(canvas.devicePixel(310.0f, 449.9f)), black);
        QCOMPARE(image.pixel(canvas.devicePixel(0.0f, 225.0f)), black);
        QCOMPARE(image.pixel(canvas.devicePixel(599.9f, 225.0f)), black);
    }

    void activationDrawsOneCurveSet() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const engine::CanvasWidget& canvas = plot.canvas();

        test::PlotCalls model(test::kCalibratedFactor);
        model.run(test::Segments(), test::PlotInputs(), false);
        QCOMPARE(model.dots(), 3 * 181);
        QCOMPARE(test::wrongDots(canvas, model), QStringList());
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        QVERIFY(test::countPalette(canvas, 1) > 0);
        // Chords would be in colour 2; the activation asks for none.
        QCOMPARE(test::countPalette(canvas, 2), 0);
        QCOMPARE(messages.texts, QStringList());
        // The painted window shows the retained drawing.
        const QPoint a = canvas.devicePixel(model.marks[1].x1, model.marks[1].y1);
        QCOMPARE(plot.canvas().grab().toImage().pixel(a), engine::paletteColour(1));
    }

    void curveSetsAccumulate() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const engine::CanvasWidget& canvas = plot.canvas();
        test::PlotCalls model(test::kCalibratedFactor);
        model.run(test::Segments(), test::PlotInputs(), false);

        // A start point of AB away from A, so the sets do not simply cover one another.
        test::typeInto(plot.Text3, QStringLiteral("-150"));
        test::typeInto(plot.Text4, QStringLiteral("-100"));
        QTest::mouseClick(plot.Command5, Qt::LeftButton);
        model.run(test::Segments(), {0.0, 0.0, -150.0, -100.0}, false);

        // Back to the entry window and forward again: a further activation.
        QTest::mouseClick(plot.Command1, Qt::LeftButton);
        QCOMPARE(flow.timesShown(flow.form3()), 1L);
        QCOMPARE(flow.lastActive(), &flow.form3());
        test::typeInto(plot.Text4, QStringLiteral("60"));
        flow.show(plot);
        model.run(test::Segments(), {0.0, 0.0, -150.0, 60.0}, false);

        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
        QCOMPARE(test::wrongDots(canvas, model), QStringList());
        for (curves::PaletteIndex colour = 1; colour <= 3; ++colour) {
            QVERIFY2(test::countPalette(canvas, colour) > 0, qPrintable(QString::number(colour)));
        }
        QCOMPARE(test::countPalette(canvas, 4), 0);
        QCOMPARE(messages.texts, QStringList());
    }

    void clearingTwiceLeavesOneSet() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const engine::CanvasWidget& canvas = plot.canvas();
        // Each set elsewhere, so a set left behind would show.
        test::typeInto(plot.Text3, QStringLiteral("-150"));
        test::typeInto(plot.Text4, QStringLiteral("-100"));
        QTest::mouseClick(plot.Command2, Qt::LeftButton);
        QCOMPARE(test::countPalette(canvas, 1), 0);
        QVERIFY(test::countPalette(canvas, 2) > 0);
        test::typeInto(plot.Text3, QStringLiteral("0"));
        test::typeInto(plot.Text4, QStringLiteral("0"));
        QTest::mouseClick(plot.Command2, Qt::LeftButton);

        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
        test::PlotCalls model(test::kCalibratedFactor);
        model.Miocolor = 2;
        model.run(test::Segments(), test::PlotInputs(), false);
        QCOMPARE(test::wrongDots(canvas, model), QStringList());
        // Nothing but the background, the black axes and curve, and the set in colour 3.
        const int all = clientPixelsCount(canvas);
        const int background = test::countColour(canvas, engine::windowColour().rgb());
        const int black = test::countPalette(canvas, curves::kForeground);
        const int third = test::countPalette(canvas, 3);
        QVERIFY(third > 0);
        QCOMPARE(background + black + third, all);
        // The axes are there again.
        QCOMPARE(canvas.image().pixel(canvas.devicePixel(310.0f, 400.0f)),
                 engine::paletteColour(curves::kForeground));
    }

    // A bad plot input, reported once in a run and set to "0": bad_input_test.

    void onlyCommand4DrawsChords() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        engine::CanvasWidget& canvas = plot.canvas();
        test::PlotCalls model(test::kCalibratedFactor);
        model.run(test::Segments(), test::PlotInputs(), false);
        QCOMPARE(test::countPalette(canvas, 2), 0);

        QTest::mouseClick(plot.Command5, Qt::LeftButton);
        model.run(test::Segments(), test::PlotInputs(), false);
        QCOMPARE(test::countPalette(canvas, 3), 0);

        QTest::mouseClick(plot.Command4, Qt::LeftButton);
        model.run(test::Segments(), test::PlotInputs(), true);
        QCOMPARE(model.chords(), 36);
        QCOMPARE(test::missingChords(canvas, model), QStringList());
        QCOMPARE(test::wrongDots(canvas, model), QStringList());
        QVERIFY(test::countPalette(canvas, 4) > 0);

        // The request ends with the press: the next sets have no chords again.
        const int chordPixels = test::countPalette(canvas, 4);
        QTest::mouseClick(plot.Command5, Qt::LeftButton);
        QCOMPARE(test::countPalette(canvas, 5), 0);
        QTest::mouseClick(plot.Command2, Qt::LeftButton);
        QCOMPARE(test::countPalette(canvas, 4), 0);
        QCOMPARE(test::countPalette(canvas, 6), 0);
        QVERIFY(chordPixels > 0);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{5});
        QCOMPARE(messages.texts, QStringList());
    }

    void captionsAndPlaces() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        QCOMPARE(plot.windowTitle(), QStringLiteral("Form4"));
        QCOMPARE(plot.restoredClientSize(), engine::twipsSize(10605, 6780));

        struct Control {
            QWidget* widget;
            QString caption;
            QRect twips;
        };
        const auto text = [](QWidget* w) -> QString {
            if (auto* frame = qobject_cast<QGroupBox*>(w)) {
                return frame->title();
            }
            if (auto* label = qobject_cast<QLabel*>(w)) {
                return label->text();
            }
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                return button->text();
            }
            return qobject_cast<QLineEdit*>(w)->text();
        };
        const Control controls[] = {
            {plot.Frame1,
             QStringLiteral("Per  0  incremento nullo di ALFA"),
             {240, 120, 2775, 1695}},
            {plot.Label1, QStringLiteral("Incremento angolo  t1"), {120, 480, 1695, 375}},
            {plot.Text1, QStringLiteral("0"), {1920, 480, 495, 375}},
            {plot.Label2, QStringLiteral("Incremento angolo  t2"), {120, 1200, 1695, 375}},
            {plot.Text2, QStringLiteral("0"), {1920, 1200, 495, 375}},
            {plot.Frame2, QStringLiteral("Punto di inizio di AB"), {240, 2280, 2775, 2415}},
            {plot.Label3, QStringLiteral("Asse  X"), {120, 360, 1335, 375}},
            {plot.Text3, QStringLiteral("0"), {1080, 240, 495, 375}},
            {plot.Label4, QStringLiteral("Asse Y"), {120, 960, 1455, 495}},
            {plot.Text4, QStringLiteral("0"), {1080, 840, 495, 375}},
            {plot.Label5,
             QStringLiteral("OA inizia dall' Origine (0,0).") + QString(9, QLatin1Char(' ')) +
                 QStringLiteral("Per X=0 e Y=0") + QString(21, QLatin1Char(' ')) +
                 QStringLiteral("AB inizia dal punto A."),
             {120, 1440, 2385, 720}},
            {plot.Command1, QStringLiteral("RIPRENDI i dati"), {3240, 240, 1695, 615}},
            {plot.Command4,
             QStringLiteral("Traccia le linee tra le curve di I\u00b0 livello"),
             {3240, 1320, 1695, 615}},
            {plot.Command2,
             QString(9, QLatin1Char(' ')) + QStringLiteral("Cancella") +
                 QString(13, QLatin1Char(' ')) + QStringLiteral("gli ultimi dati") +
                 QString(2, QLatin1Char(' ')),
             {3240, 2400, 1695, 615}},
            {plot.Command5, QStringLiteral("TRACCIA LE CURVE"), {3240, 3480, 1695, 615}},
            {plot.Command3, QStringLiteral("ESCI"), {480, 4800, 1695, 615}},
        };
        for (const Control& c : controls) {
            QCOMPARE(text(c.widget), c.caption);
            QCOMPARE(c.widget->geometry(), engine::twipsRect(c.twips.x(), c.twips.y(),
                                                             c.twips.width(), c.twips.height()));
            QVERIFY(c.widget->isVisible());
        }
        for (QWidget* inFrame1 :
             {static_cast<QWidget*>(plot.Label1), static_cast<QWidget*>(plot.Text1),
              static_cast<QWidget*>(plot.Label2), static_cast<QWidget*>(plot.Text2)}) {
            QCOMPARE(inFrame1->parentWidget(), plot.Frame1);
        }
        for (QWidget* inFrame2 :
             {static_cast<QWidget*>(plot.Label3), static_cast<QWidget*>(plot.Text3),
              static_cast<QWidget*>(plot.Label4), static_cast<QWidget*>(plot.Text4),
              static_cast<QWidget*>(plot.Label5)}) {
            QCOMPARE(inFrame2->parentWidget(), plot.Frame2);
        }
        QCOMPARE(plot.Label5->font().pointSizeF(), 9.75);
        QCOMPARE(plot.Label5->font().family(), QStringLiteral("MS Sans Serif"));
        QVERIFY(!plot.Label5->font().bold());
        QCOMPARE(plot.Label1->font(), QApplication::font());
        QCOMPARE(plot.Command2->font(), QApplication::font());
        // The controls lie above the plot, the frames as opaque panels: a dot under a frame does
        // not show, one in the open does.
        QVERIFY(plot.childAt(engine::twipsRect(3240, 3480, 1695, 615).center()) == plot.Command5);
        QVERIFY(plot.childAt(QPoint(900, 900)) == &plot.canvas());
        engine::CanvasWidget& canvas = plot.canvas();
        const QRgb red = engine::paletteColour(12);
        const auto userPoint = [&canvas](QPoint pixel) {
            return QPointF(pixel.x() * 600.0 / canvas.width(),
                           pixel.y() * static_cast<double>(canvas.scaleHeight()) / canvas.height());
        };
        const QPoint underFrame(190, 100);
        QVERIFY(plot.Frame1->geometry().contains(underFrame));
        QVERIFY(plot.childAt(underFrame) == plot.Frame1);
        const QPoint inTheOpen(900, 900);
        const QImage before = plot.grab().toImage();
        canvas.setPenWidth(3);
        for (const QPoint pixel : {underFrame, inTheOpen}) {
            const QPointF user = userPoint(pixel);
            canvas.dot(static_cast<float>(user.x()), static_cast<float>(user.y()), 12);
            QCOMPARE(canvas.image().pixel(canvas.devicePixel(static_cast<float>(user.x()),
                                                             static_cast<float>(user.y()))),
                     red);
        }
        const QImage window = plot.grab().toImage();
        QCOMPARE(window.pixel(inTheOpen), red);
        QCOMPARE(window.pixel(underFrame), before.pixel(underFrame));
    }

    // A label in a frame stands on the frame's panel, which the style may shade apart from the
    // window colour: it shows the panel around its text, not a patch of its own.
    void labelsInFramesShowTheirPanel() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const auto commonest = [](const QImage& image, const QRegion& area) {
            QHash<QRgb, int> counts;
            for (const QRect& rect : area) {
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    for (int x = rect.left(); x <= rect.right(); ++x) {
                        ++counts[image.pixel(x, y)];
                    }
                }
            }
            QRgb best = 0;
            int most = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                if (it.value() > most) {
                    most = it.value();
                    best = it.key();
                }
            }
            return best;
        };
        const std::pair<engine::Frame*, QList<engine::Label*>> frames[] = {
            {plot.Frame1, {plot.Label1, plot.Label2}},
            {plot.Frame2, {plot.Label3, plot.Label4, plot.Label5}}};
        for (const auto& [frame, labels] : frames) {
            const QImage image = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The panel: the frame's inside, a few pixels in from its edge lines, where no
            // control lies.
            QRegion panel(frame->contentsRect().adjusted(4, 4, -4, -4));
            for (const QWidget* child : frame->findChildren<QWidget*>()) {
                panel -= child->geometry().adjusted(-2, -2, 2, 2);
            }
            QVERIFY(!panel.isEmpty());
            const QRgb shade = commonest(image, panel);
            for (const engine::Label* label : labels) {
                QVERIFY2(commonest(image, label->geometry()) == shade,
                         qPrintable(QStringLiteral("%1 shows %2 on a panel of %3")
                                        .arg(label->text(),
                                             QColor(commonest(image, label->geometry())).name(),
                                             QColor(shade).name())));
            }
        }
    }

    // The long captions wrap at their blanks into the lines they were written for, and every
    // line is painted inside its box.
    void longCaptionsWrap() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        QCOMPARE(wrappedLines(plot.Label5->font(), plot.Label5->contentsRect().width(),
                              plot.Label5->text()),
                 (QStringList{QStringLiteral("OA inizia dall' Origine (0,0)."),
                              QStringLiteral("Per X=0 e Y=0"),
                              QStringLiteral("AB inizia dal punto A.")}));
        QCOMPARE(textBands(plot.Label5), 3);

        QCOMPARE(wrappedLines(plot.Command2->font(), captionRect(plot.Command2).width(),
                              plot.Command2->text()),
                 (QStringList{QStringLiteral("Cancella"), QStringLiteral("gli ultimi dati")}));
        QCOMPARE(textBands(plot.Command2, captionRect(plot.Command2)), 2);
        QCOMPARE(wrappedLines(plot.Command4->font(), captionRect(plot.Command4).width(),
                              plot.Command4->text()),
                 (QStringList{QStringLiteral("Traccia le linee tra le"),
                              QStringLiteral("curve di I\u00b0 livello")}));
        QCOMPARE(textBands(plot.Command4, captionRect(plot.Command4)), 2);
        for (engine::Button* button : {plot.Command1, plot.Command3, plot.Command5}) {
            QCOMPARE(textBands(button, captionRect(button)), 1);
        }
        // The frames' captions and the labels fit on one line.
        for (QGroupBox* frame :
             {static_cast<QGroupBox*>(plot.Frame1), static_cast<QGroupBox*>(plot.Frame2)}) {
            QVERIFY(QFontMetrics(frame->font()).horizontalAdvance(frame->title()) < frame->width());
        }
        for (engine::Label* label : {plot.Label1, plot.Label2, plot.Label3, plot.Label4}) {
            QCOMPARE(textBands(label), 1);
        }
    }

    void keyboard() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        QVERIFY(QTest::qWaitForWindowActive(&plot));
        // "ESCI" holds the focus when the window first opens.
        QCOMPARE(QApplication::focusWidget(), plot.Command3);

        const QWidget* order[] = {plot.Command3, plot.Command2, plot.Command1, plot.Command4,
                                  plot.Text1,    plot.Text2,    plot.Text3,    plot.Text4,
                                  plot.Command5, plot.Command3};
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }

        // Enter and Space press the focused button.
        QSignalSpy clicks(plot.Command5, &QPushButton::clicked);
        plot.Command5->setFocus();
        QTest::keyClick(plot.Command5, Qt::Key_Return);
        QTest::keyClick(plot.Command5, Qt::Key_Space);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});

        // No default or cancel button: Enter or Esc in a text box presses nothing.
        plot.Text1->setFocus();
        QTest::keyClick(plot.Text1, Qt::Key_Return);
        QTest::keyClick(plot.Text1, Qt::Key_Escape);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
        QCOMPARE(flow.ends, 0);

        // Enter on the focused "ESCI" ends the program.
        plot.Command3->setFocus();
        QTest::keyClick(plot.Command3, Qt::Key_Return);
        QCOMPARE(flow.ends, 1);
    }

    void canvasKeepsItsDrawing() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        engine::CanvasWidget& canvas = plot.canvas();
        QTest::mouseClick(plot.Command4, Qt::LeftButton);
        const QRect area = test::clientPixels(canvas);
        const QImage drawn = canvas.image().copy(area);

        plot.hide();
        QCoreApplication::processEvents();
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QCOMPARE(canvas.image().copy(area), drawn);

        plot.showNormal();
        QTRY_COMPARE(plot.size(), plot.restoredClientSize());
        QCOMPARE(canvas.size(), plot.restoredClientSize());
        plot.showMaximized();
        QTRY_COMPARE(canvas.size(), QSize(1280, 1024));
        QCOMPARE(canvas.image().copy(area), drawn);
        // What is painted is the retained drawing too.
        QCOMPARE(canvas.grab().toImage().convertToFormat(drawn.format()), drawn);
        // Covering and uncovering is no activation: no set was added.
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
    }

private:
    static int clientPixelsCount(const engine::CanvasWidget& canvas) {
        const QRect area = test::clientPixels(canvas);
        return area.width() * area.height();
    }
};

QTEST_MAIN(Form4Test)
#include "form4_test.moc"
