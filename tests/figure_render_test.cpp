// The figure's files rendered back by the engines of the common viewers (MuPDF, poppler and
// Ghostscript for PDF; rsvg and Qt for SVG; pdflatex for TikZ, standalone and in an article) and
// compared with the figure as the program draws it at that area, size and background. Slow: the
// renders run here, apart from the figure test, so that the two run side by side.

#include "figure/export.h"
#include "figure_renders.h"
#include "fixture.h"
#include "open_windows.h"
#include "windows/form4.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <numbers>
#include <utility>

namespace {

// Opening with WriteOnly truncates an old file, and without the Text flag the bytes go out
// unchanged, so "\n" stays one byte. A short write counts as failure, because the written count is
// compared with the whole size.
bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The switch names the four formats and has no default; the empty string after it is reached only
// by a value outside them. "tex" matters beyond the name: the LaTeX documents below input
// figura.tex.
QString extension(figure::FigureFormat format) {
    switch (format) {
    case figure::FigureFormat::Png:
        return QStringLiteral("png");
    case figure::FigureFormat::Svg:
        return QStringLiteral("svg");
    case figure::FigureFormat::Pdf:
        return QStringLiteral("pdf");
    case figure::FigureFormat::Tikz:
        return QStringLiteral("tex");
    }
    return {};
}

// The figure as the program draws it, on white where it has no background of its own.
QImage programsDrawing(const figure::FigureExport& figure, const QSize& size,
                       const QSizeF& page = {}) {
    // RGB32 has no transparency, so whatever the figure leaves unpainted stays white, just as
    // onWhite() makes it for a render.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Without a page the figure is laid out at 96 pixels an inch: 72 points become 96 pixels. The
    // page keeps its fraction while the image is whole: 100 points give a page 133.33 wide in an
    // image of 133. A caller working at another resolution must pass its own page.
    figure.paint(painter,
                 QRectF(QPointF(0, 0), page.isEmpty() ? figure.pointSize() * (96.0 / 72.0) : page));
    return image;
}

// Flattens a render that may have transparency, so that it can be compared with programsDrawing(),
// which is opaque. Clear pixels become white and half-covered ones blend towards it. Callers check
// for a null image first, as there would be nothing to paint on.
QImage onWhite(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// A document that sets the picture alone on its page, or in an article's text.
// What a tool says on its error stream as it reads the file, and whether it ended well.
QString complaints(const QString& program, const QStringList& arguments) {
    // With the null device as input, a program that asks a question reads end of file instead of
    // waiting. Its ordinary output is dropped, so only the error stream is left to judge.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The wait gives false after a minute, and also when the program could not be started at all,
    // so a tool that is not installed ends here too. After the kill, the second wait lets the
    // process end before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    QString said = QString::fromLocal8Bit(process.readAllStandardError());
    // A failure always gives some text, even from a tool that said nothing, so the caller need
    // only test for an empty string. A warning with exit code 0 comes back as well, by the return
    // below.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return program + QStringLiteral(" failed: ") + said;
    }
    return said;
}

// No border, and a % after the input line to swallow the space its line end would make: both would
// widen the page, which must be the picture's own size to be compared pixel by pixel. The relative
// name works because pdflatex runs in the folder that holds figura.tex.
QByteArray standaloneDocument() {
    return "\\documentclass[border=0pt]{standalone}\n\\usepackage{tikz}\n\\begin{document}\n"
           "\\input{figura.tex}%\n\\end{document}\n";
}
// As a teacher labels it, without editing the figure's file: the named points in a drawing of
// one's own, the two lines the README gives.
QByteArray articleDocument() {
    // The labels' command is defined before the figure is read in, and inside the figure
    // environment, so the definition ends with it. The nodes sit above their points here, as only
    // the compilation and the colours are checked.
    return "\\documentclass{article}\n\\usepackage{tikz}\n\\begin{document}\nTesto prima.\n\n"
           "\\begin{figure}[h]\\centering\n"
           "\\newcommand{\\morventaExtra}{\\node[above] at (A) {A}; \\node[above] at (B) {B};}\n"
           "\\input{figura.tex}\n\\caption{Figura}\\end{figure}\n"
           "Testo dopo.\n\\end{document}\n";
}

} // namespace

// Each test, and each row of a test with data, gets a new flow and its windows from init(). Only
// folder_ lasts for the whole run. A test sets up the plot, builds a FigureExport from it, writes
// that into a work folder of its own and hands the file to outside programs.
class FigureRenderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    // Made before flow_ and released after it, so that it is in place while the flow is built and
    // while it is taken down.
    std::unique_ptr<test::RecordedMessages> messages_;
    // Parent of the tests' work folders. Its autoRemove setting also serves as the flag for
    // keeping renders: workFolder() copies it, and the comparisons save their images only when it
    // is off.
    QTemporaryDir folder_;

    windows::Form4& form4() { return flow_->form4(); }

    // Gives the file's path, or an empty string when writing failed; the callers test that and the
    // problem's text is dropped. The base name is the same for each format, because the LaTeX
    // documents look for figura.tex.
    QString write(const figure::FigureExport& figure, figure::FigureFormat format,
                  QTemporaryDir& work) {
        const QString path = work.filePath(QStringLiteral("figura.") + extension(format));
        const QString problem = figure::writeFigureFile(figure, path, format);
        return problem.isEmpty() ? path : QString();
    }

    // The caller owns the result and holds it in a unique_ptr, so the folder goes when the test
    // ends, even at a failed QVERIFY, which returns early. Qt replaces the X's with characters
    // that make the name unique. The setting has to be copied from the parent: a new QTemporaryDir
    // removes itself by default, whatever its parent does.
    QTemporaryDir* workFolder() {
        auto* work = new QTemporaryDir(folder_.filePath(QStringLiteral("render-XXXXXX")));
        work->setAutoRemove(folder_.autoRemove());
        return work;
    }

private slots:
    void initTestCase() {
        // A failure here stops the whole run, as Qt Test runs no test function after a failed
        // initTestCase. An unset variable, or one that is not a number, reads as 0, so the folders
        // are removed by default.
        QVERIFY(folder_.isValid());
        // MORVENTA_KEEP_RENDERS=1 keeps the files and renders for a look after a failure.
        folder_.setAutoRemove(qEnvironmentVariableIntValue("MORVENTA_KEEP_RENDERS") == 0);
    }

    // Runs before each test function and each data row, so no sets drawn by one case are left for
    // the next. If the plot's window is not exposed in time the case fails here and its body is
    // not run.
    void init() {
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
    }

    // The reverse of init(): the flow goes first, while messages_ still exists. Qt Test calls this
    // after a failed case too.
    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    // Each format's renders against the program's own drawing.
    void rendersMatchTheProgramsDrawing_data() {
        // The enumerations travel as int, a type Qt Test already knows, and the test casts them
        // back. The values in each row must follow the order of these columns.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("background");
        QTest::addColumn<double>("cmPerUnit");
        const int pdf = static_cast<int>(figure::FigureFormat::Pdf);
        const int svg = static_cast<int>(figure::FigureFormat::Svg);
        const int tikz = static_cast<int>(figure::FigureFormat::Tikz);
        const int drawing = static_cast<int>(figure::ExportArea::Drawing);
        const int whole = static_cast<int>(figure::ExportArea::Whole);
        const int white = static_cast<int>(figure::ExportBackground::White);
        const int clear = static_cast<int>(figure::ExportBackground::Transparent);
        const int screen = static_cast<int>(figure::ExportBackground::Screen);
        // The renderer column picks the branch in the test and is mostly the program's name as
        // well. Two are special: "qt" runs no program but draws in this process, and "pdflatex"
        // only makes a PDF, which mutool then turns into an image.
        QTest::newRow("PDF, MuPDF") << pdf << "mutool" << drawing << white << 0.0;
        QTest::newRow("PDF, poppler") << pdf << "pdftoppm" << drawing << white << 0.0;
        QTest::newRow("PDF, Ghostscript") << pdf << "gs" << drawing << white << 0.0;
        QTest::newRow("PDF, MuPDF, whole plot as on the screen")
            << pdf << "mutool" << whole << screen << 0.0;
        QTest::newRow("PDF, Ghostscript, 0.05 cm a unit")
            << pdf << "gs" << drawing << white << 0.05;
        QTest::newRow("SVG, rsvg") << svg << "rsvg-convert" << drawing << white << 0.0;
        QTest::newRow("SVG, rsvg, transparent") << svg << "rsvg-convert" << drawing << clear << 0.0;
        QTest::newRow("SVG, Qt") << svg << "qt" << drawing << white << 0.0;
        QTest::newRow("SVG, rsvg, whole plot, 0.05 cm a unit")
            << svg << "rsvg-convert" << whole << screen << 0.05;
        QTest::newRow("TikZ, pdflatex standalone, MuPDF")
            << tikz << "pdflatex" << drawing << white << 0.0;
        QTest::newRow("TikZ, pdflatex standalone, transparent, 0.05 cm a unit")
            << tikz << "pdflatex" << drawing << clear << 0.05;
    }

    // One path for all rows: draw the sets, write the file, have the row's renderer make an image
    // at the size in pixels worked out from the figure's points, then compare that with the figure
    // painted directly at the same size.
    void rendersMatchTheProgramsDrawing() {
        QFETCH(int, format);
        QFETCH(QString, renderer);
        QFETCH(int, area);
        QFETCH(int, background);
        QFETCH(double, cmPerUnit);
        test::drawSets(form4(), 12);
        figure::ExportOptions options;
        options.area = static_cast<figure::ExportArea>(area);
        options.background = static_cast<figure::ExportBackground>(background);
        options.cmPerUnit = cmPerUnit;
        const figure::FigureExport figure(form4().plot(), options);
        const auto fileFormat = static_cast<figure::FigureFormat>(format);
        std::unique_ptr<QTemporaryDir> work(workFolder());
        const QString path = write(figure, fileFormat, *work);
        QVERIFY(!path.isEmpty());

        // Both images get this one rounded size, without which they could not be compared pixel
        // for pixel. A figure 301 points wide is 401.33 pixels, so 401.
        const QSizeF pixels = figure.pointSize() * (96.0 / 72.0);
        const QSize size(qRound(pixels.width()), qRound(pixels.height()));
        QImage render;
        QString output;
        if (renderer == QLatin1String("qt")) {
            QSvgRenderer svg(path);
            QVERIFY(svg.isValid());
            // Needs an alpha channel and a clear start: on a filled image the figure's own
            // background could not be told from the fill. Rendering without a rectangle scales the
            // drawing to the whole image. The painter ends with this block, before the image is
            // read.
            render = QImage(size, QImage::Format_ARGB32);
            render.fill(Qt::transparent);
            QPainter painter(&render);
            svg.render(&painter);
        } else if (renderer == QLatin1String("rsvg-convert")) {
            const QString out = work->filePath(QStringLiteral("render.png"));
            // Width and height are both given, so the image has exactly the expected size and does
            // not follow the file's own rounding.
            QVERIFY2(test::run(renderer,
                               {QStringLiteral("-w"), QString::number(size.width()),
                                QStringLiteral("-h"), QString::number(size.height()),
                                QStringLiteral("-o"), out, path},
                               work->path(), output),
                     qPrintable(output));
            render = QImage(out);
        } else if (renderer == QLatin1String("pdflatex")) {
            // The wrapper goes beside figura.tex, which write() has already put in the work
            // folder. In nonstop mode pdflatex never waits for an answer, and halting on the first
            // error makes a bad figure a failed run. The log is long and the error is near its
            // end, hence only the last 3000 characters.
            QVERIFY(
                writeText(work->filePath(QStringLiteral("documento.tex")), standaloneDocument()));
            QVERIFY2(test::run(renderer,
                               {QStringLiteral("-interaction=nonstopmode"),
                                QStringLiteral("-halt-on-error"), QStringLiteral("documento.tex")},
                               work->path(), output),
                     qPrintable(output.right(3000)));
            render = test::renderPdf(QStringLiteral("mutool"),
                                     work->filePath(QStringLiteral("documento.pdf")), size, output);
        } else {
            // What remains are the PDF rows, whose renderer names a program that reads the file
            // directly.
            render = test::renderPdf(renderer, path, size, output);
        }
        // An image that could not be loaded is null too, so this also catches a program that ended
        // well but left no usable output.
        QVERIFY2(!render.isNull(), qPrintable(output));
        if (options.background == figure::ExportBackground::Transparent &&
            fileFormat == figure::FigureFormat::Svg) {
            // Nothing behind the figure: its corner is clear.
            QCOMPARE(qAlpha(render.pixel(0, 0)), 0);
        }
        // Must come after the corner's check, since flattening takes the transparency away. From
        // here on both images are opaque.
        render = onWhite(render);
        const QImage expected = programsDrawing(figure, size);
        if (!folder_.autoRemove()) {
            expected.save(work->filePath(QStringLiteral("expected.png")));
            render.save(work->filePath(QStringLiteral("rendered.png")));
        }
        // The colour the comparison takes as empty background. A transparent figure counts as
        // white, because both images were laid on white above.
        const QRgb backdrop = options.background == figure::ExportBackground::Screen
                                  ? engine::windowColour().rgb()
                                  : qRgb(255, 255, 255);
        const test::Comparison comparison = test::compareRender(expected, render, backdrop);
        QVERIFY2(comparison.matches(), qPrintable(comparison.describe()));
    }

    // The PDF's cross-reference table as written, not as a reader repairs it: each entry exactly
    // 20 bytes, the free head and then each object's offset at its "n 0 obj", the trailer right
    // after, and no reader with anything to say about the file.
    void pdfCrossReferenceTable() {
        test::drawSets(form4(), 3);
        const figure::FigureExport figure(form4().plot());
        std::unique_ptr<QTemporaryDir> work(workFolder());
        const QString path = write(figure, figure::FigureFormat::Pdf, *work);
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();

        // The last mark is the one a reader starts from. Not found gives -1, which the check
        // refuses along with 0. The mark with its line end is 10 bytes, so mark + 10 is the first
        // digit of the offset.
        const qsizetype mark = pdf.lastIndexOf("startxref\n");
        QVERIFY(mark > 0);
        const qsizetype markEnd = pdf.indexOf('\n', mark + 10);
        bool ok = false;
        // For "startxref\n1234\n" this cuts out "1234", the table's byte offset from the start of
        // the file. Empty or non-numeric text leaves ok false.
        const qsizetype table = pdf.mid(mark + 10, markEnd - mark - 10).toLongLong(&ok);
        QVERIFY(ok);
        QCOMPARE(pdf.mid(markEnd + 1), QByteArray("%%EOF\n"));
        QCOMPARE(pdf.mid(table, 5), QByteArray("xref\n"));
        // After the 5 bytes of "xref\n" comes the section's head, such as "0 12": first object 0,
        // twelve entries. The count includes the free entry 0, so it must be above 1 for the file
        // to have any object.
        const qsizetype headEnd = pdf.indexOf('\n', table + 5);
        const QList<QByteArray> head = pdf.mid(table + 5, headEnd - table - 5).split(' ');
        QCOMPARE(head.size(), 2);
        QCOMPARE(head[0], QByteArray("0"));
        const int count = head[1].toInt(&ok);
        QVERIFY(ok && count > 1);
        // The parts add up to the fixed length: 10 digits, a space, 5 digits, a space, a letter
        // and a line end of two bytes make 20. A lone "\n" as line end would give 19 and shift
        // each entry after it.
        const QRegularExpression entry(
            QStringLiteral("^(\\d{10}) (\\d{5}) ([fn])( \\r| \\n|\\r\\n)$"));
        for (int i = 0; i < count; ++i) {
            // Entries are found by arithmetic alone, as a reader does it: entry 3 begins 60 bytes
            // after the head's line. Latin-1 turns each byte into one character, so the pattern
            // counts bytes. A file that ends too soon gives a shorter piece and no match.
            const QByteArray bytes = pdf.mid(headEnd + 1 + 20 * qsizetype{i}, 20);
            const QRegularExpressionMatch match = entry.match(QString::fromLatin1(bytes));
            // Percent encoding makes a wrong line end visible in the message, such as %0D for a
            // carriage return; spaces are left as they are.
            QVERIFY2(match.hasMatch(),
                     qPrintable(QStringLiteral("entry %1: \"%2\"")
                                    .arg(i)
                                    .arg(QString::fromLatin1(bytes.toPercentEncoding(" ")))));
            // Entry 0 is no object but the head of the free list: offset 0, generation 65535,
            // marked f. The captures leave out the spaces, so ten zeros, 65535 and f run together.
            if (i == 0) {
                QCOMPARE(match.captured(1) + match.captured(2) + match.captured(3),
                         QStringLiteral("000000000065535f"));
                continue;
            }
            // Each other entry must be in use, and its offset must land on the object's own first
            // byte: entry 3 with 0000000512 needs "3 0 obj" at byte 512.
            QCOMPARE(match.captured(3), QStringLiteral("n"));
            const qsizetype offset = match.captured(1).toLongLong();
            const QByteArray object = QByteArray::number(i) + " 0 obj";
            QVERIFY2(pdf.mid(offset, object.size()) == object,
                     qPrintable(QStringLiteral("object %1 at %2").arg(i).arg(offset)));
        }
        QVERIFY(pdf.mid(headEnd + 1 + 20 * qsizetype{count}).startsWith("trailer\n"));
        // The space after the number keeps /Size 12 from being found in /Size 120. A missing entry
        // gives -1, which is not above the table's offset.
        QVERIFY(pdf.indexOf("/Size " + QByteArray::number(count) + ' ', table) > table);

        // Readers often mend a broken table and carry on with only a warning, so the exit code
        // alone would not do; complaints() returns the warnings too. The nullpage device makes
        // Ghostscript interpret the pages without producing an image.
        for (const auto& [program, arguments] :
             {std::pair{QStringLiteral("gs"),
                        QStringList{QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dNOPAUSE"),
                                    QStringLiteral("-sDEVICE=nullpage"), path}},
              std::pair{QStringLiteral("mutool"), QStringList{QStringLiteral("info"), path}},
              std::pair{QStringLiteral("pdfinfo"), QStringList{path}}}) {
            const QString said = complaints(program, arguments);
            QVERIFY2(said.isEmpty(), qPrintable(program + QStringLiteral(": ") + said));
        }
    }

    // The SVG's own size is the figure's in whole pixels: rsvg draws no partial column.
    void svgHasTheExactPixelSize() {
        test::drawSets(form4(), 3);
        // A width of 0.0 also selects how the expected size is worked out below: from the frame on
        // the screen, not from the figure's points.
        struct Choice {
            figure::ExportArea area;
            double widthCm;
            bool caption;
        };
        // A size in centimetres makes a page of a fractional number of pixels: rounded whole.
        for (const Choice choice : {Choice{figure::ExportArea::Drawing, 0.0, false},
                                    Choice{figure::ExportArea::Whole, 0.0, false},
                                    Choice{figure::ExportArea::Drawing, 12.3, true}}) {
            figure::ExportOptions options;
            options.area = choice.area;
            options.widthCm = choice.widthCm;
            options.caption = choice.caption;
            const figure::FigureExport figure(form4().plot(), options);
            std::unique_ptr<QTemporaryDir> work(workFolder());
            const QString path = write(figure, figure::FigureFormat::Svg, *work);
            QVERIFY(!path.isEmpty());
            const QString out = work->filePath(QStringLiteral("render.png"));
            QString output;
            // No width or height is passed here, unlike in the comparison above, so that the image
            // shows the size the SVG itself declares.
            QVERIFY2(test::run(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), out, path},
                               work->path(), output),
                     qPrintable(output));
            const QImage render(out);
            // A point is 1/0.75 pixels: 12.3 cm are 348.66 points or 464.88 pixels, so 465.
            // Otherwise the frame's area is divided by the screen's pixel ratio: 800 across at a
            // ratio of 2 is expected as 400.
            const QSize expected = choice.widthCm > 0.0
                                       ? QSize(qRound(figure.pointSize().width() / 0.75),
                                               qRound(figure.pointSize().height() / 0.75))
                                       : figure.frame().area.size() / form4().devicePixelRatioF();
            QCOMPARE(render.size(), expected);
            // If the drawing ended within a pixel, the last column or row would be only partly
            // covered and its alpha below 255. The loop after this one checks the bottom row in
            // the same way.
            for (int y = 0; y < render.height(); ++y) {
                QCOMPARE(qAlpha(render.pixel(render.width() - 1, y)), 255);
            }
            for (int x = 0; x < render.width(); ++x) {
                QCOMPARE(qAlpha(render.pixel(x, render.height() - 1)), 255);
            }
        }
    }

    // In an article, at a width that fits the text: compiles, fits, and draws the curves.
    void tikzInAnArticle() {
        test::drawSets(form4(), 12);
        figure::ExportOptions options;
        options.widthCm = 10.0;
        options.caption = true;
        const figure::FigureExport figure(form4().plot(), options);
        std::unique_ptr<QTemporaryDir> work(workFolder());
        const QString picture = write(figure, figure::FigureFormat::Tikz, *work);
        QVERIFY(!picture.isEmpty());
        QVERIFY(writeText(work->filePath(QStringLiteral("documento.tex")), articleDocument()));
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdflatex"),
                           {QStringLiteral("-interaction=nonstopmode"),
                            QStringLiteral("-halt-on-error"), QStringLiteral("documento.tex")},
                           work->path(), output),
                 qPrintable(output.right(3000)));
        // TeX only reports a box wider than the text and still ends with code 0, so the log has to
        // be searched for it.
        QVERIFY2(!output.contains(QStringLiteral("Overfull")), qPrintable(output.right(3000)));
        const QImage page = test::renderPdf(QStringLiteral("mutool"),
                                            work->filePath(QStringLiteral("documento.pdf")),
                                            QSize(595, 842), output);
        QVERIFY2(!page.isNull(), qPrintable(output));
        // The sets' colours are on the page.
        int coloured = 0;
        // Black text and its grey edges have equal red, green and blue, so they do not count:
        // (120, 120, 120) adds nothing, (200, 30, 30) adds one. What is left comes from coloured
        // ink.
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) ? 1 : 0;
            }
        }
        // A low floor, about a fifth of a percent of the page's 500,990 pixels: it shows that
        // coloured curves are there, not that they are right.
        QVERIFY2(coloured > 1000, qPrintable(QString::number(coloured)));
    }

    // The README's two lines, standalone: O, A and B drawn by the document at the named points,
    // where the construction puts them (worked out here from the entry window's start values),
    // with a caption of long lines and characters TeX treats apart.
    void latexRecipeLabelsAtTheirPoints() {
        // No sets are drawn first: the plot is as init() opened it, so the points can be worked
        // out from the start values alone.
        figure::ExportOptions options;
        options.widthCm = 8.0;
        options.caption = true;
        options.captionTyped = true;
        // The repeated word makes a line of 210 characters, far too long for 8 cm, so it has to be
        // broken. The last line holds characters with a meaning of their own in TeX; one left as
        // it is could stop the compilation or vanish from the text.
        options.captionText = QStringLiteral("Esercizio: le curve\n") +
                              QStringLiteral("parola ").repeated(30) +
                              QStringLiteral("\n^~ 30\u00b0 \u00d7 2, 50% & $5 #1 {x} \\ \u03b8");
        const figure::FigureExport figure(form4().plot(), options);
        std::unique_ptr<QTemporaryDir> work(workFolder());
        QVERIFY(!write(figure, figure::FigureFormat::Tikz, *work).isEmpty());
        // Plain "at", without "above", centres each letter on its point, so that the middle of the
        // letter's box can be measured as the point's place.
        QVERIFY(writeText(work->filePath(QStringLiteral("documento.tex")),
                          "\\documentclass[border=0pt]{standalone}\n\\usepackage{tikz}\n"
                          "\\begin{document}\n"
                          "\\newcommand{\\morventaExtra}{\\node at (O) {O}; \\node at (A) {A}; "
                          "\\node at (B) {B};}\n"
                          "\\input{figura.tex}\n"
                          "\\end{document}\n"));
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdflatex"),
                           {QStringLiteral("-interaction=nonstopmode"),
                            QStringLiteral("-halt-on-error"), QStringLiteral("documento.tex")},
                           work->path(), output),
                 qPrintable(output.right(3000)));
        // With -bbox pdftotext lists each word with its box, in points from the page's top left
        // corner with y growing downwards. The check after it finds the caption's first word
        // whole.
        QVERIFY2(test::run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("documento.pdf"),
                            QStringLiteral("-")},
                           work->path(), output),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral(">Esercizio:</word>")), qPrintable(output));
        // The page's top left is the figure's (the caption hangs below it), in bp.
        const figure::Frame& frame = figure.frame();
        const figure::VectorPage page = figure::vectorPage(frame, options);
        const double left = frame.figureX(frame.area.left());
        const double top = frame.figureY(frame.area.top());
        // From the figure's units to the page's: measured from the area's left and top edges, then
        // scaled. The figure's y grows upwards and the page's downwards, hence top minus y; a
        // point on the top edge gets 0.
        const auto onPage = [&](const QPointF& p) {
            return QPointF((p.x() - left) * page.xScale * frame.unitX,
                           (top - p.y()) * page.yScale * frame.unitY);
        };
        const double degree = std::numbers::pi / 180.0;
        const test::Segments start;
        // A length and an angle in degrees give each step: 86 at 30 degrees would be (74.48, 43).
        // B starts from A, but its angle is measured from the horizontal and not from OA, so the
        // two angles are not added.
        const QPointF a(start.VALa * std::cos(start.VALb * degree),
                        start.VALa * std::sin(start.VALb * degree));
        const QPointF b = a + QPointF(start.VALc * std::cos(start.VALd * degree),
                                      start.VALc * std::sin(start.VALd * degree));
        const std::map<QString, QPointF> wanted = {{QStringLiteral("O"), onPage(QPointF(0.0, 0.0))},
                                                   {QStringLiteral("A"), onPage(a)},
                                                   {QStringLiteral("B"), onPage(b)}};
        // Matches only words that are exactly one of the three letters. The caption has no such
        // word, so nothing in it can take a label's place.
        const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
            "([OAB])</word>"));
        std::map<QString, QPointF> found;
        for (auto match = word.globalMatch(output); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            found[m.captured(5)] =
                QPointF((m.captured(1).toDouble() + m.captured(3).toDouble()) / 2,
                        (m.captured(2).toDouble() + m.captured(4).toDouble()) / 2);
        }
        // Must come before the lookups below: found[...] on a missing letter would quietly insert
        // the point (0, 0) and compare that.
        for (const auto& [letter, at] : wanted) {
            QVERIFY2(found.count(letter) == 1, qPrintable(letter));
        }
        // From O, which the page's edge may shift: a node at O reaches past the figure's margin.
        const QPointF o = found[QStringLiteral("O")];
        const QPointF wantedO = wanted.at(QStringLiteral("O"));
        QVERIFY2(std::abs(o.x() - wantedO.x()) < 5.0 && std::abs(o.y() - wantedO.y()) < 5.0,
                 qPrintable(QStringLiteral("O at %1, %2").arg(o.x()).arg(o.y())));
        // Distances from O cancel any shift of the page as a whole: with everything 3 points to
        // the right, O is within its 5 and A is still exact against O. So these can be held to 1
        // point, and a wrong scale or direction shows.
        for (const auto& [letter, at] : wanted) {
            const QPointF off = (found[letter] - o) - (at - wantedO);
            QVERIFY2(std::abs(off.x()) < 1.0 && std::abs(off.y()) < 1.0,
                     qPrintable(QStringLiteral("%1 at %2, %3 from O; wanted %4, %5")
                                    .arg(letter)
                                    .arg((found[letter] - o).x())
                                    .arg((found[letter] - o).y())
                                    .arg((at - wantedO).x())
                                    .arg((at - wantedO).y())));
        }
    }

    // A typed caption with characters WinAnsi has not (Greek letters, mathematical signs) or has
    // past Latin-1 (quotes, dashes, the euro): each viewer's engine inks the PDF's caption where
    // the PNG's is inked and nowhere else (within a pixel), and no character comes out as "?".
    void captionBeyondWinAnsi_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QString>("caption");
        const QString greek =
            QStringLiteral("\u03b8 \u2264 \u221a2 \u00b7 \u03b1\n\u0394\u03b8 \u2260 \u03c0/6");
        const QString winAnsi =
            QStringLiteral("l\u2019ago \u2013 5 \u20ac \u201cx\u201d\nOA 86, angolo 30\u00b0");
        // Both captions with each of the three engines, six rows in all.
        for (const char* renderer : {"mutool", "pdftoppm", "gs"}) {
            QTest::newRow(qPrintable(QStringLiteral("Greek and signs, %1").arg(renderer)))
                << QString::fromLatin1(renderer) << greek;
            QTest::newRow(qPrintable(QStringLiteral("WinAnsi past Latin-1, %1").arg(renderer)))
                << QString::fromLatin1(renderer) << winAnsi;
        }
    }

    void captionBeyondWinAnsi() {
        QFETCH(QString, renderer);
        QFETCH(QString, caption);
        test::drawSets(form4(), 3);
        figure::ExportOptions options;
        options.widthCm = 12.0;
        options.caption = true;
        options.captionTyped = true;
        options.captionText = caption;
        const figure::FigureExport figure(form4().plot(), options);
        std::unique_ptr<QTemporaryDir> work(workFolder());
        const QString path = write(figure, figure::FigureFormat::Pdf, *work);
        QVERIFY(!path.isEmpty());
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, work->path(),
                           output),
                 qPrintable(output));
        // Neither caption has a question mark of its own, so any found here stands in for a
        // character that was lost.
        QVERIFY2(!output.contains(QLatin1Char('?')), qPrintable(output));
        // Three pixels a point: the caption's letters some 24 pixels high.
        const QSizeF pixels = figure.pointSize() * 3.0;
        const QSize size(qRound(pixels.width()), qRound(pixels.height()));
        // The page is passed because programsDrawing() would otherwise lay the figure out at 96
        // pixels an inch, in the corner of this larger image. At three pixels a point, 12 cm are
        // 340.16 points and 1020 pixels.
        const QImage drawn = programsDrawing(figure, size, pixels);
        const QImage render = test::renderPdf(renderer, path, size, output);
        QVERIFY2(!render.isNull(), qPrintable(output));
        const QImage rendered = onWhite(render);
        // The comparison below reads both images at the same coordinates, so they must agree in
        // size.
        QCOMPARE(rendered.size(), drawn.size());
        if (!folder_.autoRemove()) {
            drawn.save(work->filePath(QStringLiteral("expected.png")));
        }
        // The caption lies below the figure's own page, and only rows from here on are compared.
        // The extra row skips the one where the two may meet: a height of 200.4 points is 601.2
        // pixels, so the caption starts at row 602.
        const int figureHeight =
            qRound(figure::vectorPage(figure.frame(), options).size.height() * 3.0) + 1;
        // Dark in one, and nothing at all near it in the other.
        const auto unmatched = [&](const QImage& from, const QImage& in, int& dark) {
            int count = 0;
            dark = 0;
            for (int y = figureHeight; y < from.height(); ++y) {
                for (int x = 0; x < from.width(); ++x) {
                    if (qGray(from.pixel(x, y)) >= 128) {
                        continue;
                    }
                    ++dark;
                    bool near = false;
                    // The 3 by 3 pixels around the place, cut off at the image's edges and at the
                    // caption's first row, so that ink of the figure above cannot pass for a
                    // letter's.
                    for (int j = std::max(figureHeight, y - 1);
                         j <= std::min(in.height() - 1, y + 1) && !near; ++j) {
                        for (int i = std::max(0, x - 1); i <= std::min(in.width() - 1, x + 1);
                             ++i) {
                            near = near || qGray(in.pixel(i, j)) < 255 - test::kFaint;
                        }
                    }
                    count += near ? 0 : 1;
                }
            }
            return count;
        };
        int pngDark = 0;
        int pdfDark = 0;
        // Both directions are needed: the first finds letters the PDF lacks, the second marks it
        // has in excess, such as a wrong glyph or a box.
        const int missing = unmatched(drawn, rendered, pngDark);
        const int extra = unmatched(rendered, drawn, pdfDark);
        const QString counts = QStringLiteral("%1 of %2 PNG pixels missing, %3 of %4 extra")
                                   .arg(missing)
                                   .arg(pngDark)
                                   .arg(extra)
                                   .arg(pdfDark);
        // The floor of 200 keeps an empty caption from passing with nothing to compare. Beyond
        // that one dark pixel in 50 may go unmatched: 100 of 5000. A PDF without ink has no extra
        // pixels but misses all of the PNG's, and fails on that side.
        QVERIFY2(pngDark > 200 && missing <= pngDark / 50 && extra <= pdfDark / 50,
                 qPrintable(counts));
    }

    // Such a caption in the SVG, as UTF-8 text, and in the TikZ, as mathematics pdflatex sets
    // (and what pdflatex cannot set, marked): it compiles, and the letters and signs are on its
    // page (as pdftotext reads them back).
    void captionBeyondWinAnsiInSvgAndTikz() {
        test::drawSets(form4(), 3);
        figure::ExportOptions options;
        options.caption = true;
        options.captionTyped = true;
        const QString line = QStringLiteral(
            "\u03b8 \u2264 \u221a2, \u03b1 \u2260 \u03c0, \u0394 = 5, \u2113 \u20ac \U0001F600");
        options.captionText = line;
        const figure::FigureExport figure(form4().plot(), options);
        // The whole line must stand in one text element, as plain UTF-8 without character
        // entities. The last character takes two units in a QString but a single sequence of four
        // bytes here.
        QVERIFY(figure.svg().contains(">" + line.toUtf8() + "</text>"));
        std::unique_ptr<QTemporaryDir> work(workFolder());
        const QString tex = write(figure, figure::FigureFormat::Tikz, *work);
        QVERIFY(!tex.isEmpty());
        QVERIFY(writeText(work->filePath(QStringLiteral("documento.tex")), standaloneDocument()));
        QString output;
        QVERIFY2(test::run(QStringLiteral("pdflatex"),
                           {QStringLiteral("-interaction=nonstopmode"),
                            QStringLiteral("-halt-on-error"), QStringLiteral("documento.tex")},
                           work->path(), output),
                 qPrintable(output.right(3000)));
        QVERIFY2(test::run(QStringLiteral("pdftotext"),
                           {QStringLiteral("documento.pdf"), QStringLiteral("-")}, work->path(),
                           output),
                 qPrintable(output));
        // Going through the string by QChar works because each of these four fits in one UTF-16
        // unit. The last character of the caption does not, and is looked for by its written code
        // below.
        for (const QChar c : QStringLiteral("\u03b8\u2264\u03b1\u03c0")) {
            QVERIFY2(output.contains(c), qPrintable(output));
        }
        // What pdflatex has no glyph for, its code in a box (other engines set the character).
        QVERIFY2(output.contains(QStringLiteral("U+2113")) &&
                     output.contains(QStringLiteral("U+1F600")),
                 qPrintable(output));
    }

    // 300 distinct sets with chords compile with pdflatex's default memory.
    void manySetsCompileWithPdflatex() {
        test::drawSets(form4(), 300);
        // Makes sure that the sets really are in the figure; with fewer, the compilation would
        // prove nothing about memory.
        QVERIFY(form4().plot().figure().curveSets() >= 300);
        const figure::FigureExport figure(form4().plot());
        std::unique_ptr<QTemporaryDir> work(workFolder());
        QVERIFY(!write(figure, figure::FigureFormat::Tikz, *work).isEmpty());
        QVERIFY(writeText(work->filePath(QStringLiteral("documento.tex")), standaloneDocument()));
        QString output;
        // Compiling is the whole test, and no image is compared. Running out of memory is an error
        // in TeX, so the run would fail.
        QVERIFY2(test::run(QStringLiteral("pdflatex"),
                           {QStringLiteral("-interaction=nonstopmode"),
                            QStringLiteral("-halt-on-error"), QStringLiteral("documento.tex")},
                           work->path(), output),
                 qPrintable(output.right(3000)));
    }
};

// Supplies main() with the application object that the windows need. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(FigureRenderTest)
#include "figure_render_test.moc"
