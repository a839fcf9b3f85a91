// Undo and redo on the plot window, offscreen: after each sequence of presses, undos and redos
// the canvas holds exactly the pixels of a window in which only the remaining sets were drawn by
// pressing the buttons, the colour counter is that window's, and the figure lost what was
// undone; the menu's entries name what they would do; the text boxes keep the keys for their own
// typing.

#include "document/figure_records.h"
#include "document/plot_document.h"
#include "engine/canvas_shapes.h"
#include "engine/canvas_widget.h"
#include "engine/numbers.h"
#include "engine/palette.h"
#include "figure/figure_menu.h"
#include "figure/raster_sink.h"
#include "fixture.h"
#include "plot_pixels.h"
#include "windows/form4.h"
#include "windows/plot_actions.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The plot opened as "AVANTI" on the entry window leaves it, with the colour counter as given.
windows::Form4& openPlotAt(test::TestFlow& flow, int counter) {
    flow.values().Miocolor = static_cast<curves::PaletteIndex>(counter);
    return test::openPlot(flow);
}

// The plot inputs of the n-th set: swings, and start points that move it about the plot.
void typeInputs(windows::Form4& plot, int n) {
    plot.Text1->setText(engine::Str(n % 3));
    plot.Text2->setText(engine::Str((n % 4) * 0.5));
    plot.Text3->setText(engine::Str(n % 4 == 0 ? 0 : (n * 37) % 300 - 150));
    plot.Text4->setText(engine::Str(n % 4 == 0 ? 0 : (n * 53) % 160 - 80));
}

void pressKeys(windows::Form4& plot, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // On the window, not in a text box.
    plot.Command3->setFocus();
    QTest::keyClick(&plot, key, modifiers);
}

// An activation of the plot: its axes, and a set with the n-th inputs unless the segments are
// left empty.
void activate(test::TestFlow& flow, windows::Form4& plot, int n, bool withSet) {
    typeInputs(plot, n);
    const curves::SegmentValue VALa = flow.values().VALa;
    if (!withSet) {
        flow.values().VALa.reset();
    }
    plot.Form_Activate();
    flow.values().VALa = VALa;
}

// The canvas's drawing replayed from the figure's records alone, by the program's own raster sink.
QImage figurePixels(windows::Form4& plot) {
    QImage image(plot.canvas().image().size(), QImage::Format_RGB32);
    image.fill(engine::windowColour());
    figure::RasterSink sink(image);
    plot.plot().figure().replay(sink);
    return image;
}

// Empty when the images are equal, else how many pixels differ and the first.
QString difference(const QImage& seen, const QImage& wanted) {
    if (seen.size() != wanted.size()) {
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(seen.width())
            .arg(seen.height())
            .arg(wanted.width())
            .arg(wanted.height());
    }
    long count = 0;
    QString first;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (seen.pixel(x, y) != wanted.pixel(x, y)) {
                if (count++ == 0) {
                    first = QStringLiteral("(%1, %2) is %3, wanted %4")
                                .arg(x)
                                .arg(y)
                                .arg(seen.pixel(x, y), 8, 16)
                                .arg(wanted.pixel(x, y), 8, 16);
                }
            }
        }
    }
    return count == 0 ? QString()
                      : QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first);
}

// The moves of a row: '5' "TRACCIA LE CURVE", '4' the chords button, 'c' "Cancella gli ultimi
// dati", 'a' the window activated again, 'u' Ctrl+Z, 'r' Ctrl+Y, 'i' the event loop idle once.
// Each set takes the next inputs.
// The window's first activation (inputs 0) comes before them.
struct Press {
    char kind = '5'; // '5', '4', 'c' (a step), or 'A' (an activation's axes, no step)
    int inputs = 0;
    int step = -1; // which step it made, -1 for none
};

// What the window should show: the presses that make the steps still done, each where it was
// last done, and the activations' axes, which no undo takes.
std::vector<Press> remaining(const std::string& moves) {
    std::vector<Press> timeline{{'A', 0, -1}, {'5', 0, 0}};
    std::vector<int> steps{0}; // steps kept, of which the first `done` are done
    std::size_t done = 1;
    int nextStep = 1;
    int nextInputs = 1;
    const auto newStep = [&](char kind, int inputs) {
        steps.resize(done);
        steps.push_back(nextStep);
        ++done;
        timeline.push_back({kind, inputs, nextStep++});
    };
    for (const char move : moves) {
        switch (move) {
        case '5':
        case '4':
        case 'c':
            newStep(move, nextInputs++);
            break;
        case 'a':
            timeline.push_back({'A', nextInputs, -1});
            newStep('5', nextInputs++);
            break;
        case 'u':
            if (done > 0) {
                --done;
            }
            break;
        case 'r':
            if (done < steps.size()) {
                // Drawn again now, on top of what is there.
                const int step = steps[done++];
                const auto at = std::find_if(timeline.begin(), timeline.end(),
                                             [step](const Press& p) { return p.step == step; });
                const Press press = *at;
                timeline.erase(at);
                timeline.push_back(press);
            }
            break;
        default:
            break;
        }
    }
    const std::vector<int> alive(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(done));
    std::vector<Press> out;
    for (const Press& press : timeline) {
        if (press.step < 0 || std::count(alive.begin(), alive.end(), press.step) > 0) {
            out.push_back(press);
        }
    }
    return out;
}

} // namespace

class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void sequencesGiveThePlotOfTheRemainingSets_data();
    void sequencesGiveThePlotOfTheRemainingSets();
    void entriesNameWhatTheyWouldDo();
    void anOpeningIsOneStep();
    void redoKeys();
    void textBoxesKeepTheKeysForTheirTyping_data();
    void textBoxesKeepTheKeysForTheirTyping();
    void aRunThatDrewNothingIsNoStep();
    void setsDrawnAtAnotherSizeComeBackWhereTheyWere();
    void playsTheMostRecentSetLeft();
    void imagesHoldOnlyTheSquaresDrawnOn();
    void boundsHoldEveryPixelALineSets_data();
    void boundsHoldEveryPixelALineSets();
};

void UndoTest::sequencesGiveThePlotOfTheRemainingSets_data() {
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("counter");     // the colour counter before the first activation
    QTest::addColumn<int>("wantCounter"); // worked out by hand
    QTest::newRow("undo the activation's set") << "u" << 0 << 0;
    QTest::newRow("draw, draw, undo") << "55u" << 0 << 2;
    QTest::newRow("draw, draw, undo, draw, redo") << "55u5r" << 0 << 3;
    QTest::newRow("draw, draw, undo, draw, redo, clear, undo") << "55u5rcu" << 0 << 3;
    QTest::newRow("clear, undo, redo") << "55cur" << 0 << 4;
    QTest::newRow("undo past a clear") << "5c5uuu" << 0 << 1;
    QTest::newRow("chords") << "4545uu" << 0 << 3;
    QTest::newRow("undo all, redo all") << "5545uuuuurrrrr" << 0 << 5;
    QTest::newRow("redo beyond the end") << "5urrr" << 0 << 2;
    QTest::newRow("activated again, undo") << "5au" << 0 << 2;
    QTest::newRow("undo past an activation") << "5a5uuu" << 0 << 1;
    QTest::newRow("undo, activated, redo is gone") << "55uar" << 0 << 3;
    // 12, 13, then 14 folding to 1: undone, the next set takes 14 again and folds to 1.
    QTest::newRow("across the colour wrap") << "55u5" << 11 << 1;
    QTest::newRow("undo and redo across the colour wrap") << "555uuurr" << 11 << 1;
    QTest::newRow("many, one undo from a checkpoint")
        << QString(QStringLiteral("5").repeated(20) + QStringLiteral("u")) << 0 << 19 % 13 + 1;
    QTest::newRow("many, from a checkpoint")
        << QString(QStringLiteral("5").repeated(20) + QStringLiteral("u").repeated(12) +
                   QStringLiteral("rrr"))
        << 0 << (20 - 12 + 3 + 1 - 1) % 13 + 1;
    QTest::newRow("many, past several checkpoints")
        << QString(QStringLiteral("5").repeated(24) + QStringLiteral("4").repeated(16) +
                   QStringLiteral("u").repeated(35) + QStringLiteral("5r"))
        << 0 << 6 % 13 + 1;
    QTest::newRow("chords, one undo from a checkpoint")
        << QString(QStringLiteral("4").repeated(9) + QStringLiteral("u")) << 0 << 9;
    QTest::newRow("chords, undos from a checkpoint")
        << QString(QStringLiteral("4").repeated(12) + QStringLiteral("u").repeated(3)) << 0 << 10;
    // The image of the plot before each of the last steps, taken when the loop is idle or when
    // the next step begins: the undos of those steps put back only what the step drew over.
    QTest::newRow("idle between sets, the last undone")
        << QString(QStringLiteral("5i").repeated(6) + QStringLiteral("u")) << 0 << 6;
    QTest::newRow("idle between sets, the last few undone, one redone")
        << QString(QStringLiteral("5i4i").repeated(3) + QStringLiteral("uuuuir")) << 0 << 4;
    QTest::newRow("no idle, the last few undone")
        << QString(QStringLiteral("54").repeated(3) + QStringLiteral("uuu")) << 0 << 4;
    QTest::newRow("undone, drawn over, undone again")
        << QString(QStringLiteral("5i5i5iu5iuu")) << 0 << 2;
    QTest::newRow("undo, redo, undo of the last") << QString(QStringLiteral("5i5iurui")) << 0 << 2;
    QTest::newRow("idle after a clear, undone") << QString(QStringLiteral("5i5ici5iuu")) << 0 << 3;
    QTest::newRow("idle after an activation, undone")
        << QString(QStringLiteral("5iai5iuu")) << 0 << 2;
    QTest::newRow("a set again a colour cycle later, undone")
        << QString(QStringLiteral("5i").repeated(14) + QStringLiteral("uu")) << 0 << 13;
    QTest::newRow("many, undone past a clear")
        << QString(QStringLiteral("5").repeated(10) + QStringLiteral("c") +
                   QStringLiteral("5").repeated(10) + QStringLiteral("u").repeated(13))
        << 0 << 9;
}

void UndoTest::sequencesGiveThePlotOfTheRemainingSets() {
    QFETCH(QString, moves);
    QFETCH(int, counter);
    QFETCH(int, wantCounter);
    test::RecordedMessages messages;

    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, counter);
    QVERIFY(QTest::qWaitForWindowActive(&plot));
    int inputs = 1;
    for (const QChar move : moves) {
        switch (move.toLatin1()) {
        case '5':
            typeInputs(plot, inputs++);
            QTest::mouseClick(plot.Command5, Qt::LeftButton);
            break;
        case '4':
            typeInputs(plot, inputs++);
            QTest::mouseClick(plot.Command4, Qt::LeftButton);
            break;
        case 'c':
            typeInputs(plot, inputs++);
            QTest::mouseClick(plot.Command2, Qt::LeftButton);
            break;
        case 'a':
            activate(flow, plot, inputs++, true);
            break;
        case 'u':
            pressKeys(plot, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 'r':
            pressKeys(plot, Qt::Key_Y, Qt::ControlModifier);
            break;
        case 'i':
            QCoreApplication::processEvents();
            break;
        default:
            QFAIL("unknown move");
        }
    }

    // The same window size, only the remaining sets pressed, in the order they stand.
    test::TestFlow referenceFlow;
    windows::Form4& reference = referenceFlow.form4();
    referenceFlow.values() = flow.values();
    referenceFlow.values().Miocolor = static_cast<curves::PaletteIndex>(counter);
    referenceFlow.values().VALa.reset();
    referenceFlow.show(reference); // the first activation's axes, no set
    referenceFlow.values().VALa = flow.values().VALa;
    QCOMPARE(reference.canvas().size(), plot.canvas().size());
    const std::vector<Press> presses = remaining(moves.toStdString());
    for (std::size_t i = 1; i < presses.size(); ++i) {
        const Press& press = presses[i];
        typeInputs(reference, press.inputs);
        switch (press.kind) {
        case 'A':
            activate(referenceFlow, reference, press.inputs, false);
            break;
        case '5':
            QTest::mouseClick(reference.Command5, Qt::LeftButton);
            break;
        case '4':
            QTest::mouseClick(reference.Command4, Qt::LeftButton);
            break;
        case 'c':
            QTest::mouseClick(reference.Command2, Qt::LeftButton);
            break;
        default:
            break;
        }
    }

    const QString pixels = difference(plot.canvas().image(), reference.canvas().image());
    QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
    QCOMPARE(flow.values().Miocolor, referenceFlow.values().Miocolor);
    QCOMPARE(flow.values().Miocolor, static_cast<curves::PaletteIndex>(wantCounter));
    QVERIFY(plot.document().sets() == reference.document().sets());
    // The figure lost what was undone: it replays to the canvas.
    const QString figure = difference(figurePixels(plot), plot.canvas().image());
    QVERIFY2(figure.isEmpty(), qPrintable(figure));
    // And it holds the reference's records, in its order (what the exports write).
    QVERIFY(plot.plot().figure().snapshot() == reference.plot().figure().snapshot());
    QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join(QStringLiteral(" | "))));
}

void UndoTest::entriesNameWhatTheyWouldDo() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    QAction* undo = plot.undoEntries().undoAction();
    QAction* redo = plot.undoEntries().redoAction();
    const QList<QAction*> entries = plot.figureMenu().menu()->actions();
    QVERIFY(entries.contains(undo));
    QVERIFY(entries.contains(redo));
    QVERIFY(plot.actions().contains(undo));
    QVERIFY(plot.actions().contains(redo));
    QVERIFY(undo->shortcuts().contains(QKeySequence(QKeySequence::Undo)));
    QVERIFY(undo->isShortcutVisibleInContextMenu());

    const auto state = [&] {
        return QStringLiteral("%1 %2 | %3 %4")
            .arg(undo->text(), undo->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                 redo->text(), redo->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    };
    QCOMPARE(state(), QStringLiteral("Annulla tracciamento on | Ripeti off"));
    undo->trigger();
    QCOMPARE(state(), QStringLiteral("Annulla off | Ripeti tracciamento on"));
    redo->trigger();
    QTest::mouseClick(plot.Command2, Qt::LeftButton);
    QCOMPARE(state(), QStringLiteral("Annulla cancellazione on | Ripeti off"));
    undo->trigger();
    QCOMPARE(state(), QStringLiteral("Annulla tracciamento on | Ripeti cancellazione on"));
    QCOMPARE(undo->toolTip(), undo->text());
    QCOMPARE(redo->toolTip(), redo->text());
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    QCOMPARE(state(), QStringLiteral("Annulla tracciamento on | Ripeti off"));
}

void UndoTest::anOpeningIsOneStep() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 5);
    QTest::mouseClick(plot.Command4, Qt::LeftButton);
    const QImage before = plot.canvas().image().copy();
    const std::vector<curves::CurveSet> setsBefore = plot.document().sets();
    {
        // As a construction file is opened: cleared, then its sets drawn in order.
        const document::PlotDocument::Scope step =
            plot.document().step(document::StepKind::Opening);
        plot.plot().clear();
        for (int n = 1; n <= 3; ++n) {
            typeInputs(plot, n);
            plot.Command5_Click();
        }
    }
    QCOMPARE(plot.document().sets().size(), std::size_t{3});
    QCOMPARE(plot.undoEntries().undoAction()->text(), QStringLiteral("Annulla apertura"));
    const QImage opened = plot.canvas().image().copy();
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{10});

    plot.document().undo();
    QVERIFY2(difference(plot.canvas().image(), before).isEmpty(),
             qPrintable(difference(plot.canvas().image(), before)));
    QVERIFY(plot.document().sets() == setsBefore);
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{7});
    QCOMPARE(plot.undoEntries().redoAction()->text(), QStringLiteral("Ripeti apertura"));

    plot.document().redo();
    QVERIFY2(difference(plot.canvas().image(), opened).isEmpty(),
             qPrintable(difference(plot.canvas().image(), opened)));
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{10});
}

void UndoTest::redoKeys() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    QVERIFY(QTest::qWaitForWindowActive(&plot));
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        pressKeys(plot, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(plot.document().sets().size(), std::size_t{1});
        plot.Command3->setFocus();
        QTest::keySequence(&plot, keys);
        QCOMPARE(plot.document().sets().size(), std::size_t{2});
        QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{2});
    }
}

void UndoTest::textBoxesKeepTheKeysForTheirTyping_data() {
    QTest::addColumn<int>("box");
    QTest::newRow("Text1") << 1;
    QTest::newRow("Text2") << 2;
    QTest::newRow("Text3") << 3;
    QTest::newRow("Text4") << 4;
}

void UndoTest::textBoxesKeepTheKeysForTheirTyping() {
    QFETCH(int, box);
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    QVERIFY(QTest::qWaitForWindowActive(&plot));
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    plot.document().undo(); // so that a redo would draw too
    QLineEdit* edit = box == 1   ? plot.Text1
                      : box == 2 ? plot.Text2
                      : box == 3 ? plot.Text3
                                 : plot.Text4;
    const QImage before = plot.canvas().image().copy();
    const std::size_t done = plot.document().done();

    edit->setFocus();
    QVERIFY(edit->hasFocus());
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("7"));
    QCOMPARE(edit->text(), QStringLiteral("07"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("07"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QTest::keySequence(edit, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(edit->text(), QStringLiteral("07"));

    QCOMPARE(plot.document().done(), done);
    QVERIFY(plot.undoEntries().redoAction()->isEnabled());
    QVERIFY(difference(plot.canvas().image(), before).isEmpty());
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
}

void UndoTest::aRunThatDrewNothingIsNoStep() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    QCOMPARE(plot.document().done(), std::size_t{2});
    // Back from the entry window with a value its check emptied, the plot activated: axes only.
    flow.values().VALc.reset();
    plot.Form_Activate();
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    QCOMPARE(plot.document().done(), std::size_t{2});
    QCOMPARE(plot.undoEntries().undoAction()->text(), QStringLiteral("Annulla tracciamento"));
    plot.document().undo();
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
    QCOMPARE(plot.document().sets().size(), std::size_t{1});
}

void UndoTest::setsDrawnAtAnotherSizeComeBackWhereTheyWere() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    // A set drawn restored to a smaller size, then one maximised again.
    plot.showNormal();
    plot.resize(700, 500);
    QTRY_COMPARE(plot.canvas().size(), QSize(700, 500));
    typeInputs(plot, 1);
    plot.Form_Activate();
    const QImage small = plot.canvas().image().copy();
    plot.showMaximized();
    QTRY_VERIFY(plot.canvas().width() > 700);
    typeInputs(plot, 2);
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    const QImage both = plot.canvas().image().copy();

    plot.document().undo();
    QVERIFY2(difference(plot.canvas().image(), small).isEmpty(),
             qPrintable(difference(plot.canvas().image(), small)));
    plot.document().undo();
    plot.document().redo();
    QVERIFY2(difference(plot.canvas().image(), small).isEmpty(),
             qPrintable(difference(plot.canvas().image(), small)));
    plot.document().redo();
    QVERIFY2(difference(plot.canvas().image(), both).isEmpty(),
             qPrintable(difference(plot.canvas().image(), both)));
}

void UndoTest::playsTheMostRecentSetLeft() {
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    QVERIFY(plot.MostraCostruzione->isEnabled());
    plot.document().undo();
    QVERIFY(!plot.MostraCostruzione->isEnabled());
    plot.document().redo();
    QVERIFY(plot.MostraCostruzione->isEnabled());
    typeInputs(plot, 3);
    QTest::mouseClick(plot.Command4, Qt::LeftButton);
    plot.document().undo();
    const figure::FigureRecord* last = plot.plot().figure().lastCurveSet();
    QVERIFY(last != nullptr);
    QVERIFY(last->set == plot.document().sets().back());
    QVERIFY(!last->set.chords);
}

// What an undo restores and what an export frames: every pixel the canvas's line sets lies within
// the bounds, which stand at most two pixels beyond them on any side.
// The undo's images copy no square that is all window colour: after the axes and one set, the
// images of both hold no more than the squares with something drawn on them in each, and the
// set's undo, from such an image, gives the axes again.
void UndoTest::imagesHoldOnlyTheSquaresDrawnOn() {
    const auto bytesDrawnOn = [](const QImage& image) {
        QImage blank(1, 1, image.format());
        blank.fill(engine::windowColour());
        const QRgb background = blank.pixel(0, 0);
        const int side = engine::CanvasWidget::kChangeSquare;
        qsizetype bytes = 0;
        for (int top = 0; top < image.height(); top += side) {
            for (int left = 0; left < image.width(); left += side) {
                const QRect square = QRect(left, top, side, side) & image.rect();
                bool any = false;
                for (int y = square.top(); y <= square.bottom() && !any; ++y) {
                    for (int x = square.left(); x <= square.right() && !any; ++x) {
                        any = image.pixel(x, y) != background;
                    }
                }
                if (any) {
                    bytes += qsizetype{square.width()} * square.height() * 4;
                }
            }
        }
        return bytes;
    };
    test::RecordedMessages messages;
    test::TestFlow flow;
    windows::Form4& plot = openPlotAt(flow, 0);
    const QImage axes = plot.canvas().image();
    QTest::mouseClick(plot.Command5, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QImage& image = plot.canvas().image();
    const qsizetype drawnOn = bytesDrawnOn(axes) + bytesDrawnOn(image);
    QVERIFY(drawnOn > 0);
    QVERIFY2(drawnOn < image.sizeInBytes() / 2, qPrintable(QString::number(drawnOn)));
    const qsizetype held = plot.document().checkpointBytes();
    QVERIFY2(held > 0 && held <= drawnOn,
             qPrintable(QStringLiteral("%1 of %2").arg(held).arg(drawnOn)));
    plot.document().undo();
    QCOMPARE(plot.canvas().image(), axes);
}

void UndoTest::boundsHoldEveryPixelALineSets_data() {
    QTest::addColumn<int>("pen");
    QTest::addColumn<QLineF>("line");
    for (const int pen : {1, 2, 3, 5, 9}) {
        const QString name = QStringLiteral("pen %1, ").arg(pen);
        QTest::newRow(qPrintable(name + QStringLiteral("diagonal")))
            << pen << QLineF(20.3, 20.7, 60.6, 61.2);
        QTest::newRow(qPrintable(name + QStringLiteral("steep")))
            << pen << QLineF(40.5, 10.2, 47.9, 80.6);
        QTest::newRow(qPrintable(name + QStringLiteral("flat")))
            << pen << QLineF(10.0, 50.5, 90.0, 50.5);
        QTest::newRow(qPrintable(name + QStringLiteral("backwards")))
            << pen << QLineF(80.25, 30.75, 30.5, 70.5);
        QTest::newRow(qPrintable(name + QStringLiteral("a point")))
            << pen << QLineF(50.4, 50.6, 50.4, 50.6);
    }
}

void UndoTest::boundsHoldEveryPixelALineSets() {
    QFETCH(int, pen);
    QFETCH(QLineF, line);
    const engine::LineShape shape{line.x1(), line.y1(), line.x2(),
                                  line.y2(), pen,       curves::kForeground};
    const QRect client(0, 0, 120, 120);
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    engine::rasterLine(image, shape, client);
    QRect touched;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
                touched |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY(!touched.isEmpty() || line.length() == 0.0);
    figure::BoundsSink bounds;
    bounds.line(shape, client);
    const auto rect = [](const QRect& r) {
        return QStringLiteral("(%1, %2) to (%3, %4)")
            .arg(r.left())
            .arg(r.top())
            .arg(r.right())
            .arg(r.bottom());
    };
    QVERIFY2(bounds.bounds().contains(touched),
             qPrintable(rect(bounds.bounds()) + QStringLiteral(" misses ") + rect(touched)));
    if (!touched.isEmpty()) {
        QVERIFY2(
            touched.adjusted(-2, -2, 2, 2).contains(bounds.bounds()),
            qPrintable(rect(bounds.bounds()) + QStringLiteral(" far beyond ") + rect(touched)));
    }
}

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
