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

// Shows the entry window as "OK - continua" does, with the factor already calibrated.
windows::Form3& openEntry(app::Flow& flow) {
    flow.values().Incr = 0.71;
    windows::Form3& entry = flow.form3();
    flow.show(entry);
    return entry;
}

// The entry window's "AVANTI" with the start values: the plot opens with its first curve set.
windows::Form4& openPlot(app::Flow& flow) {
    click(openEntry(flow).Command2);
    return flow.form4();
}

// Pixels that differ between two drawings, and whether every difference is in the given
// colours.
struct Changes {
    int count = 0;
    bool onlyIn = true;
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

struct Locales {
    QLocale italian{QLocale::Italian, QLocale::Italy};
    QLocale english{QLocale::English, QLocale::UnitedStates};
};

// The table of inputs: the text, and the value when the regional format reads it as a number.
void addInputColumns() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
}

void addInputRows(const char* window) {
    const Locales locales;
    for (const QLocale& locale : {locales.italian, locales.english}) {
        const bool italian = locale.language() == QLocale::Italian;
        const QString own = italian ? QStringLiteral("1,5") : QStringLiteral("1.5");
        const QString other = italian ? QStringLiteral("1.5") : QStringLiteral("1,5");
        struct Row {
            const char* name;
            QString text;
            std::optional<double> value;
        };
        const Row rows[] = {
            {"empty", QString(), std::nullopt},
            {"blanks", QStringLiteral("   "), std::nullopt},
            {"letters", QStringLiteral("abc"), std::nullopt},
            {"nan", QStringLiteral("nan"), std::nullopt},
            {"inf", QStringLiteral("inf"), std::nullopt},
            {"-inf", QStringLiteral("-inf"), std::nullopt},
            {"1e400, beyond the double range", QStringLiteral("1e400"), std::nullopt},
            {"1e308", QStringLiteral("1e308"), 1e308},
            {"-1e308", QStringLiteral("-1e308"), -1e308},
            {"0x10", QStringLiteral("0x10"), std::nullopt},
            {"5000 digits", QString(5000, QLatin1Char('7')), std::nullopt},
            {"5000 letters", QString(5000, QLatin1Char('x')), std::nullopt},
            {"Arabic-Indic digit", QStringLiteral("\u0663"), std::nullopt},
            {"Arabic-Indic digits 12", QStringLiteral("\u0661\u0662"), std::nullopt},
            {"the other format's decimal separator", other, std::nullopt},
            {"its own decimal separator", own, 1.5},
            {"blanks around a number", QStringLiteral(" 5 "), 5.0},
        };
        for (int box = 0; box < 4; ++box) {
            for (const Row& row : rows) {
                QTest::addRow("%s %s Text%d: %s", qPrintable(locale.name()), window, box + 1,
                              row.name)
                    << locale << box << row.text << row.value.has_value()
                    << row.value.value_or(0.0);
            }
        }
    }
}

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void segmentEntry_data() {
        addInputColumns();
        addInputRows("Form3");
    }
    // Back from the plot, a bad box is reported, emptied and painted red; the boxes before it
    // take their values again, the boxes after it are not read and keep theirs, and the plot
    // neither comes back nor changes.
    void segmentEntry() {
        QFETCH(QLocale, locale);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QLocale::setDefault(locale);
        app::Flow flow;
        RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        click(plot.Command1);
        windows::Form3& entry = flow.form3();
        QCOMPARE(flow.lastActive(), &entry);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        const QImage drawn = plot.canvas().image().copy();
        const auto boxes = entryBoxes(entry);
        const auto values = entryValues(flow);

        boxes[box]->setText(text);
        click(entry.Command2);

        for (int other = 0; other < 4; ++other) {
            if (other != box) {
                QCOMPARE(boxes[other]->text(), kStartTexts[other]);
                QCOMPARE(boxes[other]->backColor(), kWhite);
                QVERIFY(values[other]->has_value());
                QCOMPARE(**values[other], kStartValues[other]);
            }
        }
        if (accepted) {
            QCOMPARE(messages.texts, QStringList());
            QCOMPARE(boxes[box]->text(), text);
            QCOMPARE(boxes[box]->backColor(), kWhite);
            QVERIFY(values[box]->has_value());
            QCOMPARE(**values[box], value);
            QCOMPARE(flow.lastActive(), &plot);
            QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
            QVERIFY(changesBetween(drawn, plot.canvas().image(), {2, curves::kForeground}).onlyIn);
            return;
        }
        QCOMPARE(messages.texts, QStringList{kEntryMessages[box]});
        QCOMPARE(boxes[box]->text(), QString());
        QCOMPARE(boxes[box]->backColor(), kRed);
        QVERIFY(!values[box]->has_value());
        QCOMPARE(flow.lastActive(), &entry);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        QCOMPARE(plot.canvas().image(), drawn);

        // Corrected, the next press goes on to the plot; the box stays red until the entry
        // window is activated again.
        boxes[box]->setText(kStartTexts[box]);
        click(entry.Command2);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(flow.lastActive(), &plot);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
        QCOMPARE(boxes[box]->backColor(), kRed);
    }

    void plotInputs_data() {
        addInputColumns();
        addInputRows("Form4");
    }
    // A bad plot input is reported once in a run and set to "0"; the run then draws with 0, so
    // the new set covers the first one exactly and only its colour changes on the canvas.
    void plotInputs() {
        QFETCH(QLocale, locale);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QLocale::setDefault(locale);
        app::Flow flow;
        RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        const QImage before = plot.canvas().image().copy();
        const auto boxes = plotBoxes(plot);
        const auto values = plotValues(plot);

        boxes[box]->setText(text);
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
            QCOMPARE(boxes[box]->text(), text);
            QCOMPARE(*values[box], value);
            // Drawn over the first set, in its own colour and the foreground only.
            const Changes changes = changesBetween(before, after, {2, curves::kForeground});
            QVERIFY(changes.onlyIn);
        } else {
            QCOMPARE(messages.texts, QStringList{kPlotMessages[box]});
            QCOMPARE(boxes[box]->text(), QStringLiteral("0"));
            QCOMPARE(*values[box], 0.0);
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
        boxes[box]->setText(QStringLiteral("0"));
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
        app::Flow flow;
        RecordedMessages messages;
        windows::Form3& entry = openEntry(flow);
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
        QVERIFY(changesBetween(before, plot.canvas().image(), {2, 3, curves::kForeground}).onlyIn);
        before = plot.canvas().image().copy();
        click(plot.Command5);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{3});
        QVERIFY(changesBetween(before, plot.canvas().image(), {3, curves::kForeground}).onlyIn);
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
};

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
