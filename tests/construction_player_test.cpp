// Showing the construction over the plot window on the offscreen platform: what starts, steps,
// pauses and closes it, what it shows at each step, and that nothing of the window is changed by
// it.

#include "curves/labels.h"
#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "figure/figure_menu.h"
#include "fixture.h"
#include "player/angle_banner.h"
#include "player/construction_player.h"
#include "player/control_bar.h"
#include "tests/support/recording.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QAccessible>
#include <QBackingStore>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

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
constexpr int kLast = player::ConstructionPlayer::kLastStep;

using test::openPlot;

// Every member of the plot window's construction, by bit pattern.
auto membersOf(const curves::PlotMembers& m) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto single = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return std::tuple{single(m.P1),  single(m.CX), single(m.CY), bits(m.V1e), bits(m.V2e),
                      bits(m.PX),    bits(m.PY),   bits(m.OA),   bits(m.AB),  bits(m.BETA1),
                      bits(m.BETA2), bits(m.A2),   bits(m.X1),   bits(m.Y1),  bits(m.X2),
                      bits(m.Y2),    bits(m.XE),   bits(m.YE)};
}

// What the window holds and shows, taken before the construction and compared after it.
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

// Pixels of the image that show the colour in the rectangle.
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

// What the window shows now, in device pixels, as painted frame by frame into its backing store
// (the offscreen platform keeps it as an image): not a fresh rendering, as grab() gives.
QImage onScreen(QWidget& window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto* image = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    if (image == nullptr) {
        return {};
    }
    return image->convertToFormat(QImage::Format_RGB32);
}

// The pixels where two images differ, with the first few named.
QString differences(const QImage& a, const QImage& b) {
    if (a == b) {
        return {};
    }
    if (a.size() != b.size()) {
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    }
    int count = 0;
    QStringList first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (++count <= 4) {
                    first << QStringLiteral("(%1, %2) %3 for %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(a.pixel(x, y), 8, 16)
                                 .arg(b.pixel(x, y), 8, 16);
                }
            }
        }
    }
    return count == 0 ? QString()
                      : QStringLiteral("%1 pixels differ: %2").arg(count).arg(first.join(", "));
}

// The centre of the slider's handle when it stands at the value, in the slider's coordinates.
QPoint handleAt(QSlider& slider, int value) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider.orientation();
    option.maximum = slider.maximum();
    option.minimum = slider.minimum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance();
    option.direction = slider.layoutDirection();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

// The construction's own dots of one set, by step: the dot on OA, the one on AB and the curve
// dot, as the construction handed them to the canvas.
struct RecordedStep {
    std::optional<QPointF> onOA;
    std::optional<QPointF> onAB;
    std::optional<QPointF> curve;
};

std::vector<RecordedStep> recordedSet(double t1, double t2, double px, double py, bool chords) {
    testing_support::PlotRecorder recorder;
    recorder.activate(test::kCalibratedFactor);
    recorder.host.inputs = {t1, t2, px, py};
    const std::size_t from = recorder.log.events.size();
    recorder.run(chords);
    std::vector<RecordedStep> steps(kLast + 1);
    for (std::size_t i = from; i < recorder.log.events.size(); ++i) {
        const testing_support::Event& e = recorder.log.events[i];
        if (e.kind != testing_support::Event::Dot) {
            continue;
        }
        RecordedStep& step = steps[static_cast<std::size_t>(e.step)];
        const QPointF at(static_cast<double>(e.x1), static_cast<double>(e.y1));
        if (e.colour == curves::kForeground) {
            step.curve = at;
        } else if (!step.onOA) {
            step.onOA = at;
        } else {
            step.onAB = at;
        }
    }
    return steps;
}

} // namespace

class ConstructionPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Enabled once a set has something to show beyond its dot at O; otherwise F5 does nothing
    // and Space goes to the focused button as usual.
    void enabledOnlyWithSomethingToShow_data() {
        QTest::addColumn<double>("OA");
        QTest::addColumn<double>("AB");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("start values") << 86.0 << 112.0 << "0" << true;
        QTest::newRow("OA = 100000: every step after the first outside the field")
            << 100000.0 << 112.0 << "0" << false;
        QTest::newRow("OA = 100000 with AB from (50, 50): AB's first dot shows")
            << 100000.0 << 112.0 << "50" << true;
        QTest::newRow("OA = 0 and AB = 0: every dot at O") << 0.0 << 0.0 << "0" << false;
        QTest::newRow("OA = 0: AB from O") << 0.0 << 112.0 << "0" << true;
    }
    void enabledOnlyWithSomethingToShow() {
        QFETCH(double, OA);
        QFETCH(double, AB);
        QFETCH(QString, start);
        QFETCH(bool, enabled);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        QVERIFY(plot.MostraCostruzione->isEnabled());
        flow.values().VALa = OA;
        flow.values().VALc = AB;
        plot.Text3->setText(start);
        plot.Text4->setText(start);
        plot.Command2_Click();
        QCOMPARE(plot.MostraCostruzione->isEnabled(), enabled);

        plot.Command5->setFocus();
        const curves::PaletteIndex colour = flow.values().Miocolor;
        QTest::keyClick(&plot, Qt::Key_F5);
        QCOMPARE(plot.player().isShown(), enabled);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Not shown: the focused TRACCIA LE CURVE took the Space and drew the next set.
        QCOMPARE(flow.values().Miocolor,
                 static_cast<curves::PaletteIndex>(enabled ? colour : colour + 1));
        plot.player().stop();
        QVERIFY(messages.texts.isEmpty());
    }

    void enabledOnlyWithASetSinceTheClearing() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = flow.form4();
        QVERIFY(!plot.MostraCostruzione->isEnabled());
        openPlot(flow);
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QCOMPARE(plot.MostraCostruzione->text(), QStringLiteral("Mostra la costruzione"));
        QCOMPARE(plot.MostraCostruzione->shortcut(), QKeySequence(Qt::Key_F5));

        // Cleared with a segment value left empty: the clearing draws no set.
        flow.values().VALa.reset();
        plot.Command2_Click();
        QVERIFY(!plot.MostraCostruzione->isEnabled());
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(!plot.player().isShown());

        flow.values().VALa = test::Segments().VALa;
        plot.Command5_Click();
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(plot.player().isShown());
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
        QTRY_VERIFY(plot.player().isShown());
        // Still shown once the activations the menu caused have all arrived.
        QTest::qWait(50);
        QVERIFY(plot.player().isShown());
        QVERIFY(plot.player().isRunning());
        plot.player().stop();
    }

    // Played through to the end, step by step, over the dimmed plot; it stays on its last step
    // until closed, and then the window is as it was, to the bit.
    void playsToTheEndStaysAndLeavesEverythingAsItWas() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const Snapshot before = Snapshot::of(flow);
        QSignalSpy stopped(&player, &player::ConstructionPlayer::stopped);

        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isShown());
        QVERIFY(player.isRunning());
        QVERIFY(player.overlay().isVisible());
        QVERIFY(player.bar().isVisible());
        QCOMPARE(player.step(), 0);
        for (int step = 1; step <= 120; ++step) {
            player.advance();
            QCOMPARE(player.step(), step);
            QCOMPARE(player.bar().slider()->value(), step);
        }
        const QImage playing = onScreen(plot);
        QVERIFY(playing != before.screen);
        // The finished figure is dimmed: far out on the x axis, away from the construction, the
        // black axis shows as a light grey, nearer the window colour than black.
        const engine::CanvasWidget& canvas = plot.canvas();
        const double dpr = plot.devicePixelRatioF();
        const QPoint onAxis = canvas.devicePixel(590.0f, plot.m.CY);
        QCOMPARE(before.canvas.pixel(onAxis), engine::paletteColour(curves::kForeground));
        QVERIFY2(qGray(playing.pixel(onAxis)) > 160,
                 qPrintable(QString::number(playing.pixel(onAxis), 16)));
        // The point on the chord shows around where the set drew its curve dot.
        const QPointF point = *player.overlay().parts()->points[player::MovingParts::P];
        const QRect around(((point - QPointF(3, 3)) * dpr).toPoint(),
                           ((point + QPointF(3, 3)) * dpr).toPoint());
        QVERIFY2(pixelsOf(playing, around, engine::paletteColour(player.colours().point)) >=
                     static_cast<int>(20 * dpr * dpr),
                 "the point on the chord does not show");

        for (int step = 121; step <= kLast + 5; ++step) {
            player.advance();
        }
        QVERIFY(player.isShown());
        QVERIFY(!player.isRunning());
        QCOMPARE(player.step(), kLast);
        QVERIFY(player.bar().isVisible());
        QCOMPARE(player.bar().playButton()->accessibleName(), QStringLiteral("Riproduci"));
        QCOMPARE(stopped.count(), 0);
        QVERIFY(Snapshot::of(flow).canvas == before.canvas);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!player.isShown());
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!player.overlay().isVisible());
        QVERIFY(!player.bar().isVisible());
        const Snapshot after = Snapshot::of(flow);
        QVERIFY(after.canvas == before.canvas);
        QVERIFY(after.screen == before.screen);
        const QString shown = differences(onScreen(plot), before.screen);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        QCOMPARE(after.miocolor, before.miocolor);
        QVERIFY(after.members == before.members);
        QCOMPARE(after.texts, before.texts);
        // The focus is back where it was, on ESCI.
        QCOMPARE(QApplication::focusWidget(), plot.Command3);
        QVERIFY(messages.texts.isEmpty());
    }

    // Space plays and pauses whatever has the focus, and never reaches a button: at the end it
    // plays from the first step again.
    void spacePlaysAndPauses() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(5);
        plot.Command5->setFocus();
        const curves::PaletteIndex colour = flow.values().Miocolor;
        QTest::keyClick(&plot, Qt::Key_F5);
        QTRY_VERIFY(player.step() > 3);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!player.isRunning());
        const int held = player.step();
        QTest::qWait(100);
        QCOMPARE(player.step(), held);
        QVERIFY(player.overlay().isVisible());

        plot.Command5->setFocus();
        QTest::keyClick(plot.Command5, Qt::Key_Space);
        QVERIFY(player.isRunning());
        QTRY_VERIFY(player.step() > held + 3);
        QTRY_COMPARE_WITH_TIMEOUT(player.step(), kLast, 5000);
        QVERIFY(!player.isRunning());
        QVERIFY(player.isShown());

        QTest::keyClick(plot.Command5, Qt::Key_Space);
        QVERIFY(player.isRunning());
        QVERIFY(player.step() < 10);
        QTest::keyClick(plot.Command5, Qt::Key_Space);
        // The focused TRACCIA LE CURVE never saw the Space: no set was drawn.
        QCOMPARE(flow.values().Miocolor, colour);
        QCOMPARE(flow.ends, 0);
        player.stop();
    }

    // The keys step through the construction, whatever has the focus in the window, and leave
    // it paused on the step asked for; nothing else of the window changes.
    void keysStep_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        const struct {
            const char* name;
            int key;
            int from;
            int expected;
        } keys[] = {{"Right", Qt::Key_Right, 50, 51},
                    {"Left", Qt::Key_Left, 50, 49},
                    {"Page Down", Qt::Key_PageDown, 50, 60},
                    {"Page Up", Qt::Key_PageUp, 50, 40},
                    {"Home", Qt::Key_Home, 50, 0},
                    {"End", Qt::Key_End, 50, kLast},
                    {"Right on the last step", Qt::Key_Right, kLast, kLast},
                    {"Left on the first step", Qt::Key_Left, 0, 0},
                    {"Page Down near the end", Qt::Key_PageDown, 175, kLast},
                    {"Page Up near the start", Qt::Key_PageUp, 4, 0}};
        for (const auto& k : keys) {
            for (const char* focus : {"slider", "ESCI", "Text1", "speed"}) {
                QTest::addRow("%s, focus on %s", k.name, focus)
                    << k.key << QString::fromLatin1(focus) << k.from << k.expected;
            }
        }
    }
    void keysStep() {
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(int, from);
        QFETCH(int, expected);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        const Snapshot before = Snapshot::of(flow);
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isRunning());
        player.showStep(from);
        if (from != 50 && from != kLast) {
            // Also from a play going on.
            player.setStepInterval(kNever);
            player.pauseOrResume();
            QVERIFY(player.isRunning());
        }
        QWidget* target = focus == "slider"  ? static_cast<QWidget*>(player.bar().slider())
                          : focus == "ESCI"  ? static_cast<QWidget*>(plot.Command3)
                          : focus == "Text1" ? static_cast<QWidget*>(plot.Text1)
                                             : static_cast<QWidget*>(player.bar().speedBox());
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        QVERIFY(player.isShown());
        QCOMPARE(player.step(), expected);
        QCOMPARE(player.bar().slider()->value(), expected);
        QCOMPARE(player.overlay().step(), expected);
        QVERIFY(!player.isRunning());
        QCOMPARE(player.bar().speedBox()->currentIndex(), 1);
        player.stop();
        const Snapshot after = Snapshot::of(flow);
        QVERIFY(after.canvas == before.canvas);
        QCOMPARE(after.texts, before.texts);
        QCOMPARE(after.miocolor, before.miocolor);
    }

    // The slider dragged with the mouse, or clicked on its groove, shows the step under the
    // mouse, paused there.
    void dragging_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("drag");
        for (const int target : {0, 37, 90, 151, kLast}) {
            QTest::addRow("dragged to %d", target) << target << true;
            QTest::addRow("clicked at %d", target) << target << false;
        }
    }
    void dragging() {
        QFETCH(int, target);
        QFETCH(bool, drag);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const Snapshot before = Snapshot::of(flow);
        QTest::keyClick(&plot, Qt::Key_F5);
        for (int step = 0; step < 120; ++step) {
            player.advance();
        }
        QSlider& slider = *player.bar().slider();
        const QPoint to = handleAt(slider, target);
        if (drag) {
            const QPoint from = handleAt(slider, player.step());
            QTest::mousePress(&slider, Qt::LeftButton, {}, from);
            QVERIFY(slider.isSliderDown());
            for (int i = 1; i <= 8; ++i) {
                QTest::mouseMove(&slider, from + (to - from) * i / 8);
            }
            QTest::mouseRelease(&slider, Qt::LeftButton, {}, to);
        } else {
            QTest::mouseClick(&slider, Qt::LeftButton, {}, to);
        }
        QVERIFY(player.isShown());
        QCOMPARE(player.step(), target);
        QCOMPARE(slider.value(), target);
        QVERIFY(!player.isRunning());
        player.stop();
        QVERIFY(Snapshot::of(flow).canvas == before.canvas);
        QCOMPARE(Snapshot::of(flow).miocolor, before.miocolor);
    }

    // The angle of the step shown, in the locale's number format.
    void angle_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // sin 36 = 0.58779, sin 36.5 = 0.59482, sin 90 = 1 less 2^-53.
        QTest::newRow("36, Italian") << 72 << "it_IT" << QStringLiteral("θ = 36°, sin θ = 0,588");
        QTest::newRow("36.5, Italian")
            << 73 << "it_IT" << QStringLiteral("θ = 36,5°, sin θ = 0,595");
        QTest::newRow("0, Italian") << 0 << "it_IT" << QStringLiteral("θ = 0°, sin θ = 0,000");
        QTest::newRow("90, Italian")
            << kLast << "it_IT" << QStringLiteral("θ = 90°, sin θ = 1,000");
        QTest::newRow("36, English") << 72 << "en_US" << QStringLiteral("θ = 36°, sin θ = 0.588");
    }
    void angle() {
        QFETCH(int, step);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        QTest::keyClick(&plot, Qt::Key_F5);
        player.showStep(step);
        QCOMPARE(player.bar().angleLabel()->text(), expected);
        QVERIFY(player.bar().angleLabel()->isVisible());
        // The same in large print over the plot, above the bar: more than twice the controls'
        // line height, whole in the window and clear of the bar.
        const player::AngleBanner& banner = player.banner();
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.text(), expected);
        QVERIFY2(banner.fontMetrics().height() >=
                     2 * player.bar().angleLabel()->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1 px for %2")
                                .arg(banner.fontMetrics().height())
                                .arg(player.bar().angleLabel()->fontMetrics().height())));
        QVERIFY(banner.fontMetrics().horizontalAdvance(expected) <= banner.contentsRect().width());
        QVERIFY(plot.rect().contains(banner.geometry()));
        QVERIFY(!banner.geometry().intersects(player.bar().geometry()));
        QVERIFY(banner.geometry().bottom() < player.bar().geometry().top());
        player.stop();
        QVERIFY(!banner.isVisible());
    }

    // The set to play: the last by default, "Insieme N di M" on the bar, the previous and the next
    // by the bar's buttons, [ and ], Ctrl+Page Up and Ctrl+Page Down, each played from its first
    // step; a set drawn before the last clearing does not count. The sets differ at the first
    // step: with t1 = 1 OA lies on the x axis and AB starts away from it, at the unswung A; from
    // (40, 0) AB starts there.
    void setChoice() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Command5_Click();
        // The clearing draws the first set again, with the start values.
        plot.Command2_Click();
        plot.Text1->setText(QStringLiteral("1"));
        plot.Command5_Click();
        plot.Text1->setText(QStringLiteral("0"));
        plot.Text3->setText(QStringLiteral("40"));
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        player::ControlBar& bar = player.bar();
        const auto startOfAB = [&]() -> std::optional<QPointF> {
            return player.overlay().parts()->ends[player::MovingParts::S];
        };
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isShown());
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 3 di 3"));
        QVERIFY(bar.previousSetButton()->isEnabled());
        QVERIFY(!bar.nextSetButton()->isEnabled());
        QVERIFY(startOfAB().has_value());
        const QPointF fromForty = *startOfAB();
        // Beyond the last: stays.
        QTest::keyClick(bar.slider(), Qt::Key_BracketRight);
        QCOMPARE(player.chosenSet(), 2);
        player.showStep(30);
        QTest::keyClick(bar.slider(), Qt::Key_PageUp, Qt::ControlModifier);
        QVERIFY(player.isShown());
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 2 di 3"));
        QCOMPARE(player.step(), 0);
        QVERIFY(player.isRunning());
        QVERIFY(startOfAB().has_value());
        QVERIFY(*startOfAB() != fromForty);
        QTest::keyClick(plot.Text1, Qt::Key_BracketLeft);
        QVERIFY(player.isShown());
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 1 di 3"));
        QVERIFY(!startOfAB().has_value());
        QVERIFY(!bar.previousSetButton()->isEnabled());
        QVERIFY(bar.nextSetButton()->isEnabled());
        QTest::keyClick(bar.slider(), Qt::Key_BracketLeft);
        QCOMPARE(player.chosenSet(), 0);
        QTest::mouseClick(bar.nextSetButton(), Qt::LeftButton);
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 2 di 3"));
        QTest::keyClick(bar.slider(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 3 di 3"));
        QCOMPARE(*startOfAB(), fromForty);
        QTest::mouseClick(bar.previousSetButton(), Qt::LeftButton);
        QCOMPARE(player.chosenSet(), 1);
        // Closed and played again: the last set.
        QTest::keyClick(bar.slider(), Qt::Key_Escape);
        QVERIFY(!player.isShown());
        QTest::keyClick(&plot, Qt::Key_F5);
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 3 di 3"));
        QCOMPARE(*startOfAB(), fromForty);
        player.stop();
        // After a clearing and the set it draws: one of one, neither button.
        plot.Command2_Click();
        QTest::keyClick(&plot, Qt::Key_F5);
        QCOMPARE(bar.setLabel()->text(), QStringLiteral("Insieme 1 di 1"));
        QVERIFY(!bar.previousSetButton()->isEnabled());
        QVERIFY(!bar.nextSetButton()->isEnabled());
        player.stop();
        QVERIFY(messages.texts.isEmpty());
    }

    // The finished figure under the veil: each of its colours shown as veiledColour() makes it,
    // at 2:1 or more against the window, where the construction does not cover it.
    void veilKeepsTheFinishedSetsReadable() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        flow.values().Miocolor = 0;
        plot.Command4_Click();
        flow.values().Miocolor = 8;
        plot.Text1->setText(QStringLiteral("1"));
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const QImage canvas = plot.canvas().image().convertToFormat(QImage::Format_RGB32);
        QTest::keyClick(&plot, Qt::Key_F5);
        player.showStep(0);
        const QImage shown = onScreen(plot);
        const QRgb window = engine::windowColour().rgb();
        const QPoint offset = plot.canvas().mapTo(&plot, QPoint(0, 0)) * plot.devicePixelRatio();
        QMap<QRgb, int> veiledPixels;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb finished = canvas.pixel(x, y);
                const QPoint at = QPoint(x, y) + offset;
                if (finished == window || !shown.rect().contains(at)) {
                    continue;
                }
                const QRgb veiled = player::veiledColour(finished, window);
                if (shown.pixel(at) == veiled) {
                    ++veiledPixels[finished];
                    QVERIFY(player::contrastRatio(veiled, window) >= 2.0 ||
                            veiled == (finished | 0xFF000000u));
                }
            }
        }
        // The black axes and curves, the navy set's dots and green chords, the blue set's dots.
        for (const int c : {0, 1, 2, 9}) {
            const QRgb colour = engine::paletteColour(static_cast<curves::PaletteIndex>(c));
            QVERIFY2(veiledPixels.value(colour) > 50,
                     qPrintable(QStringLiteral("colour %1: %2 pixels veiled")
                                    .arg(c)
                                    .arg(veiledPixels.value(colour))));
        }
        player.stop();
    }

    // The parts' colours are chosen against every set on the plot, not only the one shown: with
    // an earlier set in red the parts are not those of the set alone; once the plot is cleared,
    // the earlier set no longer counts.
    void partsAvoidEveryColourOnThePlot() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        for (const int colour : {12}) {
            flow.values().Miocolor = static_cast<curves::PaletteIndex>(colour - 1);
            plot.Command5_Click();
        }
        // The set shown in navy (1), as the first one.
        flow.values().Miocolor = 0;
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        QVERIFY(player.play());
        // What the rule gives for every colour on the plot, not for the set's alone.
        const QRgb window = engine::windowColour().rgb();
        const std::vector<curves::PaletteIndex> own =
            plot.plot().figure().lastCurveSet()->set.colours();
        const std::vector<curves::PaletteIndex> onThePlot = plot.plot().figure().colours();
        const player::PartColours forThePlot = player::partColours(onThePlot, own, window);
        const player::PartColours forTheSet = player::partColours(
            std::vector<curves::PaletteIndex>{curves::kForeground}, own, window);
        QVERIFY(!(forThePlot == forTheSet));
        QVERIFY(player.colours() == forThePlot);
        player.stop();

        flow.values().Miocolor = 0;
        plot.Command2_Click();
        QVERIFY(player.play());
        QVERIFY(player.colours() ==
                player::partColours(std::vector<curves::PaletteIndex>{curves::kForeground},
                                    plot.plot().figure().lastCurveSet()->set.colours(), window));
        player.stop();
        QVERIFY(messages.texts.isEmpty());
    }

    // The speed: the interval between steps at 0.5x, 1x and 2x of the usual 33 ms, kept for the
    // next time.
    void speed() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        QTest::keyClick(&plot, Qt::Key_F5);
        QComboBox& speed = *player.bar().speedBox();
        QCOMPARE(speed.count(), 3);
        QCOMPARE(speed.currentIndex(), 1);
        QCOMPARE(player.interval(), 33);
        speed.setFocus();
        QTest::keyClick(&speed, Qt::Key_Down);
        QCOMPARE(speed.currentText(), QStringLiteral("2×"));
        QCOMPARE(player.interval(), 17);
        QVERIFY(player.isShown());
        speed.setCurrentIndex(0);
        QCOMPARE(player.interval(), 66);
        player.stop();
        QTest::keyClick(&plot, Qt::Key_F5);
        QCOMPARE(player.interval(), 66);
        QVERIFY(player.isRunning());
        player.stop();
    }

    // The bar's controls, named for screen readers and reached by Tab, on the plot and off the
    // window's own controls.
    void barControls() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        player::ControlBar& bar = player.bar();
        QCOMPARE(bar.playButton()->accessibleName(), QStringLiteral("Pausa"));
        QCOMPARE(bar.slider()->accessibleName(), QStringLiteral("Passo della costruzione"));
        // The angle is read as it is shown.
        QAccessibleInterface* angle = QAccessible::queryAccessibleInterface(bar.angleLabel());
        QCOMPARE(angle->text(QAccessible::Name), bar.angleLabel()->text());
        QCOMPARE(bar.speedBox()->accessibleName(), QStringLiteral("Velocità"));
        QCOMPARE(bar.closeButton()->accessibleName(), QStringLiteral("Chiudi la costruzione"));
        QCOMPARE(QApplication::focusWidget(), bar.slider());

        bar.playButton()->setFocus();
        std::vector<QWidget*> reached;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(QApplication::focusWidget());
        }
        QCOMPARE(reached, (std::vector<QWidget*>{bar.slider(), bar.speedBox(), bar.closeButton()}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), bar.playButton());
        QVERIFY(player.isShown());

        // Enter presses the focused button of the bar, as a click does: pause, then play.
        QVERIFY(player.isRunning());
        QTest::keyClick(bar.playButton(), Qt::Key_Return);
        QVERIFY(!player.isRunning());
        QCOMPARE(bar.playButton()->accessibleName(), QStringLiteral("Riproduci"));
        QTest::mouseClick(bar.playButton(), Qt::LeftButton);
        QVERIFY(player.isRunning());
        QCOMPARE(bar.playButton()->accessibleName(), QStringLiteral("Pausa"));

        QVERIFY(plot.rect().contains(bar.geometry()));
        for (const QWidget* control : std::initializer_list<const QWidget*>{
                 plot.Frame1, plot.Frame2, plot.Command1, plot.Command2, plot.Command3,
                 plot.Command4, plot.Command5}) {
            QVERIFY2(!bar.geometry().intersects(control->geometry()),
                     qPrintable(control->objectName()));
        }
        QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
        QVERIFY(!player.isShown());
        QVERIFY(!bar.isVisible());
    }

    // Each way of closing it, while playing, paused and on the last step: it closes at once, the
    // overlay and the bar go, and whatever else the key or click does is done as without it.
    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("drawsASet");
        for (const int state : {0, 1, 2}) {
            const QString when = state == 1   ? QStringLiteral(", paused")
                                 : state == 2 ? QStringLiteral(", on the last step")
                                              : QString();
            QTest::newRow(qPrintable("Escape" + when)) << "escape" << state << false;
            QTest::newRow(qPrintable("its close button" + when)) << "close" << state << false;
            QTest::newRow(qPrintable("TRACCIA LE CURVE clicked" + when))
                << "command5" << state << true;
            QTest::newRow(qPrintable("a letter typed into Text1" + when))
                << "typing" << state << false;
            QTest::newRow(qPrintable("right click on the plot" + when))
                << "rightclick" << state << false;
            QTest::newRow(qPrintable("Ctrl+C, Copia figura" + when)) << "copy" << state << false;
            QTest::newRow(qPrintable("Ctrl+C with the focus in the bar" + when))
                << "copyfrombar" << state << false;
            QTest::newRow(qPrintable("resized" + when)) << "resize" << state << false;
            QTest::newRow(qPrintable("hidden" + when)) << "hide" << state << false;
            QTest::newRow(qPrintable("minimised" + when)) << "minimise" << state << false;
            QTest::newRow(qPrintable("the entry window brought to the front" + when))
                << "form3" << state << false;
            QTest::newRow(qPrintable("another program's window activated" + when))
                << "otherwindow" << state << false;
        }
    }
    void closes() {
        QFETCH(QString, how);
        QFETCH(int, state);
        QFETCH(bool, drawsASet);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        const Snapshot before = Snapshot::of(flow);
        QTest::keyClick(&plot, Qt::Key_F5);
        for (int step = 0; step < 40; ++step) {
            player.advance();
        }
        if (state == 1) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QVERIFY(!player.isRunning());
        } else if (state == 2) {
            for (int step = 40; step <= kLast; ++step) {
                player.advance();
            }
            QCOMPARE(player.step(), kLast);
            QVERIFY(!player.isRunning());
        }
        QVERIFY(player.isShown());
        QWidget other;

        if (how == "escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == "close") {
            QTest::mouseClick(player.bar().closeButton(), Qt::LeftButton);
        } else if (how == "command5") {
            QTest::mouseClick(plot.Command5, Qt::LeftButton);
        } else if (how == "typing") {
            plot.Text1->setFocus();
            QVERIFY(player.isShown());
            QTest::keyClick(plot.Text1, Qt::Key_X);
        } else if (how == "rightclick") {
            QTest::mouseClick(&plot.canvas(), Qt::RightButton, {}, QPoint(900, 700));
            QVERIFY(!player.isShown());
            // The widget's own context menu event follows the click: the figure's menu opens.
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(900, 700),
                                        plot.mapToGlobal(QPoint(900, 700)));
            QCoreApplication::sendEvent(&plot, &menuEvent);
            QTRY_VERIFY(plot.figureMenu().menu()->isVisible());
            plot.figureMenu().menu()->hide();
        } else if (how == "copy" || how == "copyfrombar") {
            QWidget* focus = how == "copy" ? static_cast<QWidget*>(plot.Command3)
                                           : static_cast<QWidget*>(player.bar().slider());
            focus->setFocus();
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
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
        QVERIFY(!player.isShown());
        QVERIFY(!player.overlay().isVisible());
        QVERIFY(!player.bar().isVisible());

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
        if (how == "escape" || how == "close") {
            QVERIFY(after.screen == before.screen);
            const QString shown = differences(onScreen(plot), before.screen);
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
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
        windows::Form4& plot = openPlot(flow);
        plot.hide();
        plot.MostraCostruzione->trigger();
        QVERIFY(!plot.player().isShown());
        QVERIFY(!plot.player().overlay().isVisible());

        plot.showMinimized();
        QTest::qWait(20);
        plot.MostraCostruzione->trigger();
        QVERIFY(!plot.player().isShown());
        QVERIFY(!plot.player().bar().isVisible());
    }

    // Whatever changes the canvas while the construction is shown closes it, also when a button
    // is pressed without a key or a click (as an assistive technology presses it); the set then
    // drawn is the one to show.
    void changingTheCanvasCloses_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("TRACCIA LE CURVE") << "draw";
        QTest::newRow("chords") << "chords";
        QTest::newRow("Cancella") << "clear";
        QTest::newRow("activation") << "activation";
        // Only the axes are drawn: the set shown is still the last one drawn.
        QTest::newRow("activation, segment value empty") << "activation, no set";
    }
    void changingTheCanvasCloses() {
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
        QVERIFY(!player.isShown());
        QVERIFY(!player.overlay().isVisible());
        QVERIFY(!player.bar().isVisible());
        QVERIFY(plot.MostraCostruzione->isEnabled());
        QVERIFY(player.play());
        player.stop();
        QVERIFY(messages.texts.isEmpty());
    }

    // Step by step, the moving points stand on the dots the construction drew for that step (a
    // point the field cut is not shown), and the letters at O and at A and B as swung at the
    // step; the set is played as it was drawn, whatever the boxes say later.
    void pointsAreTheDotsTheSetDrew_data() {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("px");
        QTest::addColumn<bool>("chords");
        QTest::newRow("start values") << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("swung by t1 = 1 and t2 = 2, with chords") << 1.0 << 2.0 << 0.0 << true;
        // AB from (250, 0): its far part leaves the field, and those steps are cut short.
        QTest::newRow("AB from (250, 0)") << 0.0 << 0.0 << 250.0 << false;
    }
    void pointsAreTheDotsTheSetDrew() {
        QFETCH(double, t1);
        QFETCH(double, t2);
        QFETCH(double, px);
        QFETCH(bool, chords);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Text1->setText(QLocale().toString(t1));
        plot.Text2->setText(QLocale().toString(t2));
        plot.Text3->setText(QLocale().toString(px));
        chords ? plot.Command4_Click() : plot.Command5_Click();
        plot.Text1->setText(QStringLiteral("7"));
        const std::vector<RecordedStep> drawn = recordedSet(t1, t2, px, 0.0, chords);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        const engine::PixelMapping mapping = plot.canvas().mapping();
        const auto toPixels = [&](QPointF user) {
            return QPointF(mapping.deviceX(user.x()), mapping.deviceY(user.y())) / mapping.dpr;
        };
        // The canvas snaps a dot's centre to its pixel: at most half a device pixel away.
        const double snap = 0.5 / mapping.dpr + 1e-9;
        const auto expectAt = [&](const std::optional<QPointF>& shown, std::optional<QPointF> dot,
                                  const char* what, int step) {
            // Inside the field but off the window's right edge: drawn where no pixel is. A dot
            // on the edge shows in part.
            const QRectF window(plot.rect());
            if (dot && !window.adjusted(-4, -4, 4, 4).contains(toPixels(*dot))) {
                dot.reset();
            }
            const bool onTheEdge = dot && !window.contains(toPixels(*dot));
            QVERIFY2(onTheEdge || shown.has_value() == dot.has_value(),
                     qPrintable(QStringLiteral("step %1: %2 %3")
                                    .arg(step)
                                    .arg(what)
                                    .arg(dot ? "not shown" : "shown, not drawn")));
            if (dot && shown) {
                const QPointF at = toPixels(*dot);
                QVERIFY2(std::abs(shown->x() - at.x()) <= snap &&
                             std::abs(shown->y() - at.y()) <= snap,
                         qPrintable(QStringLiteral("step %1: %2 at (%3, %4), drawn at (%5, %6)")
                                        .arg(step)
                                        .arg(what)
                                        .arg(shown->x())
                                        .arg(shown->y())
                                        .arg(at.x())
                                        .arg(at.y())));
            }
        };
        int cut = 0;
        const double degree = std::numbers::pi / 180.0;
        for (int step = 0; step <= kLast; ++step) {
            QCOMPARE(player.step(), step);
            const player::MovingParts& parts = *player.overlay().parts();
            const RecordedStep& dots = drawn[static_cast<std::size_t>(step)];
            expectAt(parts.points[player::MovingParts::P1], dots.onOA, "P1", step);
            expectAt(parts.points[player::MovingParts::P2], dots.onAB, "P2", step);
            expectAt(parts.points[player::MovingParts::P], dots.curve, "P", step);
            cut += dots.curve ? 0 : 1;

            // The letters: O at the origin, A and B where the segments end as swung at theta,
            // worked out here from the entered values, degrees as such.
            const double theta = step / 2.0;
            const double oaAngle =
                (t1 != 0.0 ? std::sin(std::nearbyint(t1 * theta) * degree) : 1.0) * 55.0 * degree;
            const double abAngle =
                (t2 != 0.0 ? std::sin(t2 * theta * degree) : 1.0) * -27.0 * degree;
            const QPointF a(86.0 * std::cos(oaAngle), 86.0 * std::sin(oaAngle));
            const QPointF start =
                px != 0.0 ? QPointF(px, 0.0)
                          : QPointF(86.0 * std::cos(55.0 * degree), 86.0 * std::sin(55.0 * degree));
            const QPointF b = start + QPointF(112.0 * std::cos(abAngle), 112.0 * std::sin(abAngle));
            const auto model = [&](QPointF p) {
                return toPixels(QPointF(static_cast<double>(plot.m.CX) + p.x(),
                                        static_cast<double>(plot.m.CY) - p.y()));
            };
            const std::pair<int, QPointF> ends[] = {{player::MovingParts::O, model({0.0, 0.0})},
                                                    {player::MovingParts::A, model(a)},
                                                    {player::MovingParts::B, model(b)}};
            for (const auto& [end, at] : ends) {
                const std::optional<QPointF>& shown = parts.ends[static_cast<std::size_t>(end)];
                if (!plot.rect().contains(at.toPoint())) {
                    continue;
                }
                QVERIFY2(shown && QLineF(*shown, at).length() < 1e-3,
                         qPrintable(QStringLiteral("step %1: letter %2 not at (%3, %4)")
                                        .arg(step)
                                        .arg(end)
                                        .arg(at.x())
                                        .arg(at.y())));
            }
            player.advance();
        }
        QCOMPARE(cut > 0, px != 0.0);
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(plot.Text1->text(), QStringLiteral("7"));
        player.stop();
    }

    // At every step of sets with swings and start points, three sets on the plot: no letter
    // on another, none over a point, an end, the bar or a control of the window, none crossed by
    // a segment or the chord, all on the overlay; S stands where AB starts away from the swung A,
    // and only there.
    void lettersClearAtEveryStep_data() {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::newRow("start values") << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("OA swung by t1 = 1") << 1.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("AB swung by t2 = 2") << 0.0 << 2.0 << 0.0 << 0.0;
        QTest::newRow("both swung, t1 = 3 and t2 = -1") << 3.0 << -1.0 << 0.0 << 0.0;
        QTest::newRow("AB from (-60, 20)") << 0.0 << 0.0 << -60.0 << 20.0;
        QTest::newRow("swung, AB from (40, -30)") << 1.0 << 1.0 << 40.0 << -30.0;
    }
    void lettersClearAtEveryStep() {
        QFETCH(double, t1);
        QFETCH(double, t2);
        QFETCH(double, px);
        QFETCH(double, py);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Command5_Click();
        plot.Command4_Click();
        plot.Text1->setText(QLocale().toString(t1));
        plot.Text2->setText(QLocale().toString(t2));
        plot.Text3->setText(QLocale().toString(px));
        plot.Text4->setText(QLocale().toString(py));
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isShown());
        player::ConstructionOverlay& overlay = player.overlay();
        // What stands over the plot, in the overlay's coordinates.
        std::vector<QRect> over;
        for (QWidget* widget : plot.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget->isVisible() && widget != &overlay && widget != &plot.canvas()) {
                over.push_back(widget->geometry().translated(-overlay.pos()));
            }
        }
        QVERIFY(over.size() > 1);
        const double radius = player::ConstructionOverlay::kPointDiameter / 2.0 + 0.5;
        const auto covers = [&](const QRect& box, QPointF point) {
            const QRectF r(box);
            const double nx = std::clamp(point.x(), r.left(), r.right());
            const double ny = std::clamp(point.y(), r.top(), r.bottom());
            return std::hypot(point.x() - nx, point.y() - ny) < radius;
        };
        int withS = 0;
        int crossed = 0;
        for (int step = 0; step <= kLast; ++step) {
            player.showStep(step);
            const player::MovingParts& parts = *overlay.parts();
            std::vector<QPointF> points;
            for (const auto& p : parts.points) {
                if (p) {
                    points.push_back(*p);
                }
            }
            for (const auto& p : parts.ends) {
                if (p) {
                    points.push_back(*p);
                }
            }
            // S only where AB starts away from A as swung at the step.
            const curves::PlayedStep& played = player.steps()[static_cast<std::size_t>(step)];
            QVERIFY(!parts.ends[player::MovingParts::S] || !(played.S == played.A));
            QCOMPARE(overlay.labelRect(player::ConstructionOverlay::LetterS).has_value(),
                     parts.ends[player::MovingParts::S].has_value());
            withS += overlay.labelRect(player::ConstructionOverlay::LetterS) ? 1 : 0;
            std::vector<QRect> letters;
            for (int letter = 0; letter < player::ConstructionOverlay::kLetters; ++letter) {
                const std::optional<QRect> box =
                    overlay.labelRect(static_cast<player::ConstructionOverlay::Letter>(letter));
                if (!box) {
                    continue;
                }
                const QString where = QStringLiteral("step %1, letter %2 at %3, %4")
                                          .arg(step)
                                          .arg(letter)
                                          .arg(box->x())
                                          .arg(box->y());
                QVERIFY2(overlay.rect().contains(*box), qPrintable(where));
                for (const QPointF& point : points) {
                    QVERIFY2(!covers(*box, point),
                             qPrintable(
                                 where +
                                 QStringLiteral(" covers (%1, %2)").arg(point.x()).arg(point.y())));
                }
                for (const QRect& other : letters) {
                    QVERIFY2(!box->intersects(other), qPrintable(where + " on another letter"));
                }
                for (const QRect& area : over) {
                    QVERIFY2(!box->intersects(area), qPrintable(where + " under a control"));
                }
                // Off the segments and the chord (their pens' half width around them) too.
                const curves::PlaneBox plane{box->x() - 1.5, box->y() - 1.5, box->width() + 3.0,
                                             box->height() + 3.0};
                for (const std::optional<QLineF>& line : parts.lines) {
                    if (line && plane.lengthInside(
                                    {{line->x1(), line->y1()}, {line->x2(), line->y2()}}) > 0.0) {
                        ++crossed;
                    }
                }
                letters.push_back(*box);
            }
        }
        QCOMPARE(withS > 0, t1 != 0.0 || px != 0.0 || py != 0.0);
        QCOMPARE(crossed, 0);
        player.stop();
    }

    // The segments as they stand at the step shown in the segments' colour, thicker than the
    // chord between the two moving points in its own: where they lie is worked out here from the
    // entered values at theta = 60 (t1 = 1 swings OA by sin 60 of its angle, t2 = 2 swings AB by
    // sin 120). A point halfway along each is away from the curve dots.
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
        windows::Form4& plot = openPlot(flow);
        plot.Text1->setText(QLocale().toString(t1));
        plot.Text2->setText(QLocale().toString(t2));
        plot.Command5_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        player.showStep(120);
        const QImage shown = onScreen(plot);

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
        const double dpr = plot.devicePixelRatioF();
        const QRgb segments = engine::paletteColour(player.colours().segments);
        const QRgb chord = engine::paletteColour(player.colours().chord);
        QVERIFY(segments != chord);
        const struct {
            const char* part;
            QPointF at;
            QRgb colour;
            int least; // pixels across the line: its pen
        } halfway[] = {{"OA", toPixels(a / 2.0), segments, 3},
                       {"AB", toPixels((start + b) / 2.0), segments, 3},
                       {"the chord", toPixels((onOA + onAB) / 2.0), chord, 2}};
        for (const auto& part : halfway) {
            const QPoint centre = (part.at * dpr).toPoint();
            const int reach = static_cast<int>(std::ceil(3.0 * dpr));
            const QRect around(centre - QPoint(reach, reach), centre + QPoint(reach, reach));
            // Across a line of pen p, a square of side 7 holds at least 7 p of its pixels, less
            // for a thinner line.
            const int seen = pixelsOf(shown, around, part.colour);
            QVERIFY2(seen >= static_cast<int>(part.least * 6 * dpr * dpr),
                     qPrintable(QStringLiteral("%1 shows %2 pixels halfway, at (%3, %4)")
                                    .arg(QLatin1String(part.part))
                                    .arg(seen)
                                    .arg(part.at.x())
                                    .arg(part.at.y())));
            QVERIFY2(seen < static_cast<int>((part.least + 2) * 7 * dpr * dpr),
                     qPrintable(QStringLiteral("%1 is %2 pixels thick halfway")
                                    .arg(QLatin1String(part.part))
                                    .arg(seen)));
        }
        player.stop();
    }

    // Which colour each moving part is drawn in and on which side of its point each letter
    // stands. Each part is shown alone in the middle of the field, so that the pixels of the
    // parts' colours (which no set on the plot uses) are its disc and its letter only.
    void eachPartInItsColourAndEachLetterOnItsSide_data() {
        QTest::addColumn<int>("part"); // an end O, A, B, S, then a point P1, P2, P
        QTest::addColumn<bool>("point");
        QTest::addColumn<bool>("pointColour"); // else the segments'
        QTest::addColumn<int>("across");       // -1 left of the point, 1 right
        QTest::addColumn<int>("down");         // -1 above, 1 below
        QTest::newRow("O below left") << 0 << false << false << -1 << 1;
        QTest::newRow("A above right") << 1 << false << false << 1 << -1;
        QTest::newRow("B above right") << 2 << false << false << 1 << -1;
        QTest::newRow("S below right") << 3 << false << false << 1 << 1;
        QTest::newRow("P1 above left") << 0 << true << false << -1 << -1;
        QTest::newRow("P2 above right") << 1 << true << false << 1 << -1;
        QTest::newRow("P below right") << 2 << true << true << 1 << 1;
    }
    void eachPartInItsColourAndEachLetterOnItsSide() {
        QFETCH(int, part);
        QFETCH(bool, point);
        QFETCH(bool, pointColour);
        QFETCH(int, across);
        QFETCH(int, down);
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isShown());
        player::ConstructionOverlay& overlay = player.overlay();
        const QPointF at(overlay.width() / 2.0, overlay.height() / 2.0);
        player::MovingParts parts;
        if (point) {
            parts.points[static_cast<std::size_t>(part)] = at;
        } else {
            parts.ends[static_cast<std::size_t>(part)] = at;
        }
        overlay.showStep(0, parts);
        const QImage shown = onScreen(plot);

        const double dpr = plot.devicePixelRatioF();
        const QPointF centre = QPointF(overlay.mapTo(&plot, QPoint(0, 0))) + at;
        const QRgb segments = engine::paletteColour(player.colours().segments);
        const QRgb chord = engine::paletteColour(player.colours().chord);
        const QRgb pointRgb = engine::paletteColour(player.colours().point);
        const QRgb wanted = pointColour ? pointRgb : segments;
        QVERIFY(segments != chord && chord != pointRgb && segments != pointRgb);
        if (point) {
            QCOMPARE(shown.pixel((centre * dpr).toPoint()), wanted);
        }
        // The letter: its pixels beyond the disc (9 px across and its rim), all on its side.
        int beside = 0;
        int elsewhere = 0;
        int others = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                if (pixel != segments && pixel != chord && pixel != pointRgb) {
                    continue;
                }
                if (pixel != wanted) {
                    ++others;
                    continue;
                }
                const QPointF offset = (QPointF(x, y) + QPointF(0.5, 0.5)) / dpr - centre;
                if (std::hypot(offset.x(), offset.y()) <= 6.0) {
                    continue;
                }
                const bool onItsSide = offset.x() * across > 0.0 && offset.y() * down > 0.0 &&
                                       std::abs(offset.x()) < 30.0 && std::abs(offset.y()) < 30.0;
                ++(onItsSide ? beside : elsewhere);
            }
        }
        QVERIFY2(beside >= 10 && elsewhere == 0 && others == 0,
                 qPrintable(QStringLiteral("%1 beside, %2 elsewhere, %3 in the other colours")
                                .arg(beside)
                                .arg(elsewhere)
                                .arg(others)));
        player.stop();
    }

    // The curve grows: its own drawing, chords included, builds up step by step in the layer
    // over the veil, and on the last step it is exactly what the set drew on the canvas.
    void theCurveGrowsWithItsChords() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        // The axes alone (a segment value empty draws no set), then the set with chords.
        flow.values().VALa.reset();
        plot.Command2_Click();
        const QImage axes = plot.canvas().image().copy();
        flow.values().VALa = 86.0;
        plot.Command4_Click();
        const QImage drawn = plot.canvas().image().copy();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);

        // The chords, in the colour one above the set's, at the fifth steps that passed both
        // field tests: 36 with every point inside.
        const QRgb chordColour =
            engine::paletteColour(static_cast<curves::PaletteIndex>(flow.values().Miocolor + 1));
        testing_support::PlotRecorder recorder;
        recorder.activate(test::kCalibratedFactor);
        const std::size_t from = recorder.log.events.size();
        recorder.run(true);
        std::vector<testing_support::Event> chords;
        for (std::size_t i = from; i < recorder.log.events.size(); ++i) {
            if (recorder.log.events[i].kind == testing_support::Event::Line) {
                chords.push_back(recorder.log.events[i]);
            }
        }
        QCOMPARE(chords.size(), std::size_t{36});

        while (player.step() < 100) {
            player.advance();
        }
        const QImage atHundred = player.overlay().trailImage().copy();
        const engine::CanvasWidget& canvas = plot.canvas();
        for (const testing_support::Event& c : chords) {
            const QPoint middle = canvas.devicePixel((c.x1 + c.x2) / 2.0f, (c.y1 + c.y2) / 2.0f);
            if (c.step <= 100) {
                QVERIFY2(
                    pixelsOf(atHundred, QRect(middle - QPoint(1, 1), QSize(3, 3)), chordColour) > 0,
                    qPrintable(QStringLiteral("the chord of step %1 is missing").arg(c.step)));
            } else {
                // Not yet played: clear along it, but where earlier chords and dots cross it.
                int clear = 0;
                for (int k = 0; k <= 20; ++k) {
                    const float t = 0.1f + 0.04f * static_cast<float>(k);
                    const QPoint along =
                        canvas.devicePixel(c.x1 + t * (c.x2 - c.x1), c.y1 + t * (c.y2 - c.y1));
                    clear += qAlpha(atHundred.pixel(along)) == 0 ? 1 : 0;
                }
                QVERIFY2(clear >= 3,
                         qPrintable(
                             QStringLiteral("the chord of step %1 shows at step 100").arg(c.step)));
            }
        }

        player.showStep(kLast);
        const QImage& layer = player.overlay().trailImage();
        QCOMPARE(layer.size(), drawn.size());
        int opaque = 0;
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb shown = layer.pixel(x, y);
                const bool set = drawn.pixel(x, y) != axes.pixel(x, y);
                if (qAlpha(shown) != 0) {
                    ++opaque;
                    QVERIFY2((shown | 0xFF000000u) == drawn.pixel(x, y),
                             qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                } else {
                    QVERIFY2(!set, qPrintable(QStringLiteral("(%1, %2) not played").arg(x).arg(y)));
                }
            }
        }
        QVERIFY(opaque > 1000);

        // Back to step 100 by the slider: the same drawing as played to it.
        player.showStep(100);
        QVERIFY(player.overlay().trailImage() == atHundred);
        player.stop();
        QVERIFY(plot.canvas().image() == drawn);
    }

    // What each frame painted, after the frames before it, is what a repaint of the whole window
    // in that state paints: no frame leaves stale pixels of the parts it moved. With swinging
    // segments and chords, played step by step and moved about by the slider.
    void framesPaintWhatAWholeRepaintPaints() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Text1->setText(QStringLiteral("1"));
        plot.Text2->setText(QStringLiteral("2"));
        plot.Command4_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QVERIFY(onScreen(plot) == plot.grab().toImage().convertToFormat(QImage::Format_RGB32));
        QTest::keyClick(&plot, Qt::Key_F5);
        const auto expectWhole = [&](const QString& when) {
            const QImage painted = onScreen(plot);
            const QImage whole = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString wrong = differences(painted, whole);
            QVERIFY2(wrong.isEmpty(), qPrintable(when + ": " + wrong));
        };
        expectWhole(QStringLiteral("step 0"));
        for (int step = 1; step <= kLast; ++step) {
            player.advance();
            expectWhole(QStringLiteral("step %1").arg(step));
        }
        for (const int step : {90, 3, 177, 60, 61, 0, kLast}) {
            player.showStep(step);
            expectWhole(QStringLiteral("moved to step %1").arg(step));
        }
        player.stop();
        expectWhole(QStringLiteral("closed"));
    }

    // The angle's texts, which keep their layouts, paint the pixels a plain QLabel of the same
    // font, size and alignment paints: at every step of a play, and with a text that overflows
    // its label (cut at its edges).
    void angleTextsPaintAsAPlainLabel() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Text1->setText(QStringLiteral("1"));
        plot.Text2->setText(QStringLiteral("2"));
        plot.Command4_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        QVERIFY(player.isShown());
        QLabel& bar = *player.bar().angleLabel();
        QLabel& banner = player.banner();
        const auto expectPlain = [](QLabel& label, const QString& when) {
            QWidget parent;
            parent.setPalette(label.palette());
            QLabel plain(&parent);
            plain.setFont(label.font());
            plain.setAlignment(label.alignment());
            plain.setContentsMargins(label.contentsMargins());
            plain.setAutoFillBackground(label.autoFillBackground());
            plain.setText(label.text());
            plain.resize(label.size());
            const QImage painted = label.grab().toImage();
            const QString wrong = differences(painted, plain.grab().toImage());
            QVERIFY2(wrong.isEmpty(), qPrintable(when + ": " + label.text() + ": " + wrong));
        };
        for (int step = 0;; ++step) {
            expectPlain(bar, QStringLiteral("the bar at step %1").arg(step));
            expectPlain(banner, QStringLiteral("the banner at step %1").arg(step));
            if (step == kLast) {
                break;
            }
            player.advance();
        }
        banner.setText(player::ControlBar::angleText(88.5, 0.999).repeated(3));
        expectPlain(banner, QStringLiteral("an overflowing text"));
        player.stop();
    }

    // The bar's frame along its edges, as frames that repaint only inside the bar leave it on the
    // screen, is the frame a plain QFrame of its shape and size draws.
    void theBarKeepsItsFrame() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        plot.Text1->setText(QStringLiteral("1"));
        plot.Text2->setText(QStringLiteral("2"));
        plot.Command4_Click();
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        for (int step = 1; step <= 20; ++step) {
            player.advance();
        }
        const player::ControlBar& bar = player.bar();
        QWidget parent;
        parent.setPalette(bar.palette());
        QFrame plain(&parent);
        plain.setFrameShape(bar.frameShape());
        plain.setFrameShadow(bar.frameShadow());
        plain.setAutoFillBackground(bar.autoFillBackground());
        plain.resize(bar.size());
        const QImage reference = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = onScreen(plot);
        const qreal dpr = plot.devicePixelRatioF();
        const QPoint at = (QPointF(bar.pos()) * dpr).toPoint();
        QCOMPARE(reference.size(), (QSizeF(bar.size()) * dpr).toSize());
        const int ring = static_cast<int>(std::ceil((bar.frameWidth() + 1) * dpr));
        int differ = 0;
        for (int y = 0; y < reference.height(); ++y) {
            for (int x = 0; x < reference.width(); ++x) {
                const bool edge = x < ring || y < ring || x >= reference.width() - ring ||
                                  y >= reference.height() - ring;
                if (edge && reference.pixel(x, y) != shown.pixel(at + QPoint(x, y))) {
                    ++differ;
                }
            }
        }
        QCOMPARE(differ, 0);
        player.stop();
    }

    // A frame asks Qt to repaint the parts that moved and the new dots, not the window.
    void aFrameRepaintsWhatMoved() {
        test::TestFlow flow;
        test::RecordedMessages messages;
        windows::Form4& plot = openPlot(flow);
        player::ConstructionPlayer& player = plot.player();
        player.setStepInterval(kNever);
        QTest::keyClick(&plot, Qt::Key_F5);
        long long largest = 0;
        for (int step = 1; step <= kLast; ++step) {
            player.advance();
            long long area = 0;
            for (const QRect& rect : player.overlay().lastDamage()) {
                area += static_cast<long long>(rect.width()) * rect.height();
            }
            largest = std::max(largest, area);
        }
        const long long window = static_cast<long long>(plot.width()) * plot.height();
        QVERIFY2(largest * 10 < window,
                 qPrintable(QStringLiteral("%1 of %2 px").arg(largest).arg(window)));
        player.stop();
    }
};

QTEST_MAIN(ConstructionPlayerTest)
#include "construction_player_test.moc"
