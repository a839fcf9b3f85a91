// The window flow on the offscreen platform: which showings and activations run a window's
// Activate, and the start window.
//
// Activations are counted by their effects: each one of the plot window adds a curve set and so
// raises Miocolor by one; each one of the calibration window puts Incr back to 0.51.

#include "app/flow.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/toolkit.h"
#include "engine/twips.h"
#include "fixture.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Long enough for any activation the platform still has queued to arrive.
constexpr int kSettleMs = 200;

// Closes every modal message box as soon as it is up, noting its caption and text.
class BoxCloser : public QObject {
public:
    BoxCloser() {
        connect(&timer_, &QTimer::timeout, this, &BoxCloser::poll);
        timer_.start(10);
    }

    QStringList texts;
    QStringList captions;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        texts << box->text();
        captions << box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer_;
};

// A platform that, while refusing is set, leaves a form that was asked to become active as it is,
// as a compositor may.
class RefusingFlow : public test::TestFlow {
public:
    bool refusing = false;

protected:
    void requestActivation(engine::Form& form) override {
        if (!refusing) {
            test::TestFlow::requestActivation(form);
        }
    }
};

} // namespace

class FlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowRunsActivateOnce();
    void aButtonShowingAFormAgainRunsItsActivateAgain();
    void avantiTwiceOnForm1ActivatesForm2TwiceWithOneForm2();
    void showingTheActiveFormRunsNothing();
    void aMessageBoxClosingRunsNothing();
    void aMessageBoxInsideActivateDoesNotStartASecondOne();
    void userActivationOfAnotherFormRunsItsActivateOnce();
    void aClickOnAButtonOfAFormBehindActivatesEachFormOnce();
    void comingBackToTheActiveFormRunsNothing();
    void anActivationWithheldLeavesTheProgramGoingOnAndActivatesWhenGranted();
    void aMinimisedFormComesBackInItsStateAndActivatesOnce();
    void form1IsTheStartWindow();
    void theCanvasesBehindArePackedAndShownAsTheyWere();

private:
    short colour() { return flow_->values().Miocolor; }
    void settle() { QTest::qWait(kSettleMs); }

    std::unique_ptr<test::TestFlow> flow_;
    // Recording, until a test lets the real message boxes come up.
    std::unique_ptr<test::RecordedMessages> messages_;
};

// Each window that comes to the front leaves the canvases behind it packed; painted again, the
// plot shows exactly the pixels it held.
void FlowTest::theCanvasesBehindArePackedAndShownAsTheyWere() {
    test::enterSegments(*flow_);
    windows::Form2& form2 = flow_->form2();
    flow_->show(form2);
    QVERIFY(!form2.canvas().imagePacked());
    windows::Form4& form4 = flow_->form4();
    flow_->show(form4);
    QVERIFY(form2.canvas().imagePacked());
    QVERIFY(!form4.canvas().imagePacked());
    const QImage plot = form4.canvas().image().copy(form4.canvas().rect());

    flow_->show(form2);
    QVERIFY(form4.canvas().imagePacked());
    QVERIFY(!form2.canvas().imagePacked());
    const QImage shown = form4.canvas().grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, plot);
}

void FlowTest::initTestCase() {
    engine::prepareToolkit();
}

void FlowTest::init() {
    messages_ = std::make_unique<test::RecordedMessages>();
    flow_ = std::make_unique<test::TestFlow>();
}

void FlowTest::cleanup() {
    flow_.reset();
    messages_.reset();
}

void FlowTest::firstShowRunsActivateOnce() {
    test::enterSegments(*flow_);
    windows::Form4& form4 = flow_->form4();
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    QVERIFY(form4.isVisible());
    QVERIFY(form4.isMaximized());
    settle();
    QCOMPARE(colour(), short(1));
    QCOMPARE(flow_->lastActive(), &form4);

    windows::Form2& form2 = flow_->form2();
    flow_->values().Incr = 0.9;
    flow_->show(form2);
    QCOMPARE(flow_->values().Incr, windows::Form2::kStartFactor);
    flow_->values().Incr = 0.9;
    settle();
    QCOMPARE(flow_->values().Incr, 0.9);
    QCOMPARE(colour(), short(1));
}

void FlowTest::aButtonShowingAFormAgainRunsItsActivateAgain() {
    test::enterSegments(*flow_);
    windows::Form3& form3 = flow_->form3();
    windows::Form4& form4 = flow_->form4();
    flow_->show(form3);
    QTest::mouseClick(form3.Command2, Qt::LeftButton); // "AVANTI"
    QCOMPARE(colour(), short(1));
    QTest::mouseClick(form4.Command1, Qt::LeftButton); // "RIPRENDI i dati"
    QCOMPARE(flow_->lastActive(), &form3);
    QTest::mouseClick(form3.Command2, Qt::LeftButton);
    QCOMPARE(colour(), short(2));
    settle();
    QCOMPARE(colour(), short(2));
    QCOMPARE(&flow_->form4(), &form4);
    QVERIFY(messages_->texts.isEmpty());
}

void FlowTest::avantiTwiceOnForm1ActivatesForm2TwiceWithOneForm2() {
    windows::Form1& form1 = flow_->form1();
    flow_->show(form1);
    QTest::mouseClick(form1.Command1, Qt::LeftButton);
    windows::Form2& form2 = flow_->form2();
    QVERIFY(form2.isVisible());
    QCOMPARE(flow_->values().Incr, windows::Form2::kStartFactor);
    flow_->values().Incr = 0.9;

    // The user comes back to the start window and presses "AVANTI" again.
    form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    QCOMPARE(flow_->lastActive(), &form1);
    QCOMPARE(flow_->values().Incr, 0.9);
    QTest::mouseClick(form1.Command1, Qt::LeftButton);
    QCOMPARE(flow_->values().Incr, windows::Form2::kStartFactor);
    QCOMPARE(&flow_->form2(), &form2);
    QVERIFY(QTest::qWaitForWindowActive(&form2));

    int forms2 = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        forms2 += qobject_cast<windows::Form2*>(widget) != nullptr ? 1 : 0;
    }
    QCOMPARE(forms2, 1);
}

void FlowTest::showingTheActiveFormRunsNothing() {
    test::enterSegments(*flow_);
    windows::Form4& form4 = flow_->form4();
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    flow_->show(form4);
    settle();
    QCOMPARE(colour(), short(1));

    windows::Form2& form2 = flow_->form2();
    flow_->show(form2);
    flow_->values().Incr = 0.9;
    flow_->show(form2);
    settle();
    QCOMPARE(flow_->values().Incr, 0.9);
    QCOMPARE(colour(), short(1));
}

void FlowTest::aMessageBoxClosingRunsNothing() {
    test::enterSegments(*flow_);
    windows::Form4& form4 = flow_->form4();
    flow_->show(form4);
    QVERIFY(QTest::qWaitForWindowActive(&form4));
    QCOMPARE(colour(), short(1));

    messages_.reset();
    BoxCloser closer;
    engine::MsgBox(QStringLiteral("prova"));
    QCOMPARE(closer.texts, QStringList{QStringLiteral("prova")});
    QCOMPARE(closer.captions, QStringList{QStringLiteral("MORVENTA")});
    settle();
    QCOMPARE(colour(), short(1));
    QCOMPARE(flow_->lastActive(), &form4);
}

void FlowTest::aMessageBoxInsideActivateDoesNotStartASecondOne() {
    test::enterSegments(*flow_);
    windows::Form4& form4 = flow_->form4();
    form4.Text2->setText(QStringLiteral("x"));
    messages_.reset();
    BoxCloser closer;
    flow_->show(form4);
    settle();
    QCOMPARE(closer.texts, QStringList{QStringLiteral("Incremento AB non \u00e8 un numero")});
    QCOMPARE(form4.Text2->text(), QStringLiteral("0"));
    QCOMPARE(colour(), short(1));
}

void FlowTest::userActivationOfAnotherFormRunsItsActivateOnce() {
    test::enterSegments(*flow_);
    windows::Form2& form2 = flow_->form2();
    windows::Form4& form4 = flow_->form4();
    flow_->show(form2);
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    flow_->values().Incr = 0.9;

    form2.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form2));
    QCOMPARE(flow_->values().Incr, windows::Form2::kStartFactor);
    flow_->values().Incr = 0.9;
    settle();
    QCOMPARE(flow_->values().Incr, 0.9);
    QCOMPARE(colour(), short(1));

    form4.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form4));
    QCOMPARE(colour(), short(2));
    settle();
    QCOMPARE(colour(), short(2));
    QCOMPARE(flow_->values().Incr, 0.9);
}

// The click that presses "AVANTI" on the entry window behind the plot also brings that window to
// the front; its activation may reach the program after the click's handler has begun showing
// the plot again. Either way each window is activated once.
void FlowTest::aClickOnAButtonOfAFormBehindActivatesEachFormOnce() {
    test::enterSegments(*flow_);
    windows::Form3& form3 = flow_->form3();
    windows::Form4& form4 = flow_->form4();
    flow_->show(form3);
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    form3.Text1->setBackColor(Qt::red);

    form3.activateWindow(); // delivered only once the click's handler lets events through
    QTest::mouseClick(form3.Command2, Qt::LeftButton);
    QCOMPARE(colour(), short(2));
    settle();
    QCOMPARE(colour(), short(2));
    QCOMPARE(form3.Text1->backColor(), QColor(Qt::white));
    QVERIFY(form4.isActiveWindow());
    QCOMPARE(flow_->lastActive(), &form4);

    // And from there on a message box closing still runs nothing.
    messages_.reset();
    BoxCloser closer;
    engine::MsgBox(QStringLiteral("prova"));
    settle();
    QCOMPARE(closer.texts.size(), 1);
    QCOMPARE(colour(), short(2));
}

// The platform grants the activation only well after the flow stops waiting for it: the click
// that showed the plot ends first, without its Activate, input is handled meanwhile, and the
// Activate runs once, when the plot does become active.
void FlowTest::anActivationWithheldLeavesTheProgramGoingOnAndActivatesWhenGranted() {
    auto refusingFlow = std::make_unique<RefusingFlow>();
    RefusingFlow& flow = *refusingFlow;
    flow_ = std::move(refusingFlow);
    test::enterSegments(*flow_);
    windows::Form3& form3 = flow.form3();
    windows::Form4& form4 = flow.form4();
    flow.show(form4);
    flow.show(form3);
    QCOMPARE(colour(), short(1));

    flow.refusing = true;
    // Four times as long as the flow waits for an activation.
    bool granted = false;
    QTimer::singleShot(2000, &form4, [&form4, &granted] {
        granted = true;
        form4.activateWindow();
    });
    QTest::mouseClick(form3.Command2, Qt::LeftButton); // "AVANTI"
    QVERIFY2(!granted, "the click waited for the activation");
    QVERIFY(form3.isActiveWindow());
    QCOMPARE(colour(), short(1));

    // The user goes on meanwhile: the plot's "TRACCIA LE CURVE" draws its set.
    QTest::mouseClick(form4.Command5, Qt::LeftButton);
    QCOMPARE(colour(), short(2));
    QVERIFY(!granted);

    QTRY_VERIFY_WITH_TIMEOUT(form4.isActiveWindow(), 5000);
    QCOMPARE(colour(), short(3));
    settle();
    QCOMPARE(colour(), short(3));
    QCOMPARE(flow.lastActive(), &form4);

    // From there on the flow goes as before: coming back to the entry window is the user's.
    flow.refusing = false;
    form3.Text1->setBackColor(Qt::red);
    QTest::mouseClick(form4.Command1, Qt::LeftButton); // "RIPRENDI i dati"
    QVERIFY(form3.isActiveWindow());
    QCOMPARE(form3.Text1->backColor(), QColor(Qt::white));
    QCOMPARE(flow.lastActive(), &form3);
    settle();
    QCOMPARE(colour(), short(3));
}

// What a return from another program looks like to the form: deactivated, then activated.
void FlowTest::comingBackToTheActiveFormRunsNothing() {
    test::enterSegments(*flow_);
    windows::Form4& form4 = flow_->form4();
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&form4, &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form4, &activate);
    settle();
    QCOMPARE(colour(), short(1));
}

// Minimised, the last active form is no longer in front: a button showing it, or the user
// restoring it, brings it back and runs its Activate once each time.
void FlowTest::aMinimisedFormComesBackInItsStateAndActivatesOnce() {
    test::enterSegments(*flow_);
    windows::Form3& form3 = flow_->form3();
    windows::Form4& form4 = flow_->form4();
    flow_->show(form3);
    flow_->show(form4);
    QCOMPARE(colour(), short(1));
    const QSize maximised = form4.size();

    form4.showMinimized();
    settle();
    QVERIFY(form4.isMinimized());
    QTest::mouseClick(form3.Command2, Qt::LeftButton); // "AVANTI"
    QVERIFY(!form4.isMinimized());
    QVERIFY(form4.isMaximized());
    QCOMPARE(form4.size(), maximised);
    QVERIFY(form4.isActiveWindow());
    QCOMPARE(colour(), short(2));
    settle();
    QCOMPARE(colour(), short(2));

    form4.showMinimized();
    settle();
    form4.showMaximized(); // by hand, with no other form active in between
    QTRY_COMPARE(colour(), short(3));
    settle();
    QCOMPARE(colour(), short(3));

    // A normal window comes back normal.
    form4.showNormal();
    settle();
    const QRect normal = form4.geometry();
    form4.showMinimized();
    settle();
    flow_->show(form4);
    QVERIFY(!form4.isMinimized());
    QVERIFY(!form4.isMaximized());
    QCOMPARE(form4.geometry(), normal);
    QCOMPARE(colour(), short(4));
    settle();
    QCOMPARE(colour(), short(4));
}

void FlowTest::form1IsTheStartWindow() {
    windows::Form1& form1 = flow_->form1();
    flow_->show(form1);
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    QCOMPARE(form1.windowTitle(), QStringLiteral("Form1"));
    QVERIFY(!form1.isMaximized());
    QCOMPARE(form1.size(), QSize(778, 487)); // 11670 x 7305 twips at 96 dpi
    QCOMPARE(form1.size(), engine::twipsSize(11670, 7305));
    QCOMPARE(form1.Command1->text(), QStringLiteral("AVANTI"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form1.OLE1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form1.Command1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form1.OLE1));
}

QTEST_MAIN(FlowTest)
#include "flow_test.moc"
