// The segment entry window on the offscreen platform: its first showing, the check of the four
// boxes, the way to the plot and back, its captions and keyboard order.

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
#include <QTest>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The background of a box that is not marked as bad; each box is expected to have it after the
// window's activation.
const QColor kWhite(255, 255, 255);
// The background that marks a rejected box. The same red is expected as the text colour of the
// heading Label1.
const QColor kRed(255, 0, 0);

// Index i here belongs to box i of boxes() and value i of values(), so kMessages[1] is the
// complaint about Text2 and VALb.
const QString kMessages[] = {
    QStringLiteral("VALa non \u00e8 un numero"),
    QStringLiteral("VALb non \u00e8 un numero"),
    QStringLiteral("VALc non \u00e8 un numero"),
    QStringLiteral("VALd non \u00e8 un numero"),
};

// The order matters: position i must match the same position in values(), kMessages and the lists
// of expected texts.
std::array<engine::TextBox*, 4> boxes(windows::Form3& entry) {
    return {entry.Text1, entry.Text2, entry.Text3, entry.Text4};
}

// Gives pointers into the flow's shared values, not copies, so a read through them sees what the
// last press left there.
std::array<curves::SegmentValue*, 4> values(app::Flow& flow) {
    windows::SharedValues& shared = flow.values();
    return {&shared.VALa, &shared.VALb, &shared.VALc, &shared.VALd};
}

// Searches the record of shown windows for a Form4. It tells whether the plot was shown at some
// point, not whether it is in front now; lastActive() answers that.
bool plotShown(const test::TestFlow& flow) {
    return std::any_of(flow.shown.begin(), flow.shown.end(), [](engine::Form* form) {
        return qobject_cast<windows::Form4*>(form) != nullptr;
    });
}

} // namespace

// Each test builds its own TestFlow and RecordedMessages before it opens the entry window, so the
// shared values, the colour index and the message list do not carry over from one test to the
// next. The tests then act as a user would, by typing and clicking, and compare the widgets with
// what the flow recorded.
class Form3Test : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the toolkit is prepared before a
    // window is built.
    void initTestCase() { engine::prepareToolkit(); }

    void firstShowing() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        QVERIFY(entry.isMaximized());
        QVERIFY(entry.Contr);
        const QString start[] = {QStringLiteral("86"), QStringLiteral("55"), QStringLiteral("112"),
                                 QStringLiteral("-27")};
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(boxes(entry)[i]->text(), start[i]);
            QCOMPARE(boxes(entry)[i]->backColor(), kWhite);
            // Nothing is read before the first "AVANTI".
            QVERIFY(!values(flow)[i]->has_value());
        }
        // The index stands at 0 until a curve set is drawn and goes up by one with each set: the
        // round trip below finds 2 after two sets.
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{0});
        QCOMPARE(messages.texts, QStringList());
    }

    // Which boxes a press reads and how a bad one is reported and marked: bad_input_test.

    void nextPressReportsTheNextBadBox() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        // Two boxes are bad at once, one empty and one not a number. The first press must stop at
        // Text2 and say nothing yet of Text4.
        test::typeInto(entry.Text2, QString());
        test::typeInto(entry.Text4, QStringLiteral("y"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        QCOMPARE(messages.texts, QStringList{kMessages[1]});

        test::typeInto(entry.Text2, QStringLiteral("55"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        // The list keeps growing over the presses, so exactly one message was added by the second:
        // the one for Text4, now that Text2 passes.
        QCOMPARE(messages.texts, (QStringList{kMessages[1], kMessages[3]}));
        QCOMPARE(flow.values().VALb, curves::SegmentValue{55.0});
        QCOMPARE(flow.values().VALc, curves::SegmentValue{112.0});
        // The rejected box leaves its value empty and loses its text, while the good values before
        // it, 55 and 112, are stored.
        QVERIFY(!flow.values().VALd.has_value());
        QCOMPARE(entry.Text4->text(), QString());
        QCOMPARE(entry.Text4->backColor(), kRed);
        // Corrected and passed, but still red: only an activation clears the mark.
        QCOMPARE(entry.Text2->text(), QStringLiteral("55"));
        QCOMPARE(entry.Text2->backColor(), kRed);
        QVERIFY(!plotShown(flow));
    }

    void redStaysUntilTheNextActivation() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        test::typeInto(entry.Text2, QStringLiteral("x"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        QCOMPARE(entry.Text2->backColor(), kRed);

        test::typeInto(entry.Text2, QStringLiteral("55"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        // A red box does not hold the user back: the press goes by the text, now "55", and not by
        // the colour.
        QVERIFY(plotShown(flow));
        QCOMPARE(flow.lastActive(), &flow.form4());
        QCOMPARE(entry.Text2->backColor(), kRed);

        QTest::mouseClick(flow.form4().Command1, Qt::LeftButton);
        QCOMPARE(flow.lastActive(), &entry);
        // The way back activates the entry window, and that turns the boxes white again, Text2
        // included.
        for (engine::TextBox* box : boxes(entry)) {
            QCOMPARE(box->backColor(), kWhite);
        }
        QCOMPARE(messages.texts, QStringList{kMessages[1]});
    }

    void roundTripThroughThePlot() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        test::typeInto(entry.Text1, QStringLiteral("150"));
        test::typeInto(entry.Text2, QStringLiteral("120"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        windows::Form4& plot = flow.form4();
        QCOMPARE(flow.lastActive(), &plot);
        // The model repeats the drawing calls expected of the plot. It has to be run once for each
        // set, in the same order and with the same values, because its colour advances with each
        // run just as the plot's does.
        test::PlotCalls model(test::kCalibratedFactor);
        // The two angles and lengths are those in the boxes: 150 and 120 as typed, 112 and -27
        // from the start texts. The final false asks for no chords.
        model.run({150.0, 120.0, 112.0, -27.0}, test::PlotInputs(), false);

        // "RIPRENDI i dati": the texts as the user left them, on white.
        QTest::mouseClick(plot.Command1, Qt::LeftButton);
        QCOMPARE(flow.lastActive(), &entry);
        const QString left[] = {QStringLiteral("150"), QStringLiteral("120"), QStringLiteral("112"),
                                QStringLiteral("-27")};
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(boxes(entry)[i]->text(), left[i]);
            QCOMPARE(boxes(entry)[i]->backColor(), kWhite);
        }

        // "AVANTI" again with a new length of AB: one more set, in the next colour, at the new
        // points, over the first one.
        test::typeInto(entry.Text3, QStringLiteral("60"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        QCOMPARE(flow.lastActive(), &plot);
        // The same plot window is shown a second time, so its canvas still holds the first set.
        QCOMPARE(flow.timesShown(plot), 2L);
        model.run({150.0, 120.0, 60.0, -27.0}, test::PlotInputs(), false);
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
        // The model now holds both sets, so a dot of the first that the second covers is expected
        // in the later colour. An empty list means that no dot differs.
        QCOMPARE(test::wrongDots(plot.canvas(), model), QStringList());
        // Pixels in both colours prove that the second activation added to the drawing instead of
        // replacing it.
        QVERIFY(test::countPalette(plot.canvas(), 1) > 0);
        QVERIFY(test::countPalette(plot.canvas(), 2) > 0);
        QCOMPARE(messages.texts, QStringList());
    }

    void plotBroughtToFrontWithAnEmptyValue() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        // This press passes with the start values and draws the first set, so the plot already
        // exists when VALc is emptied below.
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        windows::Form4& plot = flow.form4();
        QTest::mouseClick(plot.Command1, Qt::LeftButton);
        test::typeInto(entry.Text3, QStringLiteral("z"));
        QTest::mouseClick(entry.Command2, Qt::LeftButton);
        QVERIFY(!flow.values().VALc.has_value());
        // Still the one showing from the first press: the bad length kept the entry window from
        // going on to the plot.
        QCOMPARE(flow.timesShown(plot), 1L);

        // The user brings the plot to the front: its activation runs, with nothing to construct.
        engine::CanvasWidget& canvas = plot.canvas();
        // With the first set wiped, all that is found on the canvas afterwards comes from the
        // activation under test.
        canvas.clear();
        plot.activateWindow();
        // The activation arrives through the event loop, so the comparison is retried until it has
        // happened.
        QTRY_COMPARE(flow.lastActive(), &plot);
        // The index stays at 1, since no set was drawn and no colour used up.
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
        const int all = test::clientPixels(canvas).width() * test::clientPixels(canvas).height();
        const int black = test::countPalette(canvas, curves::kForeground);
        // Two axes of pen width 2 and nothing else.
        QCOMPARE(black, 2 * canvas.width() + 2 * canvas.height() - 4);
        // Background and black together fill the whole area, which leaves no pixel for a curve in
        // another colour.
        QCOMPARE(test::countColour(canvas, engine::windowColour().rgb()) + black, all);
        QCOMPARE(messages.texts, QStringList{kMessages[2]});
    }

    void captionsAndPlaces() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        QCOMPARE(entry.windowTitle(), QStringLiteral(" "));
        // The window is maximised at this point, so its designed size can be checked only through
        // the size it would be restored to.
        QCOMPARE(entry.restoredClientSize(), engine::twipsSize(10605, 7245));

        // One row of the expected layout. The rectangle is x, y, width and height in twips, and
        // points is the font size, with 0 meaning that the font is not checked.
        struct Control {
            QWidget* widget;
            QString caption;
            QRect twips;
            double points;
        };
        const Control controls[] = {
            {entry.Label1,
             QStringLiteral("IMPOSTARE I VALORI DELLE COSTANTI"),
             {1800, 360, 6135, 375},
             13.5},
            {entry.Label2, QStringLiteral("Valore  di OA"), {720, 2040, 2175, 375}, 12},
            {entry.Text1, QStringLiteral("86"), {3720, 2040, 735, 495}, 0},
            {entry.Label3, QStringLiteral("Angolo di OA con l'asse X"), {600, 2880, 2775, 375}, 12},
            {entry.Text2, QStringLiteral("55"), {3720, 2880, 735, 495}, 0},
            {entry.Label4, QStringLiteral("Valore di AB"), {5160, 1920, 2415, 495}, 12},
            {entry.Text3, QStringLiteral("112"), {8160, 1920, 735, 495}, 0},
            {entry.Label5,
             QStringLiteral("Angolo di AB con l'asse X"),
             {5160, 3000, 2775, 375},
             12},
            {entry.Text4, QStringLiteral("-27"), {8160, 2880, 735, 495}, 0},
            {entry.Command1, QStringLiteral("ESCI"), {1080, 5640, 1935, 735}, 0},
            {entry.Command2, QStringLiteral("AVANTI"), {5160, 5640, 1935, 735}, 0},
        };
        for (const Control& c : controls) {
            QString caption;
            if (auto* label = qobject_cast<QLabel*>(c.widget)) {
                caption = label->text();
            } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
                caption = button->text();
            } else {
                // Whatever is neither a label nor a button is taken for a line edit without a
                // check, so a new kind of control in the table needs a branch of its own.
                caption = qobject_cast<QLineEdit*>(c.widget)->text();
            }
            QCOMPARE(caption, c.caption);
            QCOMPARE(c.widget->geometry(), engine::twipsRect(c.twips.x(), c.twips.y(),
                                                             c.twips.width(), c.twips.height()));
            QVERIFY(c.widget->isVisible());
            if (c.points > 0) {
                QCOMPARE(c.widget->font().family(), QStringLiteral("MS Sans Serif"));
                QCOMPARE(c.widget->font().pointSizeF(), c.points);
                // Of the controls with a font size in the table, the heading alone is bold.
                QCOMPARE(c.widget->font().bold(), c.widget == entry.Label1);
            }
        }
        QCOMPARE(entry.Label1->palette().color(QPalette::WindowText), kRed);
        // The other captions keep the application's text colour; Label2 is the sample for them.
        QCOMPARE(entry.Label2->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));
    }

    void keyboard() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        // No widget has the application's focus until the window is active, so the checks below
        // must wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        QCOMPARE(QApplication::focusWidget(), entry.Text1);

        // Text4 comes after both buttons, not after Text3. The first entry is the starting point
        // and the last one closes the ring, so seven entries make six Tab presses.
        const QWidget* order[] = {entry.Text1,    entry.Text2, entry.Text3, entry.Command2,
                                  entry.Command1, entry.Text4, entry.Text1};
        for (std::size_t i = 1; i < std::size(order); ++i) {
            // The key goes to whichever widget holds the focus, so each step starts where the one
            // before it ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }

        // Neither button is the default or the cancel one: Enter and Esc in a box press nothing.
        QTest::keyClick(entry.Text1, Qt::Key_Return);
        QTest::keyClick(entry.Text1, Qt::Key_Escape);
        QVERIFY(!plotShown(flow));
        QCOMPARE(flow.ends, 0);

        // "AVANTI" by the keyboard.
        entry.Command2->setFocus();
        // Space clicks the button that has the focus; with the start values in the boxes the check
        // passes and the plot opens.
        QTest::keyClick(entry.Command2, Qt::Key_Space);
        QVERIFY(plotShown(flow));
        QCOMPARE(messages.texts, QStringList());
    }

    void esciEndsTheProgram() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form3& entry = test::openEntry(flow);
        QTest::mouseClick(entry.Command1, Qt::LeftButton);
        // The flow counts the requests to end, so the test can go on after the press and see that
        // there was exactly one.
        QCOMPARE(flow.ends, 1);
        QVERIFY(!plotShown(flow));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(Form3Test)
#include "form3_test.moc"
