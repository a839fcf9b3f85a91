// Bad texts in every input box of the segment entry and of the plot window, under the Italian and
// the English number format: each is reported with its box's message and repaired the way its
// window repairs it, while the other boxes and the curve sets already drawn stay as they were and
// the program goes on working. Very large values draw without a crash.

#include "app/flow.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QTest>

#include <array>
#include <limits>
#include <optional>

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);

const std::array<QString, 4> kStartTexts = {QStringLiteral("86"), QStringLiteral("55"),
                                            QStringLiteral("112"), QStringLiteral("-27")};
const std::array<double, 4> kStartValues = {86.0, 55.0, 112.0, -27.0};

const std::array<QString, 4> kEntryMessages = {
    QStringLiteral("VALa non \u00e8 un numero"), QStringLiteral("VALb non \u00e8 un numero"),
    QStringLiteral("VALc non \u00e8 un numero"), QStringLiteral("VALd non \u00e8 un numero")};
const std::array<QString, 4> kPlotMessages = {QStringLiteral("Incremento OA non \u00e8 un numero"),
                                              QStringLiteral("Incremento AB non \u00e8 un numero"),
                                              QStringLiteral("L'Asse X non \u00e8 un numero"),
                                              QStringLiteral("L'Asse Y non \u00e8 un numero")};

using test::RecordedMessages;

std::array<engine::TextBox*, 4> entryBoxes(windows::Form3& form) {
    return {form.Text1, form.Text2, form.Text3, form.Text4};
}
std::array<curves::SegmentValue*, 4> entryValues(app::Flow& flow) {
    windows::SharedValues& shared = flow.values();
    return {&shared.VALa, &shared.VALb, &shared.VALc, &shared.VALd};
}
std::array<engine::TextBox*, 4> plotBoxes(windows::Form4& form) {
    return {form.Text1, form.Text2, form.Text3, form.Text4};
}
std::array<double*, 4> plotValues(windows::Form4& form) {
    return {&form.m.V1e, &form.m.V2e, &form.m.PX, &form.m.PY};
}

void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Pixels that differ between two drawings, and whether every difference is in the given
// colours.
struct Changes {
    int count = 0;
    bool onlyIn = true; // true too when nothing changed: check the count as well
};
Changes changesBetween(const QImage& before, const QImage& after,
                       std::initializer_list<curves::PaletteIndex> colours) {
    Changes changes;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QRgb now = after.pixel(x, y);
            if (now == before.pixel(x, y)) {
                continue;
            }
            ++changes.count;
            bool listed = false;
            for (const curves::PaletteIndex colour : colours) {
                listed = listed || now == engine::paletteColour(colour);
            }
            changes.onlyIn = changes.onlyIn && listed;
        }
    }
    return changes;
}

const QLocale kItalian(QLocale::Italian, QLocale::Italy);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

} // namespace

// Which texts are numbers is the number parser's, pinned in numbers_test; here each window's
// boxes, one row per box at least, under both regional formats.
class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Each row: the four texts typed, the numbers they stand for and the first box that fails
    // (-1 for none).
    void segmentEntry_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("numbers");
        QTest::addColumn<int>("firstBad");
        const QList<double> numbers = {90.0, 40.0, 100.0, -10.0};
        QTest::newRow("it: all numbers, the own decimal comma")
            << kItalian << QStringList{"90", "40", "1,5", "-10"} << QList<double>{90, 40, 1.5, -10}
            << -1;
        QTest::newRow("en: all numbers, the own decimal point")
            << kEnglish << QStringList{"90", "40", "1.5", "-10"} << QList<double>{90, 40, 1.5, -10}
            << -1;
        // Numbers of the largest magnitudes are taken as they are, not bounded.
        QTest::newRow("en: angles of 1e308 and -1e308")
            << kEnglish << QStringList{"90", "1e308", "100", "-1e308"}
            << QList<double>{90, 1e308, 100, -1e308} << -1;
        QTest::newRow("it: letter in Text1")
            << kItalian << QStringList{"x", "40", "100", "-10"} << numbers << 0;
        QTest::newRow("en: empty Text2, letter in Text4: the first is reported")
            << kEnglish << QStringList{"90", "", "100", "y"} << numbers << 1;
        QTest::newRow("it: the English decimal point in Text3")
            << kItalian << QStringList{"90", "40", "1.5", "-10"} << numbers << 2;
        QTest::newRow("en: the Italian decimal comma in Text3")
            << kEnglish << QStringList{"90", "40", "1,5", "-10"} << numbers << 2;
        QTest::newRow("en: nan in Text4")
            << kEnglish << QStringList{"90", "40", "100", "nan"} << numbers << 3;
        QTest::newRow("it: overflowing Text4")
            << kItalian << QStringList{"90", "40", "100", "1e400"} << numbers << 3;
        QTest::newRow("en: every box bad")
            << kEnglish << QStringList{"", "a", "b", "c"} << numbers << 0;
        // Taken whole, the digits are beyond the double range; a box that cut them short would
        // hand on a number.
        QTest::newRow("it: 5000 digits in Text2")
            << kItalian << QStringList{"90", QString(5000, QLatin1Char('7')), "100", "-10"}
            << numbers << 1;
    }
    // Back from the plot, "AVANTI" reads the boxes in order up to the first bad one, which is
    // reported, emptied and painted red; the boxes after it are not read and keep their values,
    // the focus stays on the button, and the plot neither comes back nor changes. With all four
    // numbers the plot comes back with one more set.
    void segmentEntry() {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, numbers);
        QFETCH(int, firstBad);
        QLocale::setDefault(locale);
        test::TestFlow flow;
        RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        click(plot.Command1);
        windows::Form3& entry = flow.form3();
        QCOMPARE(flow.lastActive(), &entry);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        const QImage drawn = plot.canvas().image().copy();
        const auto boxes = entryBoxes(entry);
        const auto values = entryValues(flow);

        for (int i = 0; i < 4; ++i) {
            test::typeInto(boxes[i], texts[i]);
            // Each box takes the whole text typed: only the press judges it.
            QCOMPARE(boxes[i]->text(), texts[i]);
        }
        click(entry.Command2);

        for (int i = 0; i < 4; ++i) {
            const QString where = QStringLiteral("Text%1").arg(i + 1);
            if (i == firstBad) {
                QCOMPARE(boxes[i]->text(), QString());
                QCOMPARE(boxes[i]->backColor(), kRed);
                QVERIFY2(!values[i]->has_value(), qPrintable(where));
                continue;
            }
            const bool read = firstBad < 0 || i < firstBad;
            const double wanted = read ? numbers[i] : kStartValues[i];
            QCOMPARE(boxes[i]->text(), texts[i]);
            QCOMPARE(boxes[i]->backColor(), kWhite);
            QVERIFY2(*values[i] == wanted,
                     qPrintable(QStringLiteral("%1 holds %2, wanted %3")
                                    .arg(where, values[i]->has_value()
                                                    ? QString::number(**values[i], 'g', 17)
                                                    : QStringLiteral("nothing"))
                                    .arg(wanted, 0, 'g', 17)));
        }
        if (firstBad < 0) {
            QCOMPARE(messages.texts, QStringList());
            QCOMPARE(flow.lastActive(), &plot);
            QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
            const Changes changes =
                changesBetween(drawn, plot.canvas().image(), {2, curves::kForeground});
            QVERIFY2(changes.count > 100 && changes.onlyIn,
                     qPrintable(QStringLiteral("%1 pixels changed").arg(changes.count)));
            return;
        }
        QCOMPARE(messages.texts, QStringList{kEntryMessages[firstBad]});
        QCOMPARE(QApplication::focusWidget(), entry.Command2);
        QCOMPARE(flow.lastActive(), &entry);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        QCOMPARE(plot.canvas().image(), drawn);

        // Corrected, the next press goes on to the plot; the box stays red until the entry
        // window is activated again.
        for (int i = 0; i < 4; ++i) {
            test::typeInto(boxes[i], kStartTexts[i]);
        }
        click(entry.Command2);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(flow.lastActive(), &plot);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
        QCOMPARE(boxes[firstBad]->backColor(), kRed);
    }

    void plotInputs_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("it: letter in Text1")
            << kItalian << 0 << QStringLiteral("x") << false << 0.0;
        QTest::newRow("en: the Italian decimal comma in Text1")
            << kEnglish << 0 << QStringLiteral("1,5") << false << 0.0;
        QTest::newRow("en: letters in Text2")
            << kEnglish << 1 << QStringLiteral("AB") << false << 0.0;
        QTest::newRow("it: the own decimal comma in Text2")
            << kItalian << 1 << QStringLiteral("1,5") << true << 1.5;
        QTest::newRow("it: empty Text3") << kItalian << 2 << QString() << false << 0.0;
        QTest::newRow("en: the own decimal point in Text3")
            << kEnglish << 2 << QStringLiteral("1.5") << true << 1.5;
        QTest::newRow("it: the largest magnitude in Text2, taken as it is")
            << kItalian << 1 << QStringLiteral("1e308") << true << 1e308;
        QTest::newRow("en: the largest negative magnitude in Text4, taken as it is")
            << kEnglish << 3 << QStringLiteral("-1e308") << true << -1e308;
        QTest::newRow("en: accented letter in Text4")
            << kEnglish << 3 << QStringLiteral("\u00e8") << false << 0.0;
        QTest::newRow("en: 5000 digits in Text4, taken whole")
            << kEnglish << 3 << QString(5000, QLatin1Char('7')) << false << 0.0;
    }
    // A bad plot input is reported once in a run and set to "0"; the run then draws with 0, so
    // the new set covers the first one exactly and only its colour changes on the canvas.
    void plotInputs() {
        QFETCH(QLocale, locale);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QLocale::setDefault(locale);
        test::TestFlow flow;
        RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        const QImage before = plot.canvas().image().copy();
        const auto boxes = plotBoxes(plot);
        const auto values = plotValues(plot);

        test::typeInto(boxes[box], typed);
        // The box takes whatever is typed, a letter outside ASCII too: only the press judges it.
        QCOMPARE(boxes[box]->text(), typed);
        click(plot.Command5);

        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
        for (int other = 0; other < 4; ++other) {
            if (other != box) {
                QCOMPARE(boxes[other]->text(), QStringLiteral("0"));
            }
        }
        const QImage after = plot.canvas().image();
        if (accepted) {
            QCOMPARE(messages.texts, QStringList());
            QCOMPARE(boxes[box]->text(), typed);
            QVERIFY2(*values[box] == value, qPrintable(QString::number(*values[box], 'g', 17)));
            // Drawn over the first set, in its own colour and the foreground only.
            const Changes changes = changesBetween(before, after, {2, curves::kForeground});
            QVERIFY2(changes.count > 100 && changes.onlyIn,
                     qPrintable(QStringLiteral("%1 pixels changed").arg(changes.count)));
        } else {
            QCOMPARE(messages.texts, QStringList{kPlotMessages[box]});
            QCOMPARE(boxes[box]->text(), QStringLiteral("0"));
            QVERIFY(*values[box] == 0.0);
            // The same places as the first set: the first-level dots turn from colour 1 to 2,
            // nothing else moves.
            int recoloured = 0;
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    const QRgb was = before.pixel(x, y);
                    const QRgb now = after.pixel(x, y);
                    if (was != now) {
                        QVERIFY2(was == engine::paletteColour(1) && now == engine::paletteColour(2),
                                 qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
                        ++recoloured;
                    }
                }
            }
            QVERIFY(recoloured > 100);
        }

        // Still working: with the box back at 0, the next press draws once more and says nothing.
        test::typeInto(boxes[box], QStringLiteral("0"));
        const int said = static_cast<int>(messages.texts.size());
        click(plot.Command5);
        QCOMPARE(messages.texts.size(), said);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
    }

    void largeValues_data() {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QStringList>("inputs");
        const QStringList start = {QStringLiteral("86"), QStringLiteral("55"),
                                   QStringLiteral("112"), QStringLiteral("-27")};
        const QStringList none = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0")};
        const QString huge = QStringLiteral("1e308");
        const QString hugeNegative = QStringLiteral("-1e308");
        const QString largest = QStringLiteral("1.79769313486231e308");
        QTest::newRow("t1 = 1000, past the 16-bit range of V1e * theta")
            << start << QStringList{QStringLiteral("1000"), "0", "0", "0"};
        QTest::newRow("t1 = -1000 and t2 = 1000")
            << start << QStringList{QStringLiteral("-1000"), QStringLiteral("1000"), "0", "0"};
        QTest::newRow("t1 = 1e308") << start << QStringList{huge, "0", "0", "0"};
        QTest::newRow("t2 = -1e308") << start << QStringList{"0", hugeNegative, "0", "0"};
        QTest::newRow("OA = 1e308") << QStringList{huge, "55", "112", "-27"} << none;
        QTest::newRow("AB = -1e308") << QStringList{"86", "55", hugeNegative, "-27"} << none;
        QTest::newRow("angles 1e308") << QStringList{"86", huge, "112", hugeNegative} << none;
        QTest::newRow("start point at the largest doubles")
            << start << QStringList{"0", "0", largest, QStringLiteral("-") + largest};
        QTest::newRow("everything huge") << QStringList{huge, huge, hugeNegative, huge}
                                         << QStringList{huge, hugeNegative, huge, hugeNegative};
        QTest::newRow("segments huge, t1 = 1000")
            << QStringList{largest, "1", largest, "-1"}
            << QStringList{QStringLiteral("1000"), "0", "0", "0"};
    }
    // Each press adds exactly one set in its colours, whatever the values; the program answers
    // normally afterwards.
    void largeValues() {
        QFETCH(QStringList, segments);
        QFETCH(QStringList, inputs);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        test::TestFlow flow;
        RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        const auto boxes = entryBoxes(entry);
        for (int i = 0; i < 4; ++i) {
            boxes[i]->setText(segments[i]);
        }
        click(entry.Command2);
        windows::Form4& plot = flow.form4();
        QVERIFY(plot.isVisible());
        const auto inputBoxes = plotBoxes(plot);
        for (int i = 0; i < 4; ++i) {
            inputBoxes[i]->setText(inputs[i]);
        }

        QImage before = plot.canvas().image().copy();
        click(plot.Command4);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
        const Changes chords =
            changesBetween(before, plot.canvas().image(), {2, 3, curves::kForeground});
        QVERIFY(chords.count > 0 && chords.onlyIn);
        before = plot.canvas().image().copy();
        click(plot.Command5);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
        const Changes set = changesBetween(before, plot.canvas().image(), {3, curves::kForeground});
        QVERIFY(set.count > 0 && set.onlyIn);
        // The second-level point lies between two first-level points inside the field, so it
        // never leaves the field: no message for any of these values.
        QCOMPARE(messages.texts, QStringList());
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(inputBoxes[i]->text(), inputs[i]);
        }

        // Back to the start values: the plot draws its ordinary set again.
        click(plot.Command1);
        for (int i = 0; i < 4; ++i) {
            boxes[i]->setText(kStartTexts[i]);
            inputBoxes[i]->setText(QStringLiteral("0"));
        }
        click(entry.Command2);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{4});
        QCOMPARE(plot.m.OA, 86.0);
        QCOMPARE(plot.m.V1e, 0.0);
        QCOMPARE(messages.texts, QStringList());
    }

    // The plot inputs are read at every step of a set; what a read gives must follow the box's
    // text as it is at that step, when a message box resets a bad box during the set and when
    // another box's text changes while a box is open. Each row: the texts typed, which box the
    // first message changes to which text (-1: none), then the messages, the texts and the
    // values the set ends with; the canvas must equal a set drawn with those texts from the
    // start.
    void inputsChangedDuringASet_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("changedBox");
        QTest::addColumn<QString>("changedTo");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("a bad t1 reset to 0 at the first step, read as 0 at every later one")
            << QStringList{"x", "0,25", "0", "0"} << -1 << QString()
            << QStringList{kPlotMessages[0]} << QStringList{"0", "0,25", "0", "0"}
            << QList<double>{0.0, 0.25, 0.0, 0.0};
        QTest::newRow("t2 changed while the box for t1 is open: read as changed")
            << QStringList{"x", "0", "0", "0"} << 1 << QStringLiteral("0,25")
            << QStringList{kPlotMessages[0]} << QStringList{"0", "0,25", "0", "0"}
            << QList<double>{0.0, 0.25, 0.0, 0.0};
        QTest::newRow("a bad t2 mended while the box for t1 is open: no second message")
            << QStringList{"x", "y", "0", "0"} << 1 << QStringLiteral("0,5")
            << QStringList{kPlotMessages[0]} << QStringList{"0", "0,5", "0", "0"}
            << QList<double>{0.0, 0.5, 0.0, 0.0};
        QTest::newRow("both bad: two messages, each box reset once")
            << QStringList{"x", "y", "0", "0"} << -1 << QString()
            << QStringList{kPlotMessages[0], kPlotMessages[1]} << QStringList{"0", "0", "0", "0"}
            << QList<double>{0.0, 0.0, 0.0, 0.0};
        QTest::newRow("X changed to the same number's other text: 20 for 2e1")
            << QStringList{"0", "0", "2e1", "z"} << 2 << QStringLiteral("20")
            << QStringList{kPlotMessages[3]} << QStringList{"0", "0", "20", "0"}
            << QList<double>{0.0, 0.0, 20.0, 0.0};
        QTest::newRow("t1 made bad while the box for Y is open: read after it, reported too")
            << QStringList{"0", "0", "0", "z"} << 0 << QStringLiteral("q")
            << QStringList{kPlotMessages[3], kPlotMessages[0]} << QStringList{"0", "0", "0", "0"}
            << QList<double>{0.0, 0.0, 0.0, 0.0};
    }
    void inputsChangedDuringASet() {
        QFETCH(QStringList, typed);
        QFETCH(int, changedBox);
        QFETCH(QString, changedTo);
        QFETCH(QStringList, said);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, values);
        QLocale::setDefault(kItalian);

        // The set as it should come out: the final texts typed before the press.
        QImage expected;
        {
            test::TestFlow flow;
            RecordedMessages messages;
            windows::Form4& plot = test::openPlot(flow);
            const auto boxes = plotBoxes(plot);
            for (int i = 0; i < 4; ++i) {
                test::typeInto(boxes[i], texts[i]);
            }
            click(plot.Command5);
            QCOMPARE(messages.texts, QStringList());
            expected = plot.canvas().image().copy();
        }

        test::TestFlow flow;
        windows::Form4& plot = test::openPlot(flow);
        const auto boxes = plotBoxes(plot);
        const auto read = plotValues(plot);
        for (int i = 0; i < 4; ++i) {
            test::typeInto(boxes[i], typed[i]);
        }
        QStringList messages;
        engine::setMessageSink([&](const QString& text) {
            messages << text;
            if (messages.size() == 1 && changedBox >= 0) {
                boxes[changedBox]->setText(changedTo);
            }
        });
        click(plot.Command5);
        engine::setMessageSink({});
        QCOMPARE(messages, said);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(boxes[i]->text(), texts[i]);
            QVERIFY2(*read[i] == values[i], qPrintable(QString::number(*read[i], 'g', 17)));
        }
        QCOMPARE(plot.canvas().image(), expected);
    }
};

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
