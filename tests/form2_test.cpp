// The calibration window on the offscreen platform: its activation, the test figure, the
// clearing rule, the scroll bar's changes and the way on to the segment entry.

#include "app/flow.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "engine/twips.h"
#include "fixture.h"
#include "tests/support/recording.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include <QApplication>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QtTest>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// Fully opaque, since QImage::pixel on a 32-bit image without alpha reports alpha FF; the
// comparisons with == below rely on the whole word matching.
constexpr QRgb kCircleColour = 0xFF800000; // palette 4
constexpr QRgb kAxisColour = 0xFF000000;
// The width in scale units, the same for each factor. The height is the factor times this number,
// so 0.51 gives about 74647.35; coordinateNumbers checks both without any tolerance.
constexpr float kScaleWidth = 146367.359375f;

using Pixels = std::set<std::pair<int, int>>;

// The device pixels of the test circle for a factor, as the real figure draws it and the canvas
// maps it at the scale of that factor.
Pixels circlePixels(engine::CanvasWidget& canvas, double factor) {
    // The canvas handed in is the window's own, and devicePixel maps by its current scale. The
    // scale is therefore borrowed for the mapping and put back at the end, so that a test can ask
    // for the circle of another factor without disturbing the window.
    const float savedWidth = canvas.scaleWidth();
    const float savedHeight = canvas.scaleHeight();
    // The recorder runs the figure on a canvas of its own and logs each dot, so nothing is painted
    // on the window here. Its canvas also supplies the scale that belongs to the factor.
    testing_support::CalibrationRecorder figure;
    figure.COORDINATE(factor);
    canvas.setScaleWidth(figure.canvas.scaleWidth());
    canvas.setScaleHeight(figure.canvas.scaleHeight());
    // Neighbouring dots may fall on the same device pixel. The set keeps one of them, so its size
    // can be compared directly with a count of coloured pixels.
    Pixels pixels;
    for (const testing_support::Event& dot : figure.log.of(testing_support::Event::Dot)) {
        const QPoint p = canvas.devicePixel(dot.x1, dot.y1);
        pixels.insert({p.x(), p.y()});
    }
    canvas.setScaleWidth(savedWidth);
    canvas.setScaleHeight(savedHeight);
    return pixels;
}

// The pixels of a that are not in b and lie clear of the axes.
Pixels only(const Pixels& a, const Pixels& b, const QPoint& axes) {
    Pixels result;
    for (const auto& p : a) {
        // Axis pixels are black or mixed up with the circle's, so a band of two pixels either side
        // of each axis is left out. With the vertical axis at x = 100, a pixel at 102 is dropped
        // and one at 103 may stay.
        if (b.count(p) == 0 && std::abs(p.first - axes.x()) > 2 &&
            std::abs(p.second - axes.y()) > 2) {
            result.insert(p);
        }
    }
    return result;
}

// The pixels must lie inside the image, as QImage::pixel has no valid answer outside it. A result
// equal to pixels.size() means the whole figure is there, and 0 means no trace of it.
int countColour(const QImage& image, const Pixels& pixels, QRgb colour) {
    int n = 0;
    for (const auto& [x, y] : pixels) {
        n += image.pixel(x, y) == colour ? 1 : 0;
    }
    return n;
}

// The ways a user can move the bar. Data rows carry the value, and step() and moveTo() turn it
// into real key or mouse events.
enum class Input { Key, ArrowButton, Trough, Drag };

// Asks the bar's current style where a part lies, in the bar's own coordinates. The option is
// filled by hand because QScrollBar keeps initStyleOption protected. It has to mirror the live
// position and range, or the thumb and the trough either side of it would be reported in the wrong
// place.
QRect scrollPart(engine::HScrollBar& bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal) {
        option.state |= QStyle::State_Horizontal;
    }
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

// A move has no button that caused it, hence NoButton, but it must name the left button as held
// down: a scroll bar goes by that to take the move as part of a drag.
void sendMove(engine::HScrollBar& bar, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), bar.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
}

// Drags the thumb with the mouse from where it stands to the value.
void dragTo(engine::HScrollBar& bar, int value) {
    const QRect groove = scrollPart(bar, QStyle::SC_ScrollBarGroove);
    const QRect thumb = scrollPart(bar, QStyle::SC_ScrollBarSlider);
    // The thumb can travel only the groove's length less its own. With a span of 290 pixels and
    // the range 1 to 30, each value is 10 pixels apart: value 5 stands at 40 and value 17 at 160,
    // so the mouse has to move by 120.
    const int span = groove.width() - thumb.width();
    const int from =
        QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), bar.value(), span);
    const int to = QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), value, span);
    // The press lands in the middle of the thumb, so the drag takes hold of it and is not a click
    // in the trough. The moves after it are relative to this point.
    const QPoint start = thumb.center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, start);
    // A stop halfway makes the thumb pass over values in between, so a bar that reported each of
    // them would show up in the tests that count changes.
    sendMove(bar, start + QPoint((to - from) / 2, 0));
    sendMove(bar, start + QPoint(to - from, 0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, start + QPoint(to - from, 0));
}

// Holds the thumb down, moves it and lets it go, as a drag does.
void slideTo(engine::HScrollBar& bar, int value) {
    // Goes through the slider's own interface without mouse geometry, so no rounding to pixels
    // comes in. The Change is expected when the thumb is let go, not at the new position.
    bar.setSliderDown(true);
    bar.setSliderPosition(value);
    bar.setSliderDown(false);
}

// One user step of the bar by the given input, towards the value `to`.
void step(engine::HScrollBar& bar, Input input, bool up) {
    switch (input) {
    case Input::Key:
        // Keys go to the focused widget, so the caller must give the bar the focus first. A failed
        // QCOMPARE returns from this helper alone, which is why callers look at currentTestFailed
        // afterwards.
        QCOMPARE(QApplication::focusWidget(), &bar);
        QTest::keyClick(QApplication::focusWidget(), up ? Qt::Key_Right : Qt::Key_Left);
        return;
    case Input::ArrowButton:
        QTest::mouseClick(
            &bar, Qt::LeftButton, {},
            scrollPart(bar, up ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine)
                .center());
        return;
    // The page step is 1, so a click in the trough moves the bar as far as an arrow button does.
    case Input::Trough:
        QTest::mouseClick(
            &bar, Qt::LeftButton, {},
            scrollPart(bar, up ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage)
                .center());
        return;
    case Input::Drag:
        dragTo(bar, bar.value() + (up ? 1 : -1));
        return;
    }
}

// Moves the bar to the value as the user would, one Change per step (the whole way for a drag).
void moveTo(engine::HScrollBar& bar, int value, Input input) {
    QSignalSpy changes(&bar, &engine::HScrollBar::Change);
    // A drag covers the whole distance in one go and must give a single Change. The loop below
    // then finds the value already reached and does not run.
    if (input == Input::Drag && bar.value() != value) {
        dragTo(bar, value);
        QCOMPARE(bar.value(), value);
        QCOMPARE(changes.count(), 1);
    }
    // Each turn must move the bar by exactly one and add one Change. If a step fails to move it,
    // the comparison returns from the helper, so the loop cannot spin for ever.
    while (bar.value() != value) {
        const int before = bar.value();
        const int changesBefore = static_cast<int>(changes.count());
        step(bar, input, value > before);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bar.value(), before + (value > before ? 1 : -1));
        QCOMPARE(changes.count(), changesBefore + 1);
    }
}

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Input)

class Form2Test : public QObject {
    Q_OBJECT

    test::TestFlow flow;
    test::RecordedMessages recorded;
    // Another name for the recorder's own list, so clearing it in init() empties the recorder as
    // well. It is declared after recorded because members are initialised in order of declaration.
    QStringList& messages = recorded.texts;

    windows::Form2& form() { return flow.form2(); }
    engine::CanvasWidget& canvas() { return flow.form2().canvas(); }
    QImage image() { return canvas().image(); }
    // Depends on the centre and scale of the latest activation or Change, so it has to be asked
    // for after the step under test.
    QPoint axesPixel() { return canvas().devicePixel(form().m.CX, form().m.CY); }

    // Puts the bar at the value with its Change handler run, then activates afresh on a clean
    // canvas, as when the user comes back to the window.
    void reactivateAt(int value) {
        // The drag may change the factor and draw, so the canvas is cleared after it. The
        // activation then sets the factor back to the start value but leaves the bar alone: after
        // reactivateAt(7) the bar stands at 7 while the factor is 0.51.
        dragTo(*form().HScroll1, value);
        QCOMPARE(form().HScroll1->value(), value);
        canvas().clear();
        form().Form_Activate();
    }

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        // Numbers are shown through the default locale, so Italian gives a decimal comma. It is
        // set before the window is shown, because showing it activates it and fills the text box.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        flow.show(flow.form2());
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    // Runs before each test and each data row, so messages from one row are not counted in the
    // next. The window, the bar and the factor carry over, and tests set the state they need.
    void init() { messages.clear(); }

    // Has to stay the first test after initTestCase: slots run in order of declaration, and it
    // expects the bar still at 1 with the focus given by the first opening. It leaves the bar at 1
    // again.
    void firstOpenFocusesTheBar() {
        QVERIFY(form().isMaximized());
        QCOMPARE(QApplication::activeWindow(), &form());
        QCOMPARE(QApplication::focusWidget(), form().HScroll1);
        // So the arrow keys move it straight away, one step each.
        QSignalSpy changes(form().HScroll1, &engine::HScrollBar::Change);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(form().HScroll1->value(), 2);
        QCOMPARE(changes.count(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(form().HScroll1->value(), 1);
        QCOMPARE(changes.count(), 2);
    }

    void controlsBeforeTheFirstActivation() {
        // A second window that is never shown, so its controls still hold their initial texts.
        // Text1 reads "Text1" here, whereas in the window under test the activation has already
        // replaced it with the factor.
        windows::Form2 fresh(flow, flow.values());
        QCOMPARE(fresh.windowTitle(), QStringLiteral("Form2"));
        QVERIFY(fresh.opensMaximised());
        QCOMPARE(fresh.restoredClientSize(), engine::twipsSize(9855, 6840));
        QCOMPARE(fresh.Text1->text(), QStringLiteral("Text1"));
        QCOMPARE(fresh.Label1->text(), QStringLiteral("Per calibrare l' impostazione corretta "
                                                      "della risoluzione dello SCHERMO"));
        QCOMPARE(fresh.Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(fresh.Command2->text(),
                 QStringLiteral("KLICCARE  sulla barra di scorrimento fino a che la figura  "
                                "risulti una CIRCONFERENZA"));
        QCOMPARE(fresh.Command2->palette().color(QPalette::Button), QColor(255, 192, 128));
        QCOMPARE(fresh.Command1->text(), QStringLiteral("OK - continua"));
        QCOMPARE(fresh.Command3->text(), QStringLiteral("ESCI"));
        QCOMPARE(fresh.HScroll1->minimum(), 1);
        QCOMPARE(fresh.HScroll1->maximum(), 30);
        QCOMPARE(fresh.HScroll1->value(), 1);
        QCOMPARE(fresh.HScroll1->singleStep(), 1);
        QCOMPARE(fresh.HScroll1->pageStep(), 1);
        const std::vector<std::pair<QWidget*, QRect>> places = {
            {fresh.Label1, engine::twipsRect(360, 240, 9135, 495)},
            {fresh.HScroll1, engine::twipsRect(480, 1080, 5895, 255)},
            {fresh.Command2, engine::twipsRect(360, 1560, 6255, 735)},
            {fresh.Text1, engine::twipsRect(360, 2880, 735, 375)},
            {fresh.Command1, engine::twipsRect(3120, 2880, 1575, 615)},
            {fresh.Command3, engine::twipsRect(360, 4080, 1695, 615)},
        };
        for (const auto& [control, place] : places) {
            QCOMPARE(control->geometry(), place);
        }
    }

    void bannerCaptionFitsItsBox() {
        engine::Button& banner = *form().Command2;
        QStyleOptionButton option;
        option.initFrom(&banner);
        const QRect contents =
            banner.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &banner);
        // Lays the caption out with word wrap in the width of the contents area. The resulting
        // rectangle grows past that area if the lines need more height or a word is too wide, and
        // contains() then fails.
        const QRect needed = banner.fontMetrics().boundingRect(
            contents, Qt::AlignCenter | Qt::TextWordWrap, banner.text());
        QVERIFY2(contents.contains(needed), "the caption spills out of the button");
        QVERIFY(needed.height() > banner.fontMetrics().height()); // it did wrap
    }

    void tabOrder() {
        // Starting from the bar, five Tabs visit the other four controls and come back to it,
        // which also shows that the order is a closed ring. Each key goes to the widget the
        // previous Tab reached.
        form().HScroll1->setFocus();
        const QList<QWidget*> order = {form().Text1, form().Command1, form().Command2,
                                       form().Command3, form().HScroll1};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void activationShowsTheFactor_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy) << "0,51";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "0.51";
    }

    void activationShowsTheFactor() {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        // The locale must be in place before the activation, which writes the text. It is put back
        // straight after, ahead of the comparisons, because a failing one leaves the test at once
        // and later tests count on Italian.
        QLocale::setDefault(locale);
        reactivateAt(7);
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        QCOMPARE(flow.values().Incr, windows::Form2::kStartFactor);
        QCOMPARE(form().Text1->text(), shown);
        COMPARE_FLOAT_EXACT(form().m.P1, 3.1415927f / 180.0f);

        const QImage drawn = image();
        const Pixels circle = circlePixels(canvas(), windows::Form2::kStartFactor);
        QCOMPARE(countColour(drawn, circle, kCircleColour), static_cast<int>(circle.size()));
        // Not the figure of the factor the bar stands at.
        const Pixels other = only(circlePixels(canvas(), test::factorAt(7)), circle, axesPixel());
        // Guards the next check: if the two circles nearly coincided, finding none of the other's
        // pixels would prove nothing.
        QVERIFY(other.size() > 500);
        QCOMPARE(countColour(drawn, other, kCircleColour), 0);
        // The axes through the centre, black away from the circle.
        for (const float y : {0.0f, canvas().scaleHeight() * 0.5f, canvas().scaleHeight() - 1.0f}) {
            const QPoint p = canvas().devicePixel(form().m.CX, y);
            const bool black = drawn.pixel(p.x(), p.y()) == kAxisColour ||
                               drawn.pixel(p.x() - 1, p.y()) == kAxisColour ||
                               drawn.pixel(p.x() + 1, p.y()) == kAxisColour;
            QVERIFY2(black, qPrintable(QString::number(p.y())));
        }
        // The point at 40000 lies about 53184 units left of the centre, beyond the radius of
        // roughly 36367, so the circle cannot cover the axis there.
        for (const float x : {0.0f, 40000.0f, canvas().scaleWidth() - 1.0f}) {
            const QPoint p = canvas().devicePixel(x, form().m.CY);
            QVERIFY(drawn.pixel(p.x(), p.y()) == kAxisColour ||
                    drawn.pixel(p.x(), p.y() - 1) == kAxisColour ||
                    drawn.pixel(p.x(), p.y() + 1) == kAxisColour);
        }
        // Inside the circle, off the axes, the canvas stays clear.
        const QPoint inside = canvas().devicePixel(form().m.CX + 10000.0f, form().m.CY + 10000.0f);
        QCOMPARE(drawn.pixel(inside), engine::windowColour().rgb());
    }

    void coordinateNumbers() {
        reactivateAt(1);
        COMPARE_FLOAT_EXACT(canvas().scaleWidth(), kScaleWidth);
        COMPARE_FLOAT_EXACT(canvas().scaleHeight(),
                            static_cast<float>(windows::Form2::kStartFactor * 146367.359375));
        QVERIFY(std::abs(canvas().scaleHeight() - 74647.35f) < 0.01f);
        // Half the width plus 20000: 73183.6796875 + 20000 = 93183.6796875. The figure therefore
        // sits right of the middle, while the vertical centre is exactly half the height.
        COMPARE_FLOAT_EXACT(form().m.CX, 93183.6796875f);
        COMPARE_FLOAT_EXACT(form().m.CY, canvas().scaleHeight() / 2.0f);
        QVERIFY(std::abs(form().m.CY - 37323.68f) < 0.01f);
        // The circle touches neither edge.
        const float radius = 36367.363f;
        QVERIFY(form().m.CY - radius > 0.0f);
        QVERIFY(form().m.CY + radius < canvas().scaleHeight());
        QVERIFY(form().m.CX + radius < canvas().scaleWidth());
        QVERIFY(form().m.CX - radius > 0.0f);

        // Starts at 2 because the bar already stands at 1, and sliding to the same value would
        // bring no Change. Only the height and the vertical centre follow the factor; the width
        // and CX must stay put.
        for (int value = 2; value <= 30; ++value) {
            slideTo(*form().HScroll1, value);
            COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(value));
            COMPARE_FLOAT_EXACT(canvas().scaleWidth(), kScaleWidth);
            COMPARE_FLOAT_EXACT(canvas().scaleHeight(),
                                static_cast<float>(test::factorAt(value) * 146367.359375));
            COMPARE_FLOAT_EXACT(form().m.CX, 93183.6796875f);
            COMPARE_FLOAT_EXACT(form().m.CY, canvas().scaleHeight() / 2.0f);
        }
        COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(30));
    }

    void oneChangePerUserChange_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<bool>("up");
        const std::pair<const char*, Input> inputs[] = {{"arrow key", Input::Key},
                                                        {"arrow button", Input::ArrowButton},
                                                        {"trough", Input::Trough},
                                                        {"drag", Input::Drag}};
        for (const auto& [name, input] : inputs) {
            QTest::addRow("%s, left", name) << input << false;
            QTest::addRow("%s, right", name) << input << true;
        }
    }

    void oneChangePerUserChange() {
        QFETCH(Input, input);
        QFETCH(bool, up);
        engine::HScrollBar& bar = *form().HScroll1;
        // From 5 there is room to step either way. The spy is created after this drag, so the
        // drag's own Change is not counted.
        dragTo(bar, 5);
        bar.setFocus();
        QSignalSpy changes(&bar, &engine::HScrollBar::Change);
        step(bar, input, up);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bar.value(), up ? 6 : 4);
        QCOMPARE(changes.count(), 1);
        COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(bar.value()));
        // Fifteen significant digits in the default locale hide the binary tail of the factor, so
        // 0.55 reads "0,55".
        QCOMPARE(form().Text1->text(), QLocale().toString(test::factorAt(bar.value()), 'g', 15));
    }

    // Styles that follow a desktop where a click in the trough warps the thumb there: the left
    // button in some, the middle button in most (Fusion's own hint), shift with the left button
    // where the left click steps. Whatever the style, each click is one step.
    void troughClickStepsUnderAStyleThatJumps_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("jumpingHint");
        // No style hint has this number, so these rows keep the application's style and exercise
        // whatever it does by itself.
        const int none = -1;
        const int left = QStyle::SH_ScrollBar_LeftClickAbsolutePosition;
        const int middle = QStyle::SH_ScrollBar_MiddleClickAbsolutePosition;
        QTest::newRow("middle, application style")
            << Qt::MiddleButton << Qt::KeyboardModifiers() << none;
        QTest::newRow("shift+left, application style")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << none;
        QTest::newRow("left, left-jumping style")
            << Qt::LeftButton << Qt::KeyboardModifiers() << left;
        QTest::newRow("shift+left, left-jumping style")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << left;
        QTest::newRow("middle, middle-jumping style")
            << Qt::MiddleButton << Qt::KeyboardModifiers() << middle;
        QTest::newRow("middle, left-jumping style")
            << Qt::MiddleButton << Qt::KeyboardModifiers() << left;
    }

    void troughClickStepsUnderAStyleThatJumps() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, jumpingHint);
        // Answers yes to the one hint under test and passes the others to the base style, so the
        // bar looks and measures as usual and differs only in what a click in the trough is meant
        // to do.
        class JumpingStyle : public QProxyStyle {
        public:
            explicit JumpingStyle(int jumping) : jumping_(jumping) {}
            int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* data) const override {
                return static_cast<int>(hint) == jumping_
                           ? 1
                           : QProxyStyle::styleHint(hint, option, widget, data);
            }

        private:
            int jumping_;
        } style(jumpingHint);
        engine::HScrollBar& bar = *form().HScroll1;
        // The middle of the range leaves a trough on both sides of the thumb, for the two clicks
        // that follow.
        slideTo(bar, 15);
        if (jumpingHint >= 0) {
            bar.setStyle(&style);
        }
        QSignalSpy changes(&bar, &engine::HScrollBar::Change);
        // At the far ends of the trough, where a jump would go furthest.
        QTest::mouseClick(&bar, button, modifiers,
                          scrollPart(bar, QStyle::SC_ScrollBarAddPage).topRight());
        // A jump to the far end would land near 30, so 16 tells a step from a jump. The second
        // click, at the other end, must likewise give 15 and not a value near 1.
        QCOMPARE(bar.value(), 16);
        QCOMPARE(changes.count(), 1);
        QTest::mouseClick(&bar, button, modifiers,
                          scrollPart(bar, QStyle::SC_ScrollBarSubPage).topLeft());
        QCOMPARE(bar.value(), 15);
        QCOMPARE(changes.count(), 2);
        COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(15));
        bar.setStyle(nullptr);
    }

    void dragOverManyValuesIsOneChange() {
        engine::HScrollBar& bar = *form().HScroll1;
        dragTo(bar, 3);
        QSignalSpy changes(&bar, &engine::HScrollBar::Change);
        dragTo(bar, 17);
        QCOMPARE(bar.value(), 17);
        QCOMPARE(changes.count(), 1);
        // The same held down by hand.
        bar.setSliderDown(true);
        // While the thumb is held, passing 12 and 9 adds no Change. Letting go at 9 brings the
        // single one, and the factor follows the final value.
        bar.setSliderPosition(12);
        bar.setSliderPosition(9);
        QCOMPARE(changes.count(), 1);
        bar.setSliderDown(false);
        QCOMPARE(bar.value(), 9);
        QCOMPARE(changes.count(), 2);
        COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(9));
    }

    // The rows fit a rule on the factor, not on the bar's direction. Activation sets 0.51, so
    // going from 10 to 9 still raises the factor and the old circle stays. Going from 2 to 1
    // lowers it from 0.55 to 0.53, and the canvas is cleared.
    void clearingRule_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("activatedAt");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<bool>("keeps");
        const std::pair<const char*, Input> inputs[] = {{"key", Input::Key},
                                                        {"arrow button", Input::ArrowButton},
                                                        {"trough", Input::Trough},
                                                        {"drag", Input::Drag}};
        for (const auto& [name, input] : inputs) {
            QTest::addRow("1 to 2 keeps, %s", name) << input << 1 << QList<int>{2} << true;
            QTest::addRow("2 to 1 clears, %s", name) << input << 1 << QList<int>{2, 1} << false;
            QTest::addRow("at 10, 10 to 9 keeps, %s", name) << input << 10 << QList<int>{9} << true;
            QTest::addRow("at 10, 9 to 8 clears, %s", name)
                << input << 10 << QList<int>{9, 8} << false;
        }
    }

    void clearingRule() {
        QFETCH(Input, input);
        QFETCH(int, activatedAt);
        QFETCH(QList<int>, moves);
        QFETCH(bool, keeps);
        reactivateAt(activatedAt);
        engine::HScrollBar& bar = *form().HScroll1;
        bar.setFocus();
        // Replays all the moves but the last, which is the one under test. A row with a single
        // move skips the loop, so the earlier circle is the one drawn by the activation.
        for (qsizetype i = 0; i + 1 < moves.size(); ++i) {
            moveTo(bar, moves[i], input);
            QVERIFY(!QTest::currentTestFailed());
        }
        const double before = flow.values().Incr;
        // Taken at the scale of the earlier factor, because pixels already painted stay where they
        // were when the scale changes. The check after it makes sure that circle is really there
        // before the last move.
        const Pixels earlier = circlePixels(canvas(), before);
        QCOMPARE(countColour(image(), earlier, kCircleColour), static_cast<int>(earlier.size()));

        moveTo(bar, moves.last(), input);
        QVERIFY(!QTest::currentTestFailed());
        COMPARE_DOUBLE_EXACT(flow.values().Incr, test::factorAt(moves.last()));
        const Pixels now = circlePixels(canvas(), flow.values().Incr);
        QCOMPARE(countColour(image(), now, kCircleColour), static_cast<int>(now.size()));
        // Pixels shared with the new circle or close to the axes are painted again in either case
        // and say nothing about clearing. Of the rest, all must remain or none.
        const Pixels gone = only(earlier, now, axesPixel());
        QVERIFY(gone.size() > 100);
        QCOMPARE(countColour(image(), gone, kCircleColour),
                 keeps ? static_cast<int>(gone.size()) : 0);
    }

    void bannerDoesNothing() {
        reactivateAt(4);
        const QImage drawnBefore = image();
        const QString shownBefore = form().Text1->text();
        // The bar stands at 4 with the factor at 0.51, so any recalculation from the bar would
        // show in the factor, the text or the picture.
        QSignalSpy changes(form().HScroll1, &engine::HScrollBar::Change);
        QTest::mouseClick(form().Command2, Qt::LeftButton);
        form().Command2->setFocus();
        QTest::keyClick(form().Command2, Qt::Key_Space);
        QTest::keyClick(form().Command2, Qt::Key_Return);
        QCOMPARE(flow.values().Incr, windows::Form2::kStartFactor);
        QCOMPARE(form().Text1->text(), shownBefore);
        QCOMPARE(form().HScroll1->value(), 4);
        QCOMPARE(changes.count(), 0);
        QVERIFY(messages.isEmpty());
        QCOMPARE(image(), drawnBefore);
        QCOMPARE(QApplication::activeWindow(), &form());
    }

    void figureSurvivesBeingCoveredAndHidden() {
        reactivateAt(1);
        {
            // The cover is destroyed at the end of the block, so the window is uncovered again
            // before it is hidden.
            QWidget cover;
            cover.setGeometry(form().geometry());
            cover.show();
            QVERIFY(QTest::qWaitForWindowActive(&cover));
        }
        form().hide();
        QCoreApplication::processEvents();
        form().showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        // What the window paints, not only what it keeps.
        const QImage painted = canvas().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const Pixels circle = circlePixels(canvas(), windows::Form2::kStartFactor);
        QCOMPARE(countColour(painted, circle, kCircleColour), static_cast<int>(circle.size()));
        // The offscreen platform leaves no window active after the hiding; the user would click.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        form().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form());
    }

    // The caption is opaque in the window colour: what the canvas holds behind it (here a
    // thick band of the circle's colour) does not show through.
    void labelHidesTheCanvasBehindIt() {
        reactivateAt(1);
        engine::CanvasWidget& c = canvas();
        const QRect label(c.mapFromGlobal(form().Label1->mapToGlobal(QPoint(0, 0))),
                          form().Label1->size());
        // With the scale equal to the size in pixels, one unit is one pixel, and the label's
        // rectangle can be used directly as drawing coordinates.
        c.setScaleWidth(static_cast<float>(c.width()));
        c.setScaleHeight(static_cast<float>(c.height()));
        // The band is centred on the label and four pixels thicker than it is high, so it reaches
        // about two pixels beyond it above and below, as the line's ends do at the sides.
        c.setPenWidth(label.height() + 4);
        const float y = static_cast<float>(label.center().y());
        c.line(static_cast<float>(label.left() - 2), y, static_cast<float>(label.right() + 2), y,
               4);
        QCoreApplication::processEvents();
        const QImage behind = image().copy(label);
        int banded = 0;
        for (int j = 0; j < behind.height(); ++j) {
            for (int i = 0; i < behind.width(); ++i) {
                banded += behind.pixel(i, j) == kCircleColour ? 1 : 0;
            }
        }
        // Each canvas pixel behind the label must carry the band. Without this, finding none of
        // the colour in the painted window would prove nothing.
        QCOMPARE(banded, label.width() * label.height());
        const QImage shown =
            form().grab(form().Label1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        int showing = 0;
        for (int j = 0; j < shown.height(); ++j) {
            for (int i = 0; i < shown.width(); ++i) {
                showing += shown.pixel(i, j) == kCircleColour ? 1 : 0;
            }
        }
        QCOMPARE(showing, 0);
        QCOMPARE(shown.pixel(0, 0), engine::windowColour().rgb());
        reactivateAt(1); // the scale and pen of the calibration again
    }

    // The limit itself must not pass: 0.53 is refused and 0.55 accepted. To get 0.53 the bar goes
    // to 2 and back, because it stands at 1 after the activation and needs a Change to leave 0.51.
    void continueNeedsAFactorAbove053_data() {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<bool>("passes");
        QTest::newRow("0.51 after the activation") << QList<int>{} << false;
        QTest::newRow("0.53 at value 1") << QList<int>{2, 1} << false;
        QTest::newRow("0.55 at value 2") << QList<int>{2} << true;
    }

    void continueNeedsAFactorAbove053() {
        QFETCH(QList<int>, moves);
        QFETCH(bool, passes);
        // Makes this window the flow's latest one again whatever ran before, since lastActive() is
        // compared below.
        flow.show(form());
        reactivateAt(1);
        for (int value : moves) {
            moveTo(*form().HScroll1, value, Input::ArrowButton);
            QVERIFY(!QTest::currentTestFailed());
        }
        QTest::mouseClick(form().Command1, Qt::LeftButton);
        if (passes) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(flow.lastActive(), &flow.form3());
            QVERIFY(flow.form3().isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), &flow.form3());
        } else {
            // The text arrives in the recorder, and comparing the whole list also shows that it
            // was given exactly once.
            QCOMPARE(messages, QStringList{QStringLiteral("Impostare la risoluzione SCHERMO")});
            QCOMPARE(flow.lastActive(), &form());
            QCOMPARE(QApplication::activeWindow(), &form());
            // Goes through the top-level widgets that exist, so the check holds both when there is
            // no Form3 yet and when there is one that is hidden.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                QVERIFY(qobject_cast<windows::Form3*>(window) == nullptr || !window->isVisible());
            }
        }
    }
};

// Supplies main() with a QApplication and runs the private slots in order of declaration. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(Form2Test)
#include "form2_test.moc"
