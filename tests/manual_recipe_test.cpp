// The manual's LaTeX worksheet, taken from the manual's own text: the figure exported with the
// choices the manual names, the labels added as it says, the worksheet compiled by pdflatex.

#include "figure/export.h"
#include "figure_renders.h"
#include "fixture.h"
#include "open_windows.h"
#include "windows/form4.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString manualText() {
    QFile file(QStringLiteral(MORVENTA_MANUAL));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The code block that follows the marker <!-- ricetta-latex: NAME --> in the manual.
QString recipeBlock(const QString& manual, const QString& name) {
    const QRegularExpression block(
        QStringLiteral("<!-- ricetta-latex: %1 -->\\s*```latex\\n(.*?)```")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::DotMatchesEverythingOption);
    return block.match(manual).captured(1);
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class ManualRecipeTest : public QObject {
    Q_OBJECT

private slots:
    void latexWorksheetCompiles() {
        const QString manual = manualText();
        QVERIFY2(!manual.isEmpty(), MORVENTA_MANUAL);
        QString worksheet = recipeBlock(manual, QStringLiteral("scheda.tex"));
        const QString labels = recipeBlock(manual, QStringLiteral("etichette"));
        QVERIFY2(worksheet.contains(QStringLiteral("\\input{figura.tex}")), qPrintable(worksheet));
        QVERIFY2(labels.contains(QStringLiteral("\\node")), qPrintable(labels));
        // The width the manual has the figure exported at, as the export dialog takes it.
        const QRegularExpressionMatch width =
            QRegularExpression(QStringLiteral("«larghezza in cm» (\\d+(?:,\\d+)?)")).match(manual);
        QVERIFY2(width.hasMatch(), "the manual names no width for the worksheet's figure");
        bool ok = false;
        const double widthCm = QLocale(QLocale::Italian).toDouble(width.captured(1), &ok);
        QVERIFY(ok);

        // The plot as the manual's lesson leaves it: a set drawn when it opened, one with chords.
        test::RecordedMessages messages;
        test::TestFlow flow;
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(flow)));
        QTest::mouseClick(flow.form4().Command4, Qt::LeftButton);
        figure::ExportOptions options; // "Solo il disegno", "Bianco"
        options.widthCm = widthCm;
        const figure::FigureExport figure(flow.form4().plot(), options);

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString picture = work.filePath(QStringLiteral("figura.tex"));
        QCOMPARE(figure::writeFigureFile(figure, picture, figure::FigureFormat::Tikz), QString());
        // The labels in place of the worksheet's \input line, as the manual says; the figure's
        // file as written.
        QVERIFY2(labels.contains(QStringLiteral("\\input{figura.tex}")), qPrintable(labels));
        worksheet.replace(QStringLiteral("\\input{figura.tex}\n"), labels);
        QVERIFY(writeText(work.filePath(QStringLiteral("scheda.tex")), worksheet.toUtf8()));

        QString output;
        QVERIFY2(test::run(QStringLiteral("pdflatex"),
                           {QStringLiteral("-interaction=nonstopmode"),
                            QStringLiteral("-halt-on-error"), QStringLiteral("scheda.tex")},
                           work.path(), output),
                 qPrintable(output.right(3000)));
        // The figure fits the text as the manual has it made.
        QVERIFY2(!output.contains(QStringLiteral("Overfull")), qPrintable(output.right(3000)));
        QVERIFY(QFileInfo(work.filePath(QStringLiteral("scheda.pdf"))).size() > 0);
        QVERIFY(messages.texts.isEmpty());
    }

    // Every option the manual names is one the program offers in its own usage.
    void manualsOptionsAreThePrograms() {
        const QString manual = manualText();
        QVERIFY2(!manual.isEmpty(), MORVENTA_MANUAL);
        QString usage;
        QVERIFY2(test::run(QStringLiteral(MORVENTA_PROGRAM), {QStringLiteral("--help")},
                           QDir::tempPath(), usage),
                 qPrintable(usage));
        QStringList named;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("`morventa (--?[a-z][a-z-]*)")).globalMatch(manual);
        while (it.hasNext()) {
            named << it.next().captured(1);
        }
        QVERIFY2(named.size() >= 2, qPrintable(named.join(QLatin1Char(' '))));
        for (const QString& option : std::as_const(named)) {
            QVERIFY2(QRegularExpression(
                         QStringLiteral("(^|[ ,])%1\\b").arg(QRegularExpression::escape(option)),
                         QRegularExpression::MultilineOption)
                         .match(usage)
                         .hasMatch(),
                     qPrintable(option + QStringLiteral(" is not in the usage:\n") + usage));
        }
    }
};

QTEST_MAIN(ManualRecipeTest)
#include "manual_recipe_test.moc"
