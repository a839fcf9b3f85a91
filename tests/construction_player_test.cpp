// Playing the construction over the plot window on the offscreen platform: what starts, pauses
// and stops it, and that nothing of the window is changed by it.

#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "player/construction_player.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <tuple>

namespace {

// Long enough that the timer never fires while a test steps the frames itself.
constexpr int kNever = 3600 * 1000;

// Every member of the plot window's construction, by bit pattern.
auto membersOf(const curves::PlotMembers& m) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto single = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return std::tuple{single(m.P1),  single(m.CX), single(m.CY), bits(m.V1e), bits(m.V2e),
                      bits(m.PX),    bits(m.PY),   bits(m.OA),   bits(m.AB),  bits(m.BETA1),
                      bits(m.BETA2), bits(m.A2),   bits(m.X1),   bits(m.Y1),  bits(m.X2),
                      bits(m.Y2),    bits(m.XE),   bits(m.YE)};
}

// What the window holds and shows, taken before a play and compared after it.
struct Snapshot {
    QImage canvas;
    QImage screen;
    curves::PaletteIndex miocolor = 0;
    decltype(membersOf(curves::PlotMembers{})) members;
    QStringList texts;

    static Snapshot of(test::TestFlow& flow) {
        windows::Form4& plot = flow.form4();
        QCoreApplication::processEvents();
        return {plot.canvas().image().copy(), plot.grab().toImage(), flow.values().Miocolor,
                membersOf(plot.m),
                QStringList{plot.Text1->text(), plot.Text2->text(), plot.Text3->text(),
                            plot.Text4->text()}};
    }
};

// Pixels of the window that show the colour in the rectangle.
int pixelsOf(const QImage& image, QRect area, QRgb colour) {
    int count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// The played dots lie on drawn pixels, almost all of them the set's black curve dots (a later
// dot of a path may cover a curve dot where they meet).
void expectOnTheCurve(const QImage& canvas, double dpr, const std::vector<QRectF>& trail) {
    int black = 0;
    for (const QRectF& dot : trail) {
        const QPoint centre = (dot.center() * dpr).toPoint();
        const QRgb pixel = canvas.pixel(centre);
        QVERIFY2(pixel != engine::windowColour().rgb(),
                 qPrintable(QStringLiteral("a played dot at (%1, %2) lies off the set")
                                .arg(centre.x())
                                .arg(centre.y())));
        black += pixel == engine::paletteColour(curves::kForeground) ? 1 : 0;
    }
    QVERIFY2(
        black * 10 >= static_cast<int>(trail.size()) * 9,
        qPrintable(QStringLiteral("%1 of %2 played dots on black").arg(black).arg(trail.size())));
}

} // namespace

class ConstructionPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }

    void enabledOnlyWithASetSinceTheClearing() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = flow.form4();
        QVERIFY(!plot.MostraCostruzione->isEnabled());
        test::openPlot(flow);
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QCOMPARE(plot.MostraCostruzione->text(), QStringLiteral("Mostra la costruzione"));
        QCOMPARE(plot.MostraCostruzione->shortcut(), QKeySequence(Qt::Key_F5));

        // Cleared with a segment value left empty: the clearing draws no set.
        flow.values().VALa.reset();
        plot.Command2_Click();
        QVERIFY(!plot.MostraCostruzione->isEnabled());
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(!plot.player().isPlaying());

        flow.values().VALa = test::Segments().VALa;
        plot.Command5_Click();
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(plot.player().isPlaying());
        plot.player().stop();
    }

    // The fourth entry of the figure's context menu, after export, copy and print (which come
    // after the construction file's entries).
    void fourthEntryOfTheFigureMenu() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        const QList<QAction*> all = plot.figureMenu().menu()->actions();
        const QList<QAction*> entries = all.mid(all.indexOf(plot.figureMenu().exportAction()));
        QVERIFY(entries.size() >= 4);
        QCOMPARE(entries.at(3), plot.MostraCostruzione);
        QCOMPARE(entries.at(0), plot.figureMenu().exportAction());
        QCOMPARE(entries.at(1), plot.figureMenu().copyAction());
        QCOMPARE(entries.at(2), plot.figureMenu().printAction());

        // Opened as by a right click on the plot, the entry chosen with the keyboard: Down once
        // for each entry up to it, the separators skipped.
        const auto downs =
            std::count_if(all.begin(), all.begin() + all.indexOf(plot.MostraCostruzione) + 1,
                          [](const QAction* a) { return !a->isSeparator(); });
        QTimer::singleShot(0, [&plot, downs] {
            QMenu* menu = plot.figureMenu().menu();
            QTRY_VERIFY(menu->isVisible());
            for (int entry = 0; entry < downs; ++entry) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QCOMPARE(menu->activeAction(), plot.MostraCostruzione);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(900, 700),
                                plot.mapToGlobal(QPoint(900, 700)));
        QCoreApplication::sendEvent(&plot, &event);
        QTRY_VERIFY(!plot.figureMenu().menu()->isVisible());
        QTRY_VERIFY(plot.player().isPlaying());
        // Still playing once the activations the menu caused have all arrived.
        QTest::qWait(50);
        QVERIFY(plot.player().isPlaying());
        plot.player().stop();
    }

    // Played through to the end, step by step: the moving parts show over the plot in their own
    // colour, and once it is over the window is as it was, to the bit.
    void playsToTheEndAndLeavesEverythingAsItWas() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const Snapshot before = Snapshot::of(flow);
        QSignalSpy stopped(&player, &player::ConstructionPlayer::stopped);

        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isPlaying());
        QVERIFY(player.overlay().isVisible());
        QCOMPARE(player.nextStep(), 1);
        const QRgb moving =
            engine::paletteColour(player::ConstructionPlayer::movingColour(flow.values().Miocolor));
        for (int step = 1; step < 120; ++step) {
            player.advance();
        }
        QCOMPARE(player.overlay().trail().size(), std::size_t{120});
        QCoreApplication::processEvents();
        const QImage playing = plot.grab().toImage();
        QVERIFY(playing != before.screen);
        // The played curve dots cover the set's black ones in the moving colour, and the moving
        // parts show around the last of them.
        // Both images are in device pixels.
        const double dpr = plot.devicePixelRatioF();
        const QRectF last = player.overlay().trail().back();
        const QRect around(((last.topLeft() - QPointF(6, 6)) * dpr).toPoint(),
                           ((last.bottomRight() + QPointF(6, 6)) * dpr).toPoint());
        QVERIFY2(pixelsOf(playing, around, moving) >= 20 * dpr * dpr,
                 "the moving parts do not show around the point on the chord");
        expectOnTheCurve(before.canvas, plot.devicePixelRatioF(), player.overlay().trail());

        for (int step = 120; step <= curves::kStepCount; ++step) {
            player.advance();
        }
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.nextStep(), curves::kStepCount);
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!player.overlay().isVisible());
        const Snapshot after = Snapshot::of(flow);
        QVERIFY(after.canvas == before.canvas);
        QVERIFY(after.screen == before.screen);
        QCOMPARE(after.miocolor, before.miocolor);
        QVERIFY(after.members == before.members);
        QCOMPARE(after.texts, before.texts);
        QVERIFY(messages.texts.isEmpty());
    }

    void spacePausesAndResumes() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(5);
        QTest::keyClick(&plot, Qt::Key_F5);
        QTRY_VERIFY(player.nextStep() > 3);

        QTest::keyClick(&plot, Qt::Key_Space);
        QVERIFY(player.isPaused());
        const int held = player.nextStep();
        QTest::qWait(100);
        QCOMPARE(player.nextStep(), held);
        QVERIFY(player.overlay().isVisible());

        QTest::keyClick(&plot, Qt::Key_Space);
        QVERIFY(!player.isPaused());
        QTRY_VERIFY(player.nextStep() > held + 3);
        // The focus is on "ESCI": the space bar went to the player, not to the button.
        QCOMPARE(flow.ends, 0);
        player.stop();
    }

    // Each way of stopping it, while playing and while paused: it stops at once, the overlay
    // goes, and whatever else the key or click does is done as without the play.
    void stops_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("drawsASet");
        for (const bool paused : {false, true}) {
            const QString when = paused ? QStringLiteral(", paused") : QString();
            QTest::newRow(qPrintable("Escape" + when)) << "escape" << paused << false;
            QTest::newRow(qPrintable("TRACCIA LE CURVE clicked" + when))
                << "command5" << paused << true;
            QTest::newRow(qPrintable("a letter typed into Text1" + when))
                << "typing" << paused << false;
            QTest::newRow(qPrintable("right click on the plot" + when))
                << "rightclick" << paused << false;
            QTest::newRow(qPrintable("Ctrl+C, Copia figura" + when)) << "copy" << paused << false;
            QTest::newRow(qPrintable("resized" + when)) << "resize" << paused << false;
            QTest::newRow(qPrintable("hidden" + when)) << "hide" << paused << false;
            QTest::newRow(qPrintable("minimised" + when)) << "minimise" << paused << false;
            QTest::newRow(qPrintable("the entry window brought to the front" + when))
                << "form3" << paused << false;
            QTest::newRow(qPrintable("another program's window activated" + when))
                << "otherwindow" << paused << false;
        }
    }
    void stops() {
        QFETCH(QString, how);
        QFETCH(bool, paused);
        QFETCH(bool, drawsASet);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const Snapshot before = Snapshot::of(flow);
        QTest::keyClick(&plot, Qt::Key_F5);
        for (int step = 0; step < 40; ++step) {
            player.advance();
        }
        if (paused) {
            QTest::keyClick(&plot, Qt::Key_Space);
            QVERIFY(player.isPaused());
        }
        QVERIFY(player.isPlaying());
        QWidget other;

        if (how == "escape") {
            QTest::keyClick(&plot, Qt::Key_Escape);
        } else if (how == "command5") {
            QTest::mouseClick(plot.Command5, Qt::LeftButton);
        } else if (how == "typing") {
            plot.Text1->setFocus();
            QTest::keyClick(plot.Text1, Qt::Key_End);
            QVERIFY(!player.isPlaying());
            QTest::keyClick(&plot, Qt::Key_F5);
            QVERIFY(player.isPlaying());
            QTest::keyClick(plot.Text1, Qt::Key_X);
        } else if (how == "rightclick") {
            QTest::mouseClick(&plot.canvas(), Qt::RightButton, {}, QPoint(900, 700));
            QVERIFY(!player.isPlaying());
            // The widget's own context menu event follows the click: the figure's menu opens.
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(900, 700),
                                        plot.mapToGlobal(QPoint(900, 700)));
            QCoreApplication::sendEvent(&plot, &menuEvent);
            QTRY_VERIFY(plot.figureMenu().menu()->isVisible());
            plot.figureMenu().menu()->hide();
        } else if (how == "copy") {
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(&plot, Qt::Key_C, Qt::ControlModifier);
            QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        } else if (how == "resize") {
            plot.resize(plot.size() - QSize(100, 80));
        } else if (how == "hide") {
            plot.hide();
        } else if (how == "minimise") {
            plot.showMinimized();
        } else if (how == "form3") {
            // As a click on it would: the window flow runs its Activate.
            engine::Form& entry = flow.form3();
            entry.show();
            entry.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&entry));
            QCOMPARE(flow.lastActive(), &entry);
        } else if (how == "otherwindow") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.overlay().isVisible());

        const Snapshot after = Snapshot::of(flow);
        if (drawsASet) {
            // The click went on to draw a set, exactly one, in the next colour.
            QCOMPARE(after.miocolor, static_cast<curves::PaletteIndex>(before.miocolor + 1));
            QVERIFY(after.canvas != before.canvas);
        } else {
            QVERIFY(after.canvas == before.canvas);
            QCOMPARE(after.miocolor, before.miocolor);
            QVERIFY(after.members == before.members);
        }
        if (how == "escape") {
            QVERIFY(after.screen == before.screen);
        }
        if (how == "typing") {
            QCOMPARE(plot.Text1->text(), QStringLiteral("0x"));
        } else {
            QCOMPARE(after.texts, before.texts);
        }
        QCOMPARE(flow.ends, 0);
        QVERIFY(messages.texts.isEmpty());
    }

    void hiddenOrMinimisedWindowDoesNotPlay() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        plot.hide();
        plot.MostraCostruzione->trigger();
        QVERIFY(!plot.player().isPlaying());
        QVERIFY(!plot.player().overlay().isVisible());

        plot.showMinimized();
        QTest::qWait(20);
        plot.MostraCostruzione->trigger();
        QVERIFY(!plot.player().isPlaying());
    }

    // Whatever changes the canvas while a set plays stops the play, also when a button is
    // pressed without a key or a click (as an assistive technology presses it); the set then
    // drawn is the one to play.
    void changingTheCanvasStops_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("TRACCIA LE CURVE") << "draw";
        QTest::newRow("chords") << "chords";
        QTest::newRow("Cancella") << "clear";
        QTest::newRow("activation") << "activation";
        // Only the axes are drawn: the set played is still the last one drawn.
        QTest::newRow("activation, segment value empty") << "activation, no set";
    }
    void changingTheCanvasStops() {
        QFETCH(QString, change);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QVERIFY(player.play());
        QVERIFY(player.overlay().isVisible());
        if (change == "draw") {
            plot.Command5->click();
        } else if (change == "chords") {
            plot.Command4->click();
        } else if (change == "clear") {
            plot.Command2->click();
        } else {
            if (change == "activation, no set") {
                flow.values().VALa.reset();
            }
            plot.Form_Activate();
        }
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.overlay().isVisible());
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QVERIFY(player.play());
        player.stop();
        QVERIFY(messages.texts.isEmpty());
    }

    // The set is played as it was drawn, whatever the boxes say later; steps the field cut short
    // are skipped without a message.
    void playsTheSetAsDrawn() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        // AB from (250, 0): its far part leaves the field, and those steps are cut short.
        plot.Text3->setText(QStringLiteral("250"));
        plot.Command5_Click();
        plot.Text3->setText(QStringLiteral("0"));
        plot.Text1->setText(QStringLiteral("7"));
        const Snapshot before = Snapshot::of(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        for (int step = 1; step < curves::kStepCount; ++step) {
            player.advance();
        }
        const std::vector<QRectF> trail = player.overlay().trail();
        player.advance();
        QVERIFY(!player.isPlaying());
        QVERIFY2(trail.size() > 20 && trail.size() < std::size_t{curves::kStepCount},
                 qPrintable(QString::number(trail.size())));
        expectOnTheCurve(before.canvas, plot.devicePixelRatioF(), trail);
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(Snapshot::of(flow).canvas == before.canvas);
        QCOMPARE(plot.Text1->text(), QStringLiteral("7"));
    }

    // The segments as they stand at the step shown, and the chord between the two moving
    // points, over the plot in the moving colour: where they lie is worked out here from the
    // entered values, degrees as such, at theta = 60 (t1 = 1 swings OA by sin 60 of its angle,
    // t2 = 2 swings AB by sin 120). A point halfway along each is away from the curve dots.
    void showsTheSegmentsAndTheChordOfTheStep_data() {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::newRow("start values") << 0.0 << 0.0;
        QTest::newRow("swung by t1 = 1 and t2 = 2") << 1.0 << 2.0;
    }
    void showsTheSegmentsAndTheChordOfTheStep() {
        QFETCH(double, t1);
        QFETCH(double, t2);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        plot.Text1->setText(QLocale().toString(t1));
        plot.Text2->setText(QLocale().toString(t2));
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        while (player.nextStep() <= 120) {
            player.advance();
        }
        QCOMPARE(player.overlay().trail().size(), std::size_t{121});
        QCoreApplication::processEvents();
        const QImage shown = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);

        const double degree = std::numbers::pi / 180.0;
        const double s = std::sin(60.0 * degree);
        const double oaAngle = (t1 != 0.0 ? std::sin(60.0 * t1 * degree) : 1.0) * 55.0 * degree;
        const double abAngle = (t2 != 0.0 ? std::sin(60.0 * t2 * degree) : 1.0) * -27.0 * degree;
        const QPointF a(86.0 * std::cos(oaAngle), 86.0 * std::sin(oaAngle));
        const QPointF start(86.0 * std::cos(55.0 * degree), 86.0 * std::sin(55.0 * degree));
        const QPointF b = start + QPointF(112.0 * std::cos(abAngle), 112.0 * std::sin(abAngle));
        const QPointF onOA = s * a;
        const QPointF onAB = start + s * (b - start);
        const engine::CanvasWidget& canvas = plot.canvas();
        const auto toPixels = [&](QPointF model) {
            const double x = static_cast<double>(plot.m.CX) + model.x();
            const double y = static_cast<double>(plot.m.CY) - model.y();
            return QPointF(x / static_cast<double>(canvas.scaleWidth()) * canvas.width(),
                           y / static_cast<double>(canvas.scaleHeight()) * canvas.height());
        };
        const QRgb moving =
            engine::paletteColour(player::ConstructionPlayer::movingColour(flow.values().Miocolor));
        const double dpr = plot.devicePixelRatioF();
        const std::pair<const char*, QPointF> halfway[] = {
            {"OA", toPixels(a / 2.0)},
            {"AB", toPixels((start + b) / 2.0)},
            {"the chord", toPixels((onOA + onAB) / 2.0)}};
        for (const auto& [part, at] : halfway) {
            for (const QRectF& dot : player.overlay().trail()) {
                QVERIFY(QLineF(dot.center(), at).length() > 6.0);
            }
            const QPoint centre = (at * dpr).toPoint();
            const int reach = static_cast<int>(std::ceil(2.0 * dpr));
            const QRect around(centre - QPoint(reach, reach), centre + QPoint(reach, reach));
            QVERIFY2(pixelsOf(shown, around, moving) > 0,
                     qPrintable(QStringLiteral("%1 does not show halfway, at (%2, %3)")
                                    .arg(QLatin1String(part))
                                    .arg(at.x())
                                    .arg(at.y())));
        }
        player.stop();
    }

    // A frame asks Qt to repaint the parts that moved and the new dot, not the window.
    void aFrameRepaintsWhatMoved() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = test::openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        long long largest = 0;
        for (int step = 1; step < curves::kStepCount; ++step) {
            player.advance();
            long long area = 0;
            for (const QRect& rect : player.overlay().lastDamage()) {
                area += static_cast<long long>(rect.width()) * rect.height();
            }
            largest = std::max(largest, area);
            // With no increments the segments stand still: only the chord and points move.
            const QRect oa = QRectF(player.overlay().rect()).toAlignedRect();
            QVERIFY(player.overlay().lastDamage().boundingRect() != oa);
        }
        const long long window = static_cast<long long>(plot.width()) * plot.height();
        QVERIFY2(largest * 10 < window,
                 qPrintable(QStringLiteral("%1 of %2 px").arg(largest).arg(window)));
        player.stop();
    }

    // The moving parts stand out from every set colour: far from its dots, its chords, the black
    // curve and the window colour.
    void movingColourStandsOut() {
        for (curves::PaletteIndex set = 1; set <= 14; ++set) {
            const curves::PaletteIndex moving = player::ConstructionPlayer::movingColour(set);
            const QColor colour(engine::paletteColour(moving));
            for (const QColor other :
                 {QColor(engine::paletteColour(set)),
                  QColor(engine::paletteColour(static_cast<curves::PaletteIndex>(set + 1))),
                  QColor(engine::paletteColour(curves::kForeground)), engine::windowColour()}) {
                const int dr = colour.red() - other.red();
                const int dg = colour.green() - other.green();
                const int db = colour.blue() - other.blue();
                QVERIFY2(dr * dr + dg * dg + db * db >= 220 * 220,
                         qPrintable(QStringLiteral("set %1: colour %2 too near %3")
                                        .arg(set)
                                        .arg(moving)
                                        .arg(other.name())));
            }
        }
    }
};

QTEST_MAIN(ConstructionPlayerTest)
#include "construction_player_test.moc"
