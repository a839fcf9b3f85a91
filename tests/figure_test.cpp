// The figure of the plot window on the offscreen platform: its records replay into exactly the
// canvas's pixels, and each format, rendered back, sets the same pixels as the PNG; the save
// errors, the print, the clipboard and the window's menu and shortcuts.
//
// A render matches the PNG by the rule in figure_renders.h, the window colour as background.

#include "document/figure_records.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "figure/export.h"
#include "figure/figure_menu.h"
#include "figure/layout.h"
#include "figure/pdf_writer.h"
#include "figure/raster_sink.h"
#include "figure_renders.h"
#include "fixture.h"
#include "plot_pixels.h"
#include "settings/user_settings.h"
#include "windows/form4.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

// The figure's replay through the program's own raster sink, over the client area.
QImage replayed(const figure::RecordingCanvas& plot) {
    const engine::PixelMapping page = plot.mapping();
    QImage image(page.clientWidth(), page.clientHeight(), QImage::Format_RGB32);
    image.fill(engine::windowColour());
    figure::RasterSink sink(image);
    plot.figure().replay(sink);
    return image;
}

// The canvas's own pixels over its client area.
QImage clientPixels(const figure::RecordingCanvas& plot) {
    const QImage& image = plot.canvasImage();
    return image.copy(plot.mapping().client().intersected(image.rect()))
        .convertToFormat(QImage::Format_RGB32);
}

// The whole plot as the screen shows it.
figure::ExportOptions wholePlot() {
    figure::ExportOptions options;
    options.area = figure::ExportArea::Whole;
    options.background = figure::ExportBackground::Screen;
    return options;
}

// The program's own PNG, unsmoothed, against a render of the same figure on the window colour.
test::Comparison compareWithPng(const QImage& png, const QImage& rendered) {
    return test::compareRender(png, rendered, engine::windowColour().rgb());
}

// A PDF's first page rendered at the size given, as pdftoppm draws it (smoothed).
QImage renderPdf(const QString& pdf, const QSize& size, QString& output) {
    return test::renderPdf(QStringLiteral("pdftoppm"), pdf, size, output);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Shows the handler every event of the application while it lives.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject*, QEvent*)> handler)
        : handler_(std::move(handler)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        handler_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> handler_;
};

class FigureTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;
    QTemporaryDir folder_;

    windows::Form4& form4() { return flow_->form4(); }
    figure::RecordingCanvas& plot() { return form4().plot(); }

    // A figure drawn partly at the restored size, partly maximised: the older sets are clipped
    // to the smaller client area they were drawn in.
    void drawMixedFigure(int sets) {
        form4().showNormal();
        QTRY_VERIFY(!form4().isMaximized());
        QCoreApplication::processEvents();
        test::drawSets(form4(), sets / 2);
        form4().showMaximized();
        QTRY_VERIFY(form4().isMaximized());
        QCoreApplication::processEvents();
        form4().Form_Activate();
        test::drawSets(form4(), sets - sets / 2, sets / 2);
    }

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QVERIFY(folder_.isValid());
        // MORVENTA_KEEP_RENDERS=1 keeps the files and renders for a look after a failure.
        folder_.setAutoRemove(qEnvironmentVariableIntValue("MORVENTA_KEEP_RENDERS") == 0);
        // A home of the test's own, with its pictures folder, where the save dialog starts.
        qputenv("HOME", folder_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral(".config")).toLocal8Bit());
        QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("Pictures")));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                 folder_.filePath(QStringLiteral("Pictures")));
    }

    void init() {
        // Each test from the choices of a first run.
        QFile::remove(settings::filePath());
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    // The records give back the canvas pixel for pixel, whatever happened to the window.
    void replayGivesTheCanvasPixels_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("the activation's set") << QStringLiteral("activation");
        QTest::newRow("sets with and without chords") << QStringLiteral("sets");
        QTest::newRow("restored, then maximised") << QStringLiteral("mixed");
        QTest::newRow("cleared, then one more") << QStringLiteral("cleared");
        QTest::newRow("letters in a box") << QStringLiteral("bad input");
        QTest::newRow("AB path partly out of the field") << QStringLiteral("out of field");
        QTest::newRow("resized while a message is up") << QStringLiteral("resized mid-set");
        QTest::newRow("inputs changed while a message is up") << QStringLiteral("changed mid-set");
        QTest::newRow("the same sets again and again") << QStringLiteral("repeated");
        QTest::newRow("a set drawn again without its chords a colour cycle later")
            << QStringLiteral("chords, then none");
        QTest::newRow("a set drawn again with chords a colour cycle later")
            << QStringLiteral("none, then chords");
    }

    void replayGivesTheCanvasPixels() {
        QFETCH(QString, scene);
        if (scene == QLatin1String("sets")) {
            test::drawSets(form4(), 12);
        } else if (scene == QLatin1String("mixed")) {
            drawMixedFigure(10);
        } else if (scene == QLatin1String("cleared")) {
            test::drawSets(form4(), 5);
            QTest::mouseClick(form4().Command2, Qt::LeftButton);
            QCOMPARE(plot().figure().curveSets(), std::size_t{1});
        } else if (scene == QLatin1String("bad input")) {
            form4().Text2->setText(QStringLiteral("AB"));
            QTest::mouseClick(form4().Command4, Qt::LeftButton);
            QCOMPARE(messages_->texts.size(), 1);
        } else if (scene == QLatin1String("out of field")) {
            // Start point far right: the AB path leaves the field box.
            form4().Text3->setText(QStringLiteral("250"));
            form4().Text4->setText(QStringLiteral("150"));
            QTest::mouseClick(form4().Command4, Qt::LeftButton);
            QVERIFY(messages_->texts.isEmpty());
        } else if (scene == QLatin1String("resized mid-set") ||
                   scene == QLatin1String("changed mid-set")) {
            const bool resize = scene == QLatin1String("resized mid-set");
            windows::Form4& form = form4();
            engine::setMessageSink([&form, resize](const QString&) {
                // What the user could do while a box is up: the window manager still resizes
                // the window, and a later step reads what the boxes hold.
                if (resize) {
                    form.showNormal();
                    form.resize(form.width() - 37, form.height() - 23);
                    QCoreApplication::processEvents();
                } else {
                    form.Text1->setText(QStringLiteral("2"));
                }
            });
            // The message comes at the first step, from the second box.
            form4().Text2->setText(QStringLiteral("AB"));
            QTest::mouseClick(form4().Command4, Qt::LeftButton);
            engine::setMessageSink({});
            test::drawSets(form4(), 2);
        } else if (scene == QLatin1String("repeated")) {
            for (int round = 0; round < 30; ++round) {
                QTest::mouseClick(round % 2 == 0 ? form4().Command4 : form4().Command5,
                                  Qt::LeftButton);
            }
            // 30 sets in 13 colours, with or without chords, plus the activation's: no more
            // records than distinct sets (and the axes).
            QVERIFY2(plot().figure().curveSets() <= 27,
                     qPrintable(QString::number(plot().figure().curveSets())));
        } else if (scene.contains(QLatin1String(", then "))) {
            // One set drawn twice in the same colour, once with chords and once without, with
            // sets of another shape in between: the chords of either drawing stay on the canvas
            // and in the figure, whichever came first.
            const bool chordsFirst = scene.startsWith(QLatin1String("chords"));
            const curves::PaletteIndex counter = flow_->values().Miocolor;
            const auto drawTheSet = [this](QPushButton* button) {
                form4().Text1->setText(QStringLiteral("1"));
                form4().Text3->setText(QStringLiteral("20"));
                QTest::mouseClick(button, Qt::LeftButton);
                form4().Text1->setText(QStringLiteral("0"));
                form4().Text3->setText(QStringLiteral("0"));
            };
            drawTheSet(chordsFirst ? form4().Command4 : form4().Command5);
            // Once round the 13 colours the sets are drawn in (14 folds back to 1).
            for (int i = 0; i < 12; ++i) {
                QTest::mouseClick(form4().Command5, Qt::LeftButton);
            }
            QCOMPARE(flow_->values().Miocolor, counter);
            drawTheSet(chordsFirst ? form4().Command5 : form4().Command4);
        }
        QCoreApplication::processEvents();
        const QImage expected = clientPixels(plot());
        const QImage actual = replayed(plot());
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    // Each format rendered back against the PNG.
    void formatsMatchThePng_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("renderer");
        QTest::newRow("SVG, QSvgRenderer")
            << static_cast<int>(figure::FigureFormat::Svg) << QStringLiteral("qt");
        QTest::newRow("SVG, rsvg-convert")
            << static_cast<int>(figure::FigureFormat::Svg) << QStringLiteral("rsvg-convert");
        QTest::newRow("PDF, pdftoppm")
            << static_cast<int>(figure::FigureFormat::Pdf) << QStringLiteral("pdftoppm");
        QTest::newRow("TikZ, pdflatex and pdftoppm")
            << static_cast<int>(figure::FigureFormat::Tikz) << QStringLiteral("pdflatex");
    }

    void formatsMatchThePng() {
        QFETCH(int, format);
        QFETCH(QString, renderer);
        // TikZ with the default TeX memory: the 50 sets with chords and more.
        drawMixedFigure(renderer == QLatin1String("pdflatex") ? 56 : 20);
        const figure::FigureExport figure(plot(), wholePlot());
        const QImage png = figure.image().convertToFormat(QImage::Format_RGB32);
        // Drawn from the records, the PNG is the canvas's pixels.
        QVERIFY(png == clientPixels(plot()));
        // At the device pixel ratio: twice the client's size under a scale factor of 2.
        QCOMPARE(png.size(), form4().canvas().size() * form4().devicePixelRatio());

        QTemporaryDir work(folder_.filePath(QStringLiteral("render-XXXXXX")));
        work.setAutoRemove(folder_.autoRemove());
        const QString name = QStringLiteral("figura");
        const auto fileFormat = static_cast<figure::FigureFormat>(format);
        const QString extension = fileFormat == figure::FigureFormat::Svg   ? QStringLiteral("svg")
                                  : fileFormat == figure::FigureFormat::Pdf ? QStringLiteral("pdf")
                                                                            : QStringLiteral("tex");
        const QString path = work.filePath(name + QLatin1Char('.') + extension);
        QCOMPARE(figure::writeFigureFile(figure, path, fileFormat), QString());

        QImage render;
        QString output;
        if (renderer == QLatin1String("qt")) {
            QSvgRenderer svg(path);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), png.size()));
            render = QImage(png.size(), QImage::Format_RGB32);
            render.fill(Qt::white);
            QPainter painter(&render);
            svg.render(&painter);
        } else if (renderer == QLatin1String("rsvg-convert")) {
            // At 96 per inch; the size is given, since the width in millimetres rounds up a pixel.
            const QString out = work.filePath(QStringLiteral("render.png"));
            QVERIFY2(
                test::run(QStringLiteral("rsvg-convert"),
                          {QStringLiteral("--dpi-x"), QStringLiteral("96"),
                           QStringLiteral("--dpi-y"), QStringLiteral("96"), QStringLiteral("-w"),
                           QString::number(png.width()), QStringLiteral("-h"),
                           QString::number(png.height()), QStringLiteral("-o"), out, path},
                          work.path(), output),
                qPrintable(output));
            render = QImage(out);
        } else if (renderer == QLatin1String("pdftoppm")) {
            // The page is the client area at 0.75 pt per pixel.
            render = renderPdf(path, png.size(), output);
        } else {
            const QString document = work.filePath(QStringLiteral("documento.tex"));
            QVERIFY(writeText(document, "\\documentclass[border=0pt]{standalone}\n"
                                        "\\usepackage{tikz}\n"
                                        "\\begin{document}\n"
                                        "\\input{figura.tex}%\n"
                                        "\\end{document}\n"));
            QVERIFY2(test::run(QStringLiteral("pdflatex"),
                               {QStringLiteral("-interaction=nonstopmode"),
                                QStringLiteral("-halt-on-error"), document},
                               work.path(), output),
                     qPrintable(output.right(3000)));
            render = renderPdf(work.filePath(QStringLiteral("documento.pdf")), png.size(), output);
        }
        QVERIFY2(!render.isNull(), qPrintable(output));
        if (!folder_.autoRemove()) {
            png.save(work.filePath(QStringLiteral("canvas.png")));
            render.save(work.filePath(QStringLiteral("render.png")));
        }
        const test::Comparison comparison = compareWithPng(png, render);
        QVERIFY2(comparison.matches(), qPrintable(comparison.describe()));
    }

    // The empty figure is the axes alone, in every format.
    void axesAloneExportAsSuch() {
        flow_->values().VALa.reset(); // a failed check on the entry window: no set is drawn
        QTest::mouseClick(form4().Command2, Qt::LeftButton);
        QCOMPARE(plot().figure().curveSets(), std::size_t{0});
        const figure::FigureExport figure(plot(), wholePlot());
        const QImage png = figure.image().convertToFormat(QImage::Format_RGB32);
        QSvgRenderer svg(figure.svg());
        QImage render(png.size(), QImage::Format_RGB32);
        QPainter painter(&render);
        svg.render(&painter);
        painter.end();
        const test::Comparison comparison = compareWithPng(png, render);
        QVERIFY2(comparison.matches(), qPrintable(comparison.describe()));
        // Two lines, nothing else: each is one "--" between two points.
        const QByteArray tikz = figure.tikz();
        QCOMPARE(tikz.count("--"), 2);
    }

    // An export reads the figure and changes nothing: pixels, colour counter, boxes, members.
    void exportChangesNothing() {
        test::drawSets(form4(), 6);
        const QImage before = plot().canvasImage().copy();
        const curves::PaletteIndex colour = flow_->values().Miocolor;
        const curves::PlotMembers members = form4().m;
        const QString text1 = form4().Text1->text();
        const std::size_t records = plot().figure().size();
        figure::FigureExport figure(plot());
        figure.svg();
        figure.pdf();
        figure.tikz();
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QVERIFY(figure.write(png, figure::FigureFormat::Png));
        QVERIFY(plot().canvasImage() == before);
        QCOMPARE(flow_->values().Miocolor, colour);
        QVERIFY(std::memcmp(&members.X1, &form4().m.X1, sizeof(double)) == 0);
        QCOMPARE(form4().m.V1e, members.V1e);
        QCOMPARE(form4().Text1->text(), text1);
        QCOMPARE(plot().figure().size(), records);
        QVERIFY(messages_->texts.isEmpty());
    }

    // "Solo il disegno": the area holds every dot drawn and O, with room around, and is smaller
    // than the plot; "Tutto il grafico" is the whole client area.
    void cropHoldsTheDrawingAndO_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("sets") << QStringLiteral("sets");
        QTest::newRow("restored, then maximised") << QStringLiteral("mixed");
        QTest::newRow("AB path partly out of the field") << QStringLiteral("out of field");
        QTest::newRow("axes alone") << QStringLiteral("axes");
    }

    void cropHoldsTheDrawingAndO() {
        QFETCH(QString, scene);
        if (scene == QLatin1String("sets")) {
            test::drawSets(form4(), 6);
        } else if (scene == QLatin1String("mixed")) {
            drawMixedFigure(6);
        } else if (scene == QLatin1String("out of field")) {
            form4().Text3->setText(QStringLiteral("250"));
            form4().Text4->setText(QStringLiteral("150"));
            QTest::mouseClick(form4().Command4, Qt::LeftButton);
        } else {
            flow_->values().VALa.reset();
            QTest::mouseClick(form4().Command2, Qt::LeftButton);
            QCOMPARE(plot().figure().curveSets(), std::size_t{0});
        }
        const figure::FigureExport whole(plot(), wholePlot());
        QCOMPARE(whole.frame().area, plot().mapping().client());
        const figure::FigureExport drawing(plot());
        const QRect area = drawing.frame().area;
        QVERIFY(plot().mapping().client().contains(area));
        QVERIFY2(area.width() < whole.frame().area.width() ||
                     area.height() < whole.frame().area.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
        // O, where the axes cross on the canvas, with a margin.
        const curves::PlotMembers& m = form4().m;
        const QPoint origin = form4().canvas().devicePixel(m.CX, m.CY);
        QVERIFY(area.adjusted(8, 8, -8, -8).contains(origin));
        // Every dot's pixels on the canvas.
        class Dots : public figure::ShapeSink {
        public:
            void dot(const engine::DotShape& dot, const QRect& client) override {
                boxes.push_back(dot.box.intersected(client));
            }
            void line(const engine::LineShape& /*line*/, const QRect& /*client*/) override {}
            std::vector<QRect> boxes;
        } dots;
        plot().figure().replay(dots);
        for (const QRect& box : dots.boxes) {
            QVERIFY2(box.isEmpty() || area.contains(box),
                     qPrintable(QStringLiteral("dot at %1, %2").arg(box.x()).arg(box.y())));
        }
        // The PNG of the area is the canvas's pixels there, on white.
        const QImage png = drawing.image();
        QCOMPARE(png.size(), area.size());
        const QImage canvas = plot().canvasImage().copy(area).convertToFormat(QImage::Format_RGB32);
        const QRgb window = engine::windowColour().rgb();
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                const QRgb expected =
                    canvas.pixel(x, y) == window ? qRgb(255, 255, 255) : canvas.pixel(x, y);
                QVERIFY2(png.pixel(x, y) == expected,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }

    // The PNG at 1x, 2x and 4x or a width in pixels: drawn at that resolution from the records,
    // its resolution in the file giving it the PDF's physical size.
    void pngSizeAndResolution_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("1x") << 1.0 << 0;
        QTest::newRow("2x") << 2.0 << 0;
        QTest::newRow("4x") << 4.0 << 0;
        QTest::newRow("1000 pixels wide") << 1.0 << 1000;
    }

    void pngSizeAndResolution() {
        QFETCH(double, scale);
        QFETCH(int, width);
        test::drawSets(form4(), 3);
        figure::ExportOptions options;
        options.pngScale = scale;
        options.pngWidth = width;
        const figure::FigureExport figure(plot(), options);
        const QImage png = figure.image();
        const QSize area = figure.frame().area.size();
        const double factor = width > 0 ? static_cast<double>(width) / area.width() : scale;
        QCOMPARE(png.width(), width > 0 ? width : qRound(area.width() * scale));
        QCOMPARE(png.height(), qRound(area.height() * factor));
        // Its inches against the PDF page's.
        QImage read;
        QVERIFY(read.loadFromData(figure.data(figure::FigureFormat::Png), "PNG"));
        const QByteArray pdf = figure.pdf();
        const qsizetype box = pdf.indexOf("/MediaBox [0 0 ");
        QVERIFY(box >= 0);
        const QList<QByteArray> numbers =
            pdf.mid(box + 15, pdf.indexOf(']', box) - box - 15).trimmed().split(' ');
        QCOMPARE(numbers.size(), 2);
        const double pdfInches = numbers[0].toDouble() / 72.0;
        const double pngInches = read.width() / (read.dotsPerMeterX() * 0.0254);
        QVERIFY2(std::abs(pngInches - pdfInches) < 0.002 * pdfInches,
                 qPrintable(QStringLiteral("%1 in, PDF %2 in").arg(pngInches).arg(pdfInches)));
        // The dots grow with the scale: a 3-pixel dot drawn at the scale.
        if (width == 0) {
            int set = 0;
            for (int y = 0; y < png.height(); ++y) {
                for (int x = 0; x < png.width(); ++x) {
                    set += png.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
                }
            }
            const figure::FigureExport single(plot());
            const QImage one = single.image();
            int oneSet = 0;
            for (int y = 0; y < one.height(); ++y) {
                for (int x = 0; x < one.width(); ++x) {
                    oneSet += one.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
                }
            }
            QVERIFY2(set > oneSet * scale * scale * 0.6,
                     qPrintable(QStringLiteral("%1 pixels, %2 at 1x").arg(set).arg(oneSet)));
        }
    }

    // What a teacher edits: the SVG one group per record with no font, the TikZ in short lines
    // with O, A and B named, a comment and a form per set, and the unit in one line.
    void filesReadAsWritten_data() {
        QTest::addColumn<QString>("caption"); // typed; empty: none
        QTest::newRow("no caption") << QString();
        QTest::newRow("a caption with long lines")
            << QStringLiteral("Una riga lunga: ") + QStringLiteral("parola ").repeated(30) +
                   QStringLiteral("\n") + QStringLiteral("x").repeated(250) +
                   QStringLiteral("\n^~ 30\u00b0 \u00d7 2");
    }

    void filesReadAsWritten() {
        QFETCH(QString, caption);
        test::drawSets(form4(), 5);
        figure::ExportOptions options;
        options.cmPerUnit = 0.05;
        options.caption = !caption.isEmpty();
        options.captionTyped = true;
        options.captionText = caption;
        const figure::FigureExport figure(plot(), options);
        const QByteArray svg = figure.svg();
        const auto records = static_cast<qsizetype>(plot().figure().size());
        // The area's group and one per record (and the caption's).
        QCOMPARE(svg.count("<g"), records + 1 + (caption.isEmpty() ? 0 : 1));
        QCOMPARE(svg.count("<!-- OA "), static_cast<qsizetype>(plot().figure().curveSets()));
        QCOMPARE(svg.contains("font"), !caption.isEmpty());
        const QByteArray tikz = figure.tikz();
        QVERIFY(tikz.contains("\\begin{tikzpicture}[x=1.417323bp,y=1.417323bp]"));
        for (const QByteArray& name :
             {QByteArray("(O) at (0,0)"), QByteArray("(A) at ("), QByteArray("(B) at (")}) {
            QVERIFY2(tikz.contains("\\coordinate " + name), name.constData());
        }
        QCOMPARE(tikz.count("\n% OA "), static_cast<qsizetype>(plot().figure().curveSets()));
        QCOMPARE(tikz.count("\\morventaSet{"), records);
        qsizetype longest = 0;
        for (const QByteArray& line : tikz.split('\n')) {
            longest = std::max(longest, QString::fromUtf8(line).size());
        }
        QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
    }

    // A record drawn in a smaller client area than the figure's is clipped inside a saved
    // graphics state; its restore brings back the colours before it, so the next shape of the
    // same colour names it again. Seen through poppler's render: both shapes in their colour.
    void pdfColourAfterAClippedRecord_data() {
        QTest::addColumn<bool>("lines");
        QTest::newRow("dots: the fill colour") << false;
        QTest::newRow("lines: the stroke colour") << true;
    }
    void pdfColourAfterAClippedRecord() {
        QFETCH(bool, lines);
        constexpr curves::PaletteIndex kColour = 4;
        const auto record = [lines](int width, int height, float x, float y) {
            figure::FigureRecord r;
            r.kind = lines ? figure::FigureRecord::Kind::Line : figure::FigureRecord::Kind::Dot;
            r.mapping.scaleWidth = static_cast<float>(width);
            r.mapping.scaleHeight = static_cast<float>(height);
            r.mapping.width = width;
            r.mapping.height = height;
            r.pen = 5;
            r.x1 = x;
            r.y1 = y;
            r.x2 = x + 30.0f;
            r.y2 = y;
            r.colour = kColour;
            return r;
        };
        // The first drawn at half the size, the second over the whole page outside it.
        const std::vector<figure::FigureRecord> records = {record(200, 150, 60.0f, 70.0f),
                                                           record(400, 300, 260.0f, 220.0f)};
        QCOMPARE(records[0].mapping.client(), QRect(0, 0, 200, 150));
        figure::Frame frame;
        frame.page = records[1].mapping.client();
        frame.area = frame.page;
        frame.origin = QPointF(200.0, 150.0);
        const figure::VectorPage page = figure::vectorPage(frame, {});
        const figure::Layout layout{records, frame, page, page.size, QColor(Qt::white), {}, {}, {}};
        const QString path = folder_.filePath(QStringLiteral("ripristino.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(figure::writePdf(file, layout));
        }
        QString output;
        const QImage render = renderPdf(path, frame.page.size(), output);
        QVERIFY2(!render.isNull(), qPrintable(output));
        const QRgb wanted = engine::paletteColour(kColour);
        // The middle of each shape, and for a line the pixels two above and below it, within
        // its pen of 5 pixels.
        for (const QPoint middle :
             {QPoint(60 + (lines ? 15 : 0), 70), QPoint(260 + (lines ? 15 : 0), 220)}) {
            for (const int dy : {0, -2, 2}) {
                if (dy != 0 && !lines) {
                    continue;
                }
                const QPoint at = middle + QPoint(0, dy);
                const QRgb seen = render.pixel(at);
                QVERIFY2(test::nearestColour(seen, qRgb(255, 255, 255)) == wanted,
                         qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(seen, 8, 16)
                                        .arg(wanted, 8, 16)));
            }
        }
    }

    // The TikZ picture's A and B are those of the first set since the clearing, worked out here
    // from the entry window's start values (OA 86 at 55 degrees, AB 112 at -27): B is the start
    // point, A itself when none is given, plus AB. They are the segments as entered, which the
    // swings leave in place.
    void namedPointsOfTheFirstSet_data() {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("PX");
        QTest::addColumn<double>("PY");
        QTest::addColumn<QPointF>("A");
        QTest::addColumn<QPointF>("B");
        const double degree = std::numbers::pi / 180.0;
        const QPointF a(86.0 * std::cos(55.0 * degree), 86.0 * std::sin(55.0 * degree));
        const QPointF ab(112.0 * std::cos(-27.0 * degree), 112.0 * std::sin(-27.0 * degree));
        QTest::newRow("AB from A") << 0.0 << 0.0 << 0.0 << 0.0 << a << a + ab;
        QTest::newRow("AB from a start point of its own")
            << 0.0 << 0.0 << 20.0 << -10.0 << a << QPointF(20.0, -10.0) + ab;
        QTest::newRow("swung, from a start point of its own")
            << 1.0 << 2.0 << 20.0 << -10.0 << a << QPointF(20.0, -10.0) + ab;
        QTest::newRow("swung, from A") << 1.0 << 2.0 << 0.0 << 0.0 << a << a + ab;
    }
    void namedPointsOfTheFirstSet() {
        QFETCH(double, t1);
        QFETCH(double, t2);
        QFETCH(double, PX);
        QFETCH(double, PY);
        QFETCH(QPointF, A);
        QFETCH(QPointF, B);
        form4().Text1->setText(QLocale().toString(t1));
        form4().Text2->setText(QLocale().toString(t2));
        form4().Text3->setText(QLocale().toString(PX));
        form4().Text4->setText(QLocale().toString(PY));
        form4().Command2_Click();
        test::drawSets(form4(), 2);
        const QByteArray tikz = figure::FigureExport(plot()).tikz();
        const auto named = [&tikz](const char* name) {
            const QByteArray start = QByteArray("\\coordinate (") + name + ") at (";
            const qsizetype at = tikz.indexOf(start);
            const qsizetype end = tikz.indexOf(");", at);
            if (at < 0 || end < 0) {
                return QPointF(qQNaN(), qQNaN());
            }
            const QList<QByteArray> xy =
                tikz.mid(at + start.size(), end - at - start.size()).split(',');
            return xy.size() == 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble())
                                  : QPointF(qQNaN(), qQNaN());
        };
        QCOMPARE(tikz.count("\\coordinate (A)"), 1);
        QCOMPARE(tikz.count("\\coordinate (B)"), 1);
        for (const auto& [name, wanted] : {std::pair{"A", A}, std::pair{"B", B}}) {
            const QPointF written = named(name);
            QVERIFY2(std::abs(written.x() - wanted.x()) < 1e-3 &&
                         std::abs(written.y() - wanted.y()) < 1e-3,
                     qPrintable(QStringLiteral("%1 at (%2, %3), not (%4, %5)")
                                    .arg(QLatin1String(name))
                                    .arg(written.x())
                                    .arg(written.y())
                                    .arg(wanted.x())
                                    .arg(wanted.y())));
        }
    }

    // "Trasparente": nothing behind the figure, in the PNG's alpha, the SVG and the TikZ.
    void transparentBackground() {
        test::drawSets(form4(), 3);
        figure::ExportOptions clear;
        clear.background = figure::ExportBackground::Transparent;
        const figure::FigureExport transparent(plot(), clear);
        const figure::FigureExport white(plot());
        QImage png;
        QVERIFY(png.loadFromData(transparent.data(figure::FigureFormat::Png), "PNG"));
        QVERIFY(png.hasAlphaChannel());
        const QImage opaque = white.image();
        int clearPixels = 0;
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                if (opaque.pixel(x, y) == qRgb(255, 255, 255)) {
                    QCOMPARE(qAlpha(png.pixel(x, y)), 0);
                    ++clearPixels;
                } else {
                    QCOMPARE(png.pixel(x, y), opaque.pixel(x, y));
                }
            }
        }
        QVERIFY(clearPixels > png.width() * png.height() / 2);
        // The SVG's one rectangle is the area's clip; the white one has its background too.
        QCOMPARE(transparent.svg().count("<rect "), 1);
        QCOMPARE(white.svg().count("<rect "), 2);
        QVERIFY(white.svg().contains("fill=\"#ffffff\""));
        QVERIFY(!transparent.tikz().contains("morventaSfondo"));
        QVERIFY(white.tikz().contains("morventaSfondo"));
    }

    // A dark desktop theme changes nothing in the files, unless the screen's colour was chosen.
    void darkThemeGivesTheSameFiles() {
        test::drawSets(form4(), 3);
        figure::ExportOptions clear;
        clear.background = figure::ExportBackground::Transparent;
        figure::ExportOptions screen;
        screen.background = figure::ExportBackground::Screen;
        const auto files = [this](const figure::ExportOptions& options) {
            const figure::FigureExport figure(plot(), options);
            QList<QByteArray> out;
            for (const figure::FigureFormat format :
                 {figure::FigureFormat::Png, figure::FigureFormat::Svg, figure::FigureFormat::Pdf,
                  figure::FigureFormat::Tikz}) {
                out << figure.data(format);
            }
            return out;
        };
        const QList<QByteArray> light = files({});
        const QList<QByteArray> lightClear = files(clear);
        const QList<QByteArray> lightScreen = files(screen);
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);
        const QList<QByteArray> darkWhite = files({});
        const QList<QByteArray> darkClear = files(clear);
        const QList<QByteArray> darkScreen = files(screen);
        QApplication::setPalette(before);
        for (int format = 0; format < 4; ++format) {
            QVERIFY(!light[format].isEmpty());
            QVERIFY2(darkWhite[format] == light[format], qPrintable(QString::number(format)));
            QVERIFY2(darkClear[format] == lightClear[format], qPrintable(QString::number(format)));
            QVERIFY2(darkScreen[format] != lightScreen[format],
                     qPrintable(QString::number(format)));
        }
    }

    // A save stopped midway leaves no file, and an existing file as it was.
    void stoppedSaveLeavesNothing() {
        test::drawSets(form4(), 40);
        const figure::FigureExport figure(plot());
        for (const figure::FigureFormat format :
             {figure::FigureFormat::Png, figure::FigureFormat::Svg, figure::FigureFormat::Pdf,
              figure::FigureFormat::Tikz}) {
            const QString fresh = folder_.filePath(QStringLiteral("nuova"));
            const QString old = folder_.filePath(QStringLiteral("vecchia"));
            QVERIFY(writeText(old, "old"));
            for (const QString& path : {fresh, old}) {
                int calls = 0;
                int lastTotal = 0;
                bool stopped = false;
                bool ordered = true;
                const QString problem = figure::writeFigureFile(
                    figure, path, format,
                    [&](int done, int total) {
                        ordered = ordered && done <= total;
                        lastTotal = total;
                        return ++calls < 2;
                    },
                    &stopped);
                QVERIFY(ordered);
                QCOMPARE(problem, QString());
                QVERIFY(stopped);
                QCOMPARE(calls, 2);
                QVERIFY(lastTotal > 0);
            }
            QVERIFY(!QFile::exists(fresh));
            QCOMPARE(contents(old), QByteArray("old"));
            // Told to the end, the same save writes the file.
            int last = 0;
            int total = 0;
            QCOMPARE(figure::writeFigureFile(figure, fresh, format,
                                             [&](int done, int all) {
                                                 last = done;
                                                 total = all;
                                                 return true;
                                             }),
                     QString());
            QCOMPARE(last, total);
            QCOMPARE(contents(fresh), figure.data(format));
            QFile::remove(fresh);
        }
    }

    // Written on another thread while the window draws on: the file is the figure as it was.
    void writtenOnAnotherThread() {
        test::drawSets(form4(), 20);
        const figure::FigureExport figure(plot());
        const QByteArray expected = figure.svg();
        QByteArray written;
        std::atomic<bool> done = false;
        std::thread writer([&] {
            QBuffer buffer(&written);
            buffer.open(QIODevice::WriteOnly);
            figure.write(buffer, figure::FigureFormat::Svg);
            done = true;
        });
        test::drawSets(form4(), 5, 20);
        QTest::mouseClick(form4().Command2, Qt::LeftButton);
        writer.join();
        QVERIFY(done);
        QVERIFY(written == expected);
    }

    // The name's extension, or the filter's added once; a name the program cannot save as it
    // stands gets the reason instead.
    void fileNameAndFormat_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("problem"); // a part of it; empty: none
        const int png = static_cast<int>(figure::FigureFormat::Png);
        const int svg = static_cast<int>(figure::FigureFormat::Svg);
        const int pdf = static_cast<int>(figure::FigureFormat::Pdf);
        const int tikz = static_cast<int>(figure::FigureFormat::Tikz);
        QTest::newRow("svg typed, png shown")
            << "/d/figura.svg" << png << "/d/figura.svg" << svg << "";
        QTest::newRow("upper case") << "/d/F.PDF" << png << "/d/F.PDF" << pdf << "";
        QTest::newRow("tex") << "/d/f.tex" << svg << "/d/f.tex" << tikz << "";
        QTest::newRow("none: the filter's") << "/d/figura" << pdf << "/d/figura.pdf" << pdf << "";
        QTest::newRow("another extension") << "/d/f.txt" << svg << "/d/f.txt.svg" << svg << "";
        QTest::newRow("a dot in the folder") << "/d.png/f" << tikz << "/d.png/f.tex" << tikz << "";
        QTest::newRow("a trailing dot") << "/d/foto." << png << "/d/foto.png" << png << "";
        QTest::newRow("trailing dots") << "/d/foto..." << svg << "/d/foto.svg" << svg << "";
        QTest::newRow("a trailing blank") << "/d/foto.pdf " << png << "/d/foto.pdf" << pdf << "";
        QTest::newRow("a dot and a blank") << "/d/foto. " << tikz << "/d/foto.tex" << tikz << "";
        QTest::newRow("double quotes inside")
            << "/d/it's \"quoted\".svg" << png << "/d/it's \"quoted\".svg" << svg << "";
        QTest::newRow("two names in quotes") << "/d/\"a.svg\" \"b.svg\"" << png
                                             << "/d/\"a.svg\" \"b.svg\"" << png << "tra virgolette";
        QTest::newRow("a JPEG") << "/d/foto.jpg" << pdf << "/d/foto.jpg" << pdf << "formato JPG";
        QTest::newRow("a JPEG in capitals")
            << "/d/foto.JPEG" << png << "/d/foto.JPEG" << png << "formato JPEG";
        QTest::newRow("a GIF") << "/d/a.gif" << png << "/d/a.gif" << png << "formato GIF";
        QTest::newRow("a BMP") << "/d/a.bmp" << png << "/d/a.bmp" << png << "formato BMP";
        QTest::newRow("a TIFF") << "/d/a.tif" << png << "/d/a.tif" << png << "formato TIF";
        QTest::newRow("a WebP") << "/d/a.webp" << png << "/d/a.webp" << png << "formato WEBP";
        QTest::newRow("an EPS") << "/d/a.eps" << pdf << "/d/a.eps" << pdf << "formato EPS";
        QTest::newRow("no name: a folder") << "/d/" << png << "/d/" << png << "Manca il nome";
        QTest::newRow("no name: only a dot") << "/d/." << png << "/d/." << png << "Manca il nome";
    }

    void fileNameAndFormat() {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, problem);
        const figure::FigureFile file =
            figure::figureFile(typed, static_cast<figure::FigureFormat>(filter));
        QTEST(file.path, "path");
        QTEST(static_cast<int>(file.format), "format");
        QVERIFY2(problem.isEmpty() ? file.problem.isEmpty() : file.problem.contains(problem),
                 qPrintable(file.problem));
    }

    // A file that cannot be written: the program's message with the system's reason, no file
    // left behind, an existing one untouched.
    void unwritableFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("a path that is a folder") << QStringLiteral("folder") << "figura.pdf";
        QTest::newRow("a path under a regular file")
            << QStringLiteral("under file") << "figura.pdf";
        QTest::newRow("a folder without write permission")
            << QStringLiteral("read-only") << "figura.pdf";
        QTest::newRow("a full disk (file size limit)") << QStringLiteral("full") << "figura.pdf";
        QTest::newRow("a full disk, existing file")
            << QStringLiteral("full, existing") << "figura.pdf";
        // Each format's writer meets the full disk its own way.
        QTest::newRow("a full disk, SVG") << QStringLiteral("full, existing") << "figura.svg";
        QTest::newRow("a full disk, PNG") << QStringLiteral("full, existing") << "figura.png";
        QTest::newRow("a full disk, TikZ") << QStringLiteral("full, existing") << "figura.tex";
        // The file written whole, then not put in the old one's place.
        QTest::newRow("replacing another user's file in a sticky folder")
            << QStringLiteral("sticky, existing") << "figura.pdf";
    }

    void unwritableFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QTemporaryDir work(folder_.filePath(QStringLiteral("errors-XXXXXX")));
        QString path = work.filePath(name);
        const QByteArray old = "the teacher's earlier figure\n";
        std::function<void()> drop = [] {};
        std::function<void()> undo = [] {};
        QTemporaryDir open(QDir::tempPath() + QStringLiteral("/morventa-figure-XXXXXX"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(work.path()).mkdir(name));
        } else if (kind == QLatin1String("under file")) {
            QVERIFY(writeText(work.filePath(QStringLiteral("file")), old));
            path = work.filePath(QStringLiteral("file/") + name);
        } else if (kind == QLatin1String("read-only")) {
#if defined(__linux__)
            // Under a folder anyone may enter, so the save can run as nobody when the tests run
            // as root, whom permissions do not stop.
            const QString locked = open.filePath(QStringLiteral("locked"));
            QVERIFY(QDir(open.path()).mkdir(QStringLiteral("locked")));
            path = locked + QLatin1Char('/') + name;
            QVERIFY(writeText(path, old));
            const QFileDevice::Permissions readable =
                QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
            QVERIFY(QFile::setPermissions(open.path(), readable | QFileDevice::WriteOwner));
            QVERIFY(QFile::setPermissions(locked, readable));
            if (geteuid() == 0) {
                drop = [] { QVERIFY(seteuid(65534) == 0); };
                undo = [] { QVERIFY(seteuid(0) == 0); };
            }
#else
            QSKIP("permissions are only dropped on Linux here");
#endif
        } else if (kind == QLatin1String("sticky, existing")) {
#if defined(__linux__)
            // Root's file, writable by all, in a folder where all may make files but only a
            // file's owner may replace it: saved as nobody, the file is written and the final
            // rename refused.
            if (geteuid() != 0) {
                QSKIP("only root can leave a file of another user in a sticky folder");
            }
            const QString shared = open.filePath(QStringLiteral("shared"));
            QVERIFY(QDir(open.path()).mkdir(QStringLiteral("shared")));
            QVERIFY(chmod(QFile::encodeName(open.path()).constData(), 0755) == 0);
            QVERIFY(chmod(QFile::encodeName(shared).constData(), 01777) == 0);
            path = shared + QLatin1Char('/') + name;
            QVERIFY(writeText(path, old));
            QVERIFY(chmod(QFile::encodeName(path).constData(), 0666) == 0);
            drop = [] { QVERIFY(seteuid(65534) == 0); };
            undo = [] { QVERIFY(seteuid(0) == 0); };
#else
            QSKIP("the user is only changed on Linux here");
#endif
        } else {
#if defined(__linux__)
            if (kind.endsWith(QLatin1String("existing"))) {
                QVERIFY(writeText(path, old));
            }
            // A disk with a few kilobytes left: writes past the limit fail, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
            drop = [saved] {
                rlimit limit = saved;
                limit.rlim_cur = 4096;
                QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
            };
            undo = [saved] { QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0); };
#else
            QSKIP("the file size limit is only set on Linux here");
#endif
        }
        const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
        const QByteArray oldContents = contents(path);

        test::drawSets(form4(), 8);
        messages_->texts.clear();
        const QString folderBefore = form4().figureMenu().lastFolder();
        const figure::FigureFormat formatBefore = form4().figureMenu().lastFormat();
        drop();
        // The name's extension gives the format; the filter shown is another.
        const bool saved = form4().figureMenu().saveAs(path, figure::FigureFormat::Png);
        undo();
        QVERIFY2(!saved, qPrintable(QString::number(QFileInfo(path).size())));
        QCOMPARE(messages_->texts.size(), 1);
        const QString prefix = QStringLiteral("Impossibile salvare la figura: %1: ")
                                   .arg(QDir::toNativeSeparators(path));
        QVERIFY2(messages_->texts.first().startsWith(prefix) &&
                     messages_->texts.first().size() > prefix.size(),
                 qPrintable(messages_->texts.first()));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), before);
        QCOMPARE(contents(path), oldContents);
        // A failed save is not remembered for the next dialog.
        QCOMPARE(form4().figureMenu().lastFolder(), folderBefore);
        QCOMPARE(form4().figureMenu().lastFormat(), formatBefore);
        QCOMPARE(!oldContents.isEmpty(),
                 kind == QLatin1String("read-only") || kind.endsWith(QLatin1String("existing")));
    }

    // A save that works writes the whole file, replacing an older one, and is remembered.
    void saveWritesAndRemembers() {
        test::drawSets(form4(), 3);
        const QString path = folder_.filePath(QStringLiteral("salvata"));
        QVERIFY(writeText(path + QStringLiteral(".svg"), "old"));
        QVERIFY(form4().figureMenu().saveAs(path, figure::FigureFormat::Svg));
        QVERIFY(contents(path + QStringLiteral(".svg")).startsWith("<?xml"));
        QCOMPARE(form4().figureMenu().lastFolder(), QFileInfo(path).absolutePath());
        QCOMPARE(form4().figureMenu().lastFormat(), figure::FigureFormat::Svg);
        QVERIFY(messages_->texts.isEmpty());
        QImage png;
        QVERIFY(
            form4().figureMenu().saveAs(path + QStringLiteral(".png"), figure::FigureFormat::Svg));
        QVERIFY(png.load(path + QStringLiteral(".png"), "PNG"));
        // With the export's choices.
        QVERIFY(png.convertToFormat(QImage::Format_RGB32) ==
                figure::FigureExport(plot(), form4().figureMenu().exportOptions())
                    .image()
                    .convertToFormat(QImage::Format_RGB32));
    }

    // A long figure is written on a thread of its own under a progress dialog that can stop it, a
    // short one at once; a stopped save leaves no file, and an existing one as it was.
    void longFiguresShowProgress_data() {
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("existing");
        QTest::newRow("10 sets, at once") << 10 << false << false;
        QTest::newRow("320 sets, with progress") << 320 << false << true;
        QTest::newRow("320 sets, stopped") << 320 << true << false;
        QTest::newRow("320 sets, stopped over an older file") << 320 << true << true;
    }

    void longFiguresShowProgress() {
        QFETCH(int, sets);
        QFETCH(bool, stop);
        QFETCH(bool, existing);
        while (plot().figure().curveSets() < static_cast<std::size_t>(sets)) {
            form4().Text1->setText(QString::number(plot().figure().curveSets()));
            form4().Command5_Click();
        }
        const QString path = folder_.filePath(QStringLiteral("lunga.svg"));
        QFile::remove(path);
        const QByteArray old = "the teacher's earlier figure\n";
        if (existing) {
            QVERIFY(writeText(path, old));
        }
        // The dialog as it is shown (at once here); Annulla pressed there at once.
        form4().figureMenu().setProgressDelay(std::chrono::milliseconds(0));
        QStringList shown;
        bool painted = false;
        EventWatch watch([&](QObject* object, QEvent* event) {
            auto* progress = qobject_cast<QProgressDialog*>(object);
            if (progress != nullptr && event->type() == QEvent::Paint) {
                painted = true;
            }
            if (progress == nullptr || event->type() != QEvent::Show) {
                return;
            }
            shown << progress->windowTitle() << progress->labelText();
            if (stop) {
                auto* cancel = progress->findChild<QPushButton*>();
                QVERIFY(cancel != nullptr && cancel->text() == QStringLiteral("Annulla"));
                cancel->click();
            }
        });
        // The event loop runs while a long figure is written: the window paints and answers.
        bool answered = false;
        QTimer soon; // gone with the test, unlike a single shot that the short save leaves
        soon.setSingleShot(true);
        connect(&soon, &QTimer::timeout, this, [&answered] { answered = true; });
        soon.start(0);
        const bool saved = form4().figureMenu().saveAs(path, figure::FigureFormat::Svg);
        QCOMPARE(saved, !stop);
        QCOMPARE(answered, sets >= 300);
        if (sets < 300) {
            QCOMPARE(shown, QStringList());
        } else {
            QCOMPARE(shown,
                     QStringList({QStringLiteral("Esporta figura"),
                                  QStringLiteral("Salvataggio di \u00ablunga.svg\u00bb\u2026")}));
            QVERIFY(painted || stop);
        }
        if (stop) {
            QCOMPARE(contents(path), existing ? old : QByteArray());
            QCOMPARE(QFileInfo::exists(path), existing);
            QCOMPARE(QDir(folder_.path()).entryList({QStringLiteral("lunga*")}, QDir::Files),
                     existing ? QStringList({QStringLiteral("lunga.svg")}) : QStringList());
        } else {
            QVERIFY(contents(path).startsWith("<?xml"));
        }
        QVERIFY(messages_->texts.isEmpty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // The progress dialog of a long save is shown only once the save has lasted half a second,
    // and painted as it is shown: a short one leaves no empty window flashing by.
    void progressShownLateAndPainted() {
        while (plot().figure().curveSets() < 320) {
            form4().Text1->setText(QString::number(plot().figure().curveSets()));
            form4().Command5_Click();
        }
        const QString path = folder_.filePath(QStringLiteral("attesa.pdf"));
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        bool paintedShown = false;
        EventWatch watch([&](QObject* object, QEvent* event) {
            auto* progress = qobject_cast<QProgressDialog*>(object);
            if (progress == nullptr) {
                return;
            }
            if (event->type() == QEvent::Show) {
                shownAfter = clock.elapsed();
            } else if (event->type() == QEvent::Paint && progress->isVisible()) {
                paintedShown = true;
            }
        });
        clock.start();
        QVERIFY(form4().figureMenu().saveAs(path, figure::FigureFormat::Pdf));
        const qint64 took = clock.elapsed();
        // However long the machine takes: not before half a second, and then painted.
        if (shownAfter >= 0) {
            QVERIFY2(shownAfter >= 500, qPrintable(QString::number(shownAfter)));
            QVERIFY(paintedShown);
        } else {
            QVERIFY2(took < 700, qPrintable(QString::number(took)));
        }
        QVERIFY(contents(path).startsWith("%PDF"));
    }

    // Printed to a PDF file: landscape, fitted to the page, centred, proportions kept.
    void printToPdf() {
        test::drawSets(form4(), 4);
        const figure::FigureExport figure(plot(), wholePlot());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = folder_.filePath(QStringLiteral("stampa.pdf"));
        printer.setOutputFileName(path);
        figure.print(printer);
        const QSizeF page = printer.pageLayout().fullRectPoints().size();
        QVERIFY(page.width() > page.height());
        // Rendered at 1 pixel per point: the figure's box must be the fitted, centred one.
        QString output;
        const QImage render = renderPdf(path, page.toSize(), output);
        QVERIFY2(!render.isNull(), qPrintable(output));
        const QRgb background = engine::windowColour().rgb();
        QRect box;
        for (int y = 0; y < render.height(); ++y) {
            for (int x = 0; x < render.width(); ++x) {
                if (test::channelDistance(render.pixel(x, y), background) <= 2) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        const QRectF paintable = printer.pageLayout().paintRectPoints();
        const QSizeF fitted =
            QSizeF(figure.pixelSize()).scaled(paintable.size(), Qt::KeepAspectRatio);
        QVERIFY2(std::abs(box.width() - fitted.width()) <= 2 &&
                     std::abs(box.height() - fitted.height()) <= 2,
                 qPrintable(QStringLiteral("box %1 x %2, fitted %3 x %4")
                                .arg(box.width())
                                .arg(box.height())
                                .arg(fitted.width())
                                .arg(fitted.height())));
        const QPointF centre = QRectF(box).center();
        QVERIFY(std::abs(centre.x() - paintable.center().x()) <= 2);
        QVERIFY(std::abs(centre.y() - paintable.center().y()) <= 2);
    }

    // The teacher's caption in every format: the text in the SVG, the TikZ and the PDF; in the PNG
    // (and so the clipboard's image) the same ink as poppler draws from the PDF at its size, under
    // the figure's pixels left as they were.
    void captionInEveryFormat() {
        test::drawSets(form4(), 3);
        figure::ExportOptions options;
        options.widthCm = 12.0;
        options.pngScale = 2.0;
        const figure::FigureExport plain(plot(), options);
        options.caption = true;
        options.captionTyped = true;
        options.captionText = QStringLiteral("Esercizio 3\nLe curve (OA = 86)");
        const figure::FigureExport figure(plot(), options);
        const QByteArray svg = figure.svg();
        const QByteArray tikz = figure.tikz();
        QVERIFY(svg.contains(">Esercizio 3</text>"));
        QVERIFY(svg.contains(">Le curve (OA = 86)</text>"));
        QVERIFY(tikz.contains("{%\nEsercizio 3}"));
        QVERIFY(tikz.contains("{%\nLe curve (OA = 86)}"));
        const QString pdf = folder_.filePath(QStringLiteral("didascalia.pdf"));
        QVERIFY(writeText(pdf, figure.pdf()));
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, folder_.path(),
                           output),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Esercizio 3")) &&
                     output.contains(QStringLiteral("Le curve (OA = 86)")),
                 qPrintable(output));

        const QImage png = figure.image().convertToFormat(QImage::Format_RGB32);
        const QImage without = plain.image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(png.width(), without.width());
        QVERIFY(png.height() > without.height());
        QVERIFY(png.copy(0, 0, without.width(), without.height()) == without);
        const QImage render =
            renderPdf(pdf, png.size(), output).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!render.isNull(), qPrintable(output));
        // The ink below the figure: its box and its amount, against the PDF's.
        const auto ink = [&without](const QImage& image, int& amount) {
            QRect box;
            amount = 0;
            for (int y = without.height(); y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) < 128) {
                        box |= QRect(x, y, 1, 1);
                        ++amount;
                    }
                }
            }
            return box;
        };
        int pngInk = 0;
        int pdfInk = 0;
        const QRect pngBox = ink(png, pngInk);
        const QRect pdfBox = ink(render, pdfInk);
        const int slack = std::max(3, png.height() / 200);
        QVERIFY2(!pngBox.isEmpty() && std::abs(pngBox.left() - pdfBox.left()) <= slack &&
                     std::abs(pngBox.right() - pdfBox.right()) <= 4 * slack &&
                     std::abs(pngBox.top() - pdfBox.top()) <= slack &&
                     std::abs(pngBox.bottom() - pdfBox.bottom()) <= slack &&
                     std::abs(pngInk - pdfInk) < pdfInk / 3,
                 qPrintable(QStringLiteral("PNG %1,%2 %3x%4 (%5), PDF %6,%7 %8x%9 (%10)")
                                .arg(pngBox.x())
                                .arg(pngBox.y())
                                .arg(pngBox.width())
                                .arg(pngBox.height())
                                .arg(pngInk)
                                .arg(pdfBox.x())
                                .arg(pdfBox.y())
                                .arg(pdfBox.width())
                                .arg(pdfBox.height())
                                .arg(pdfInk)));
        // Another text, other ink: the PNG draws the text it is given.
        options.captionText = QStringLiteral("Esercizio 4\nLe curve (OA = 86)");
        QVERIFY(
            figure::FigureExport(plot(), options).image().convertToFormat(QImage::Format_RGB32) !=
            png);
        // The clipboard's image is the PNG's.
        std::unique_ptr<QMimeData> copied(figure.mimeData());
        QVERIFY(qvariant_cast<QImage>(copied->imageData()).convertToFormat(QImage::Format_RGB32) ==
                png);
    }

    // The export's choices, the last folders and the recent constructions are kept for the next
    // run in the user's settings; at most ten constructions, those gone left out; a hand-edited
    // value that makes no sense gives the first run's choice.
    void choicesAndRecentKeptBetweenRuns() {
        test::drawSets(form4(), 2);
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* choices = qobject_cast<figure::ExportDialog*>(modal)) {
                for (QComboBox* box : choices->findChildren<QComboBox*>()) {
                    const QString name = box->accessibleName();
                    if (name == QStringLiteral("Area") ||
                        name == QStringLiteral("Dimensione del PNG")) {
                        box->setCurrentIndex(1);
                    } else if (name != QStringLiteral("Dimensione del PNG")) {
                        box->setCurrentIndex(2);
                    }
                }
                for (QDoubleSpinBox* box : choices->findChildren<QDoubleSpinBox*>()) {
                    if (box->accessibleName() == QStringLiteral("Larghezza in centimetri")) {
                        box->setValue(12.0);
                    }
                }
                for (QCheckBox* box : choices->findChildren<QCheckBox*>()) {
                    box->setChecked(true);
                }
                choices->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->reject();
            }
        });
        poll.start(20);
        form4().figureMenu().exportFigure();
        poll.stop();
        const figure::ExportOptions chosen = form4().figureMenu().exportOptions();
        QCOMPARE(static_cast<int>(chosen.area), static_cast<int>(figure::ExportArea::Whole));
        QCOMPARE(chosen.widthCm, 12.0);
        QDir figures(folder_.filePath(QStringLiteral("figure")));
        QVERIFY(figures.mkpath(QStringLiteral(".")));
        QVERIFY(form4().figureMenu().saveAs(figures.filePath(QStringLiteral("f.svg")),
                                            figure::FigureFormat::Svg));
        QDir lessons(folder_.filePath(QStringLiteral("lezioni")));
        QVERIFY(lessons.mkpath(QStringLiteral(".")));
        QStringList saved;
        for (int i = 0; i < 12; ++i) {
            saved.prepend(lessons.filePath(QStringLiteral("c%1.morventa").arg(i)));
            QVERIFY(form4().constructionMenu().saveTo(saved.front()));
        }
        // Saved again: first, once.
        QVERIFY(form4().constructionMenu().saveTo(saved[4]));
        saved.move(4, 0);

        // The next run.
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
        const figure::ExportOptions kept = form4().figureMenu().exportOptions();
        QCOMPARE(static_cast<int>(kept.area), static_cast<int>(chosen.area));
        QCOMPARE(static_cast<int>(kept.background), static_cast<int>(chosen.background));
        QCOMPARE(kept.widthCm, 12.0);
        QCOMPARE(kept.cmPerUnit, chosen.cmPerUnit);
        QCOMPARE(kept.pngScale, 2.0);
        QCOMPARE(kept.pngWidth, chosen.pngWidth);
        QCOMPARE(kept.caption, true);
        QCOMPARE(kept.fitToPage, chosen.fitToPage);
        QCOMPARE(form4().figureMenu().lastFolder(), figures.absolutePath());
        QCOMPARE(form4().constructionMenu().recentFiles(), saved.mid(0, 10));
        QVERIFY(QFile::remove(saved[0]));
        QCOMPARE(form4().constructionMenu().recentFiles(), saved.mid(1, 10));
        // The submenu lists them by name and opens the one chosen.
        QMenu* recent = form4().constructionMenu().recentMenu();
        emit form4().figureMenu().menu()->aboutToShow();
        QStringList names;
        for (QAction* entry : recent->actions()) {
            names << entry->text();
        }
        QCOMPARE(names.size(), 10);
        QCOMPARE(names.value(2), QFileInfo(saved[3]).fileName());
        // Asked first, as the plot holds the set drawn on arrival: answered Yes.
        QString asked;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        answer.start(20);
        recent->actions().at(2)->trigger();
        answer.stop();
        QVERIFY(asked.contains(QStringLiteral("non salvate")));
        QCOMPARE(form4().constructionMenu().currentFile(), saved[3]);
        QVERIFY(messages_->texts.isEmpty());

        // Values that make no sense, written by hand.
        {
            QSettings file(settings::filePath(), QSettings::IniFormat);
            file.setValue(QStringLiteral("figure/area"), 7);
            file.setValue(QStringLiteral("figure/widthCm"), QStringLiteral("molti"));
            file.setValue(QStringLiteral("figure/pngScale"), -3);
            file.setValue(QStringLiteral("figure/folder"), folder_.filePath(QStringLiteral("via")));
        }
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
        const figure::ExportOptions mended = form4().figureMenu().exportOptions();
        QCOMPARE(static_cast<int>(mended.area), static_cast<int>(figure::ExportArea::Drawing));
        QCOMPARE(mended.widthCm, 0.0);
        QCOMPARE(mended.pngScale, 1.0);
        QCOMPARE(form4().figureMenu().lastFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    }

    // "Nomi dei punti": O, A and B of the first set (and S where AB starts away from A) in every
    // format, placed clear of each other and of the points, inside the figure, where the PDF
    // writes them too; without the choice, none.
    void pointNamesInEveryFormat_data() {
        QTest::addColumn<QPointF>("start"); // AB's start point; (0, 0): A
        QTest::newRow("AB from A") << QPointF(0.0, 0.0);
        QTest::newRow("AB from a start point of its own") << QPointF(20.0, -10.0);
    }

    void pointNamesInEveryFormat() {
        QFETCH(QPointF, start);
        form4().Text3->setText(QString::number(start.x()));
        form4().Text4->setText(QString::number(start.y()));
        form4().Command2_Click();
        QCoreApplication::processEvents();
        figure::ExportOptions options;
        options.widthCm = 10.0;
        options.pngScale = 2.0;
        QVERIFY(figure::FigureExport(plot(), options).names().empty());
        options.pointNames = true;
        const figure::FigureExport figure(plot(), options);
        const auto& names = figure.names();
        const bool fromA = start.isNull();
        QStringList letters;
        for (const auto& [text, box] : names) {
            letters << text;
        }
        QCOMPARE(letters, fromA ? QStringList({QStringLiteral("O"), QStringLiteral("A"),
                                               QStringLiteral("B")})
                                : QStringList({QStringLiteral("O"), QStringLiteral("A"),
                                               QStringLiteral("B"), QStringLiteral("S")}));
        // The points, from the entry window's start values, in the page's device pixels.
        const figure::Frame& frame = figure.frame();
        const double degree = std::numbers::pi / 180.0;
        const test::Segments segments;
        const QPointF a(segments.VALa * std::cos(segments.VALb * degree),
                        segments.VALa * std::sin(segments.VALb * degree));
        const QPointF s = fromA ? a : start;
        const QPointF b = s + QPointF(segments.VALc * std::cos(segments.VALd * degree),
                                      segments.VALc * std::sin(segments.VALd * degree));
        const auto device = [&frame](const QPointF& p) {
            return QPointF(frame.origin.x() + p.x() * frame.unitX,
                           frame.origin.y() - p.y() * frame.unitY);
        };
        const QList<QPointF> points = {device({0.0, 0.0}), device(a), device(b), device(s)};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QRectF& box = names[i].second;
            QVERIFY2(QRectF(frame.area).contains(box), qPrintable(names[i].first));
            for (std::size_t j = i + 1; j < names.size(); ++j) {
                QVERIFY2(!box.intersects(names[j].second),
                         qPrintable(names[i].first + names[j].first));
            }
            for (const QPointF& point : points) {
                QVERIFY2(!box.adjusted(-1.5, -1.5, 1.5, 1.5).contains(point),
                         qPrintable(names[i].first));
            }
        }
        // Each letter near its own point.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QPointF off = names[i].second.center() - points[static_cast<int>(i)];
            QVERIFY2(std::hypot(off.x(), off.y()) < 4.0 * names[i].second.height(),
                     qPrintable(names[i].first));
        }
        const QByteArray svg = figure.svg();
        const QByteArray tikz = figure.tikz();
        for (const QString& letter : letters) {
            QVERIFY2(svg.contains(">" + letter.toLatin1() + "</text>"), qPrintable(letter));
            QVERIFY2(tikz.contains("{" + letter.toLatin1() + "};\n"), qPrintable(letter));
        }
        QCOMPARE(tikz.count("\\node[anchor=base,inner sep=0pt] at ("),
                 static_cast<qsizetype>(names.size()));
        // The PDF's letters where their boxes are on the page, as poppler reads them.
        const QString pdf = folder_.filePath(QStringLiteral("nomi.pdf"));
        QVERIFY(writeText(pdf, figure.pdf()));
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, folder_.path(),
                           output),
                 qPrintable(output));
        const figure::VectorPage page = figure::vectorPage(frame, options);
        for (const auto& [text, box] : names) {
            const QRegularExpression word(
                QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                               "yMax=\"([0-9.]+)\">%1</word>")
                    .arg(text));
            const QRegularExpressionMatch m = word.match(output);
            QVERIFY2(m.hasMatch(), qPrintable(text + output));
            const double centre = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2.0;
            const double x = (box.center().x() - frame.area.left()) * page.xScale;
            QVERIFY2(
                std::abs(centre - x) < 1.5,
                qPrintable(QStringLiteral("%1 at %2, wanted %3").arg(text).arg(centre).arg(x)));
            // Its glyph box's foot is the font's descent below the baseline.
            const double baseline = (box.bottom() - frame.area.top()) * page.yScale;
            const double foot = m.captured(3).toDouble();
            QVERIFY2(
                foot > baseline && foot < baseline + 4.0,
                qPrintable(
                    QStringLiteral("%1 foot %2, baseline %3").arg(text).arg(foot).arg(baseline)));
        }
        // The PNG: ink within each letter's box, none there without the names.
        const QImage png = figure.image().convertToFormat(QImage::Format_RGB32);
        options.pointNames = false;
        const QImage plain =
            figure::FigureExport(plot(), options).image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(png.size(), plain.size());
        const double scale = png.width() / double(frame.area.width());
        for (const auto& [text, box] : names) {
            const QRect pixels = QRectF((box.left() - frame.area.left()) * scale,
                                        (box.top() - frame.area.top()) * scale, box.width() * scale,
                                        box.height() * scale)
                                     .toAlignedRect()
                                     .intersected(png.rect());
            int changed = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    changed += png.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
                }
            }
            QVERIFY2(changed > pixels.width() * pixels.height() / 10, qPrintable(text));
        }
    }

    // A tall figure: OA upright and AB short, drawn alone on the cleared plot.
    void drawTallFigure() {
        flow_->values().VALa = 100.0;
        flow_->values().VALb = 90.0;
        flow_->values().VALc = 20.0;
        flow_->values().VALd = 0.0;
        form4().Command2_Click();
        QCoreApplication::processEvents();
    }

    // Printed through the program's dialogs to Qt's own PDF output ("Stampa su file"): the
    // caption at 8 pt whatever the printer's resolution, the page turned as the figure is, the
    // figure at the size stated (or fitted), the file named after the construction (or
    // "figura.pdf") in the last folder used.
    void printedPdf_data() {
        QTest::addColumn<bool>("tall");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<double>("widthCm"); // 0: fitted to the page
        QTest::addColumn<QString>("construction");
        QTest::newRow("tall, caption, 6 cm wide") << true << true << 6.0 << QString();
        QTest::newRow("tall, no caption, 6 cm wide") << true << false << 6.0 << QString();
        QTest::newRow("wide, caption, 15 cm wide, a construction")
            << false << true << 15.0 << QStringLiteral("lezione.morventa");
        QTest::newRow("wide, caption, fitted") << false << true << 0.0 << QString();
        QTest::newRow("tall, no caption, fitted") << true << false << 0.0 << QString();
    }

    void printedPdf() {
        QFETCH(bool, tall);
        QFETCH(bool, caption);
        QFETCH(double, widthCm);
        QFETCH(QString, construction);
        if (tall) {
            drawTallFigure();
        } else {
            test::drawSets(form4(), 4);
        }
        QDir folder(folder_.filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // The last folder used: where a figure was last saved.
        QVERIFY(form4().figureMenu().saveAs(folder.filePath(QStringLiteral("prima.svg")),
                                            figure::FigureFormat::Svg));
        if (!construction.isEmpty()) {
            QVERIFY(form4().constructionMenu().saveTo(folder_.filePath(construction)));
        }
        QString stated;
        QString proposed;
        int orientation = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* choices = qobject_cast<figure::ExportDialog*>(modal)) {
                for (QCheckBox* box : choices->findChildren<QCheckBox*>()) {
                    if (box->accessibleName() == QStringLiteral("Didascalia")) {
                        box->setChecked(caption);
                    } else if (box->accessibleName() == QStringLiteral("Adatta alla pagina")) {
                        box->setChecked(widthCm == 0.0);
                    }
                }
                for (QComboBox* box : choices->findChildren<QComboBox*>()) {
                    if (box->accessibleName() == QStringLiteral("Dimensione")) {
                        box->setCurrentIndex(widthCm > 0.0 ? 2 : 0);
                    } else if (box->accessibleName() == QStringLiteral("Sfondo")) {
                        box->setCurrentIndex(2); // the window colour, to find the figure by
                    } else if (box->accessibleName() == QStringLiteral("Area")) {
                        box->setCurrentIndex(tall ? 0 : 1);
                    }
                }
                for (QDoubleSpinBox* box : choices->findChildren<QDoubleSpinBox*>()) {
                    if (box->accessibleName() == QStringLiteral("Larghezza in centimetri")) {
                        box->setValue(widthCm > 0.0 ? widthCm : 10.0);
                    }
                }
                for (QLabel* label : choices->findChildren<QLabel*>()) {
                    if (label->accessibleName() == QStringLiteral("Dimensione della figura")) {
                        stated = label->text();
                    }
                }
                choices->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                orientation = print->printer()->pageLayout().orientation();
                auto* name = print->findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
                if (name != nullptr && printers != nullptr) {
                    proposed = name->text();
                    // Printing to a file, whatever printers the machine has.
                    printers->setCurrentIndex(printers->count() - 1);
                }
                print->accept();
            }
        });
        poll.start(20);
        form4().figureMenu().printFigure();
        poll.stop();
        QVERIFY(messages_->texts.isEmpty());
        const QString wanted = folder.filePath(
            construction.isEmpty() ? QStringLiteral("figura.pdf") : QStringLiteral("lezione.pdf"));
        QCOMPARE(proposed, wanted);
        QVERIFY2(QFileInfo::exists(wanted), qPrintable(wanted));
        const figure::FigureExport figure(plot(), form4().figureMenu().exportOptions());
        const QSizeF points = figure.pointSize();
        QCOMPARE(points.height() > points.width(), tall);
        QCOMPARE(orientation, tall ? int(QPageLayout::Portrait) : int(QPageLayout::Landscape));

        // The caption's glyphs as MuPDF reads them: 8 pt on the page.
        QString output;
        QVERIFY2(test::run(QStringLiteral("mutool"),
                           {QStringLiteral("trace"), wanted, QStringLiteral("1")},
                           folder.absolutePath(), output),
                 qPrintable(output));
        const QRegularExpression spans(QStringLiteral("<span font=\"[^\"]*\" wmode=\"0\" "
                                                      "bidi=\"0\" trm=\"([-0-9.]+) "));
        QList<double> sizes;
        for (auto match = spans.globalMatch(output); match.hasNext();) {
            sizes << match.next().captured(1).toDouble();
        }
        if (caption) {
            QVERIFY2(!sizes.isEmpty(), qPrintable(output.left(2000)));
            for (const double size : sizes) {
                QVERIFY2(std::abs(size - 8.0) < 0.05, qPrintable(QString::number(size)));
            }
        } else {
            QVERIFY(sizes.isEmpty());
        }

        // The page, and the figure on it (its background the window colour), at a pixel a point.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(tall ? QPageLayout::Portrait : QPageLayout::Landscape);
        const QSizeF page = printer.pageLayout().fullRectPoints().size();
        const QImage render = renderPdf(wanted, page.toSize(), output);
        QVERIFY2(!render.isNull(), qPrintable(output));
        QCOMPARE(render.width() < render.height(), tall);
        const QRgb background = engine::windowColour().rgb();
        QRect box;
        for (int y = 0; y < render.height(); ++y) {
            for (int x = 0; x < render.width(); ++x) {
                if (test::channelDistance(render.pixel(x, y), background) <= 2) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        const QRectF paintable = printer.pageLayout().paintRectPoints();
        QSizeF expected = points.scaled(paintable.size(), Qt::KeepAspectRatio);
        if (widthCm > 0.0) {
            // The size stated, in centimetres to a tenth: "Stampa: 6,0 × 9,3 cm".
            const QStringList cm = stated.split(QLatin1Char(' '));
            QCOMPARE(cm.size(), 5);
            const QSizeF statedPoints(QLocale().toDouble(cm[1]) / 2.54 * 72.0,
                                      QLocale().toDouble(cm[3]) / 2.54 * 72.0);
            QVERIFY2(std::abs(statedPoints.width() - points.width()) < 1.5 &&
                         std::abs(statedPoints.height() - points.height()) < 1.5,
                     qPrintable(stated));
            QVERIFY(std::abs(points.width() - widthCm / 2.54 * 72.0) < 0.01);
            expected = statedPoints;
        } else {
            QCOMPARE(stated, QStringLiteral("Stampa: adattata alla pagina"));
        }
        QVERIFY2(std::abs(box.width() - expected.width()) <= 2.5 &&
                     std::abs(box.height() - expected.height()) <= 2.5,
                 qPrintable(QStringLiteral("box %1 x %2, wanted %3 x %4")
                                .arg(box.width())
                                .arg(box.height())
                                .arg(expected.width())
                                .arg(expected.height())));
        const QPointF centre = QRectF(box).center();
        QVERIFY(std::abs(centre.x() - paintable.center().x()) <= 2);
        QVERIFY(std::abs(centre.y() - paintable.center().y()) <= 2);
    }

    // The menu: on the plot, not on a control; the entries and their shortcuts.
    void menuOnThePlotOnly() {
        figure::FigureMenu& menu = form4().figureMenu();
        QCOMPARE(menu.exportAction()->text(), QStringLiteral("Esporta figura\u2026"));
        QCOMPARE(menu.copyAction()->text(), QStringLiteral("Copia figura"));
        QCOMPARE(menu.printAction()->text(), QStringLiteral("Stampa figura\u2026"));
        QCOMPARE(menu.exportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(menu.copyAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        QCOMPARE(menu.printAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

        const QPoint onPlot = form4().rect().center() + QPoint(form4().width() / 4, 0);
        QCOMPARE(form4().childAt(onPlot), &form4().canvas());
        const auto rightClick = [](QWidget* target, const QPoint& at) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
        };
        rightClick(&form4().canvas(), form4().canvas().mapFrom(&form4(), onPlot));
        QTRY_VERIFY(menu.menu()->isVisible());
        // What a screen reader reads out for the entries.
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu.menu());
        QVERIFY(popup != nullptr);
        QStringList names;
        for (int i = 0; i < popup->childCount(); ++i) {
            names << popup->child(i)->text(QAccessible::Name);
        }
        // The construction's entries first, then the figure's.
        QCOMPARE(names.mid(0, 8),
                 QStringList(
                     {QStringLiteral("Apri costruzione\u2026"), QStringLiteral("Salva costruzione"),
                      QStringLiteral("Salva costruzione con nome\u2026"),
                      QStringLiteral("Costruzioni recenti"), QString(),
                      QStringLiteral("Esporta figura\u2026"), QStringLiteral("Copia figura"),
                      QStringLiteral("Stampa figura\u2026")}));
        menu.menu()->hide();
        rightClick(form4().Command5, form4().Command5->rect().center());
        rightClick(form4().Frame2, QPoint(5, 5));
        rightClick(form4().Label5, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(!menu.menu()->isVisible());

        // The keyboard opens it wherever the focus is but in a text box.
        form4().Command3->setFocus();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                              form4().Command3->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(form4().Command3, &key);
        QTRY_VERIFY(menu.menu()->isVisible());
        menu.menu()->hide();
        QTest::keyClick(form4().Command3, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu.menu()->isVisible());
        menu.menu()->hide();
    }

    // Shift+F10 and the Menu key open the figure's menu with the focus on a button, and leave
    // it closed with the focus in a text box, which keeps them: the Menu key gives the box its
    // own menu, and Shift+F10 goes up from the box to its frame.
    void keyboardMenuWhereTheFocusIs_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("menuKey");
        QTest::addColumn<bool>("opens");
        for (const char* control : {"Text1", "Text2", "Text3", "Text4", "Command3"}) {
            const bool opens = QByteArray(control).startsWith("Command");
            QTest::newRow(QByteArray(control).append(": Shift+F10").constData())
                << QString::fromLatin1(control) << false << opens;
            QTest::newRow(QByteArray(control).append(": Menu key").constData())
                << QString::fromLatin1(control) << true << opens;
        }
    }
    void keyboardMenuWhereTheFocusIs() {
        QFETCH(QString, control);
        QFETCH(bool, menuKey);
        QFETCH(bool, opens);
        const std::map<QString, QWidget*> controls = {
            {QStringLiteral("Text1"), form4().Text1},
            {QStringLiteral("Text2"), form4().Text2},
            {QStringLiteral("Text3"), form4().Text3},
            {QStringLiteral("Text4"), form4().Text4},
            {QStringLiteral("Command3"), form4().Command3}};
        QWidget* focused = controls.at(control);
        form4().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form4());
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        QMenu* figureMenu = form4().figureMenu().menu();
        // A text box's own menu runs its own event loop: noted and closed from there.
        QWidget* popup = nullptr;
        QTimer::singleShot(0, [&popup] {
            popup = QApplication::activePopupWidget();
            if (popup != nullptr) {
                popup->close();
            }
        });
        if (menuKey) {
            // As the platform delivers the key: a context menu event to the focused control.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                    focused->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(focused, &event);
        } else {
            QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
        }
        QTest::qWait(20);
        QCOMPARE(popup == figureMenu, opens);
        figureMenu->hide();
    }

    // Ctrl+C copies the figure, or a focused text box's text.
    void copyShortcut() {
        test::drawSets(form4(), 2);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        form4().Command3->setFocus();
        QTest::keyClick(&form4(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = clipboard->mimeData();
        QVERIFY(data != nullptr && data->hasImage());
        // With the export's choices, as the last export or print left them.
        QVERIFY(qvariant_cast<QImage>(data->imageData()) ==
                figure::FigureExport(plot(), form4().figureMenu().exportOptions()).image());
        QVERIFY(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));

        form4().Text2->setText(QStringLiteral("0,25"));
        form4().Text2->setFocus();
        form4().Text2->selectAll();
        QTest::keyClick(form4().Text2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("0,25"));
        QVERIFY(!clipboard->mimeData()->hasImage());
    }

    // Ctrl+E: the export's choices, then Qt's dialog titled "Salva figura" with the four filters,
    // in the pictures folder with "morventa.png"; cancelled, nothing is written. Ctrl+P: the
    // choices, then the print dialog, landscape; cancelled, nothing printed.
    void saveAndPrintDialogs() {
        QStringList seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* choices = qobject_cast<figure::ExportDialog*>(modal)) {
                seen << choices->windowTitle();
                choices->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                seen << dialog->windowTitle() << dialog->nameFilters().join(QLatin1Char('|'))
                     << dialog->directory().absolutePath()
                     << dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1)
                     << dialog->labelText(QFileDialog::Accept)
                     << dialog->labelText(QFileDialog::Reject);
                dialog->reject();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                seen << print->windowTitle()
                     << QString::number(print->printer()->pageLayout().orientation());
                print->reject();
            }
        });
        poll.start(20);
        const QStringList filesBefore =
            QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                .entryList(QDir::Files);
        form4().Command3->setFocus();
        QTest::keyClick(&form4(), Qt::Key_E, Qt::ControlModifier);
        // The offscreen platform leaves no window active when a dialog closes.
        form4().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form4());
        QTest::keyClick(&form4(), Qt::Key_P, Qt::ControlModifier);
        poll.stop();
        QCOMPARE(seen.size(), 10);
        QCOMPARE(seen.takeFirst(), QStringLiteral("Esporta figura"));
        QCOMPARE(seen[0], QStringLiteral("Salva figura"));
        QCOMPARE(seen[1], figure::figureFilters().join(QLatin1Char('|')));
        QCOMPARE(figure::figureFilters(),
                 QStringList({QStringLiteral("Immagine PNG (*.png)"),
                              QStringLiteral("Disegno vettoriale SVG (*.svg)"),
                              QStringLiteral("Documento PDF (*.pdf)"),
                              QStringLiteral("Figura TikZ per LaTeX (*.tex)")}));
        QCOMPARE(seen[2], QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .absolutePath());
        QCOMPARE(seen[3], QStringLiteral("morventa.png"));
        // Qt's own words in Italian.
        QCOMPARE(seen[4], QStringLiteral("&Salva"));
        QCOMPARE(seen[5], QStringLiteral("Annulla"));
        QCOMPARE(seen[6], QStringLiteral("Opzioni di stampa"));
        QCOMPARE(seen[7], QStringLiteral("Stampa figura"));
        QCOMPARE(seen[8], QString::number(QPageLayout::Landscape));
        QCOMPARE(QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                     .entryList(QDir::Files),
                 filesBefore);
        // Nor did Qt's dialogs keep anything for the next run: the user's settings hold the
        // export's choices alone, in the program's own file.
        QStringList settingsFiles;
        QDirIterator kept(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), QDir::Files,
                          QDirIterator::Subdirectories);
        while (kept.hasNext()) {
            settingsFiles << kept.next();
        }
        QCOMPARE(settingsFiles, QStringList({settings::filePath()}));
        QVERIFY(
            settings::filePath().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        QVERIFY(settings::filePath().endsWith(QStringLiteral("/morventa.conf")));
        for (const QString& key : QSettings(settings::filePath(), QSettings::IniFormat).allKeys()) {
            QVERIFY2(key.startsWith(QStringLiteral("figure/")), qPrintable(key));
        }
        QVERIFY(messages_->texts.isEmpty());
    }
};

QTEST_MAIN(FigureTest)
#include "figure_test.moc"
