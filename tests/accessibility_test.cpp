// What a screen reader is told about the four windows: each is a frame named by its caption, and
// every control under it has a name (the caption of a button, label or frame, the caption of the
// label beside a text box, the purpose of the scroll bar).

#include "app/flow.h"
#include "engine/canvas_widget.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

QString nameOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// What a control shows as its caption.
QString captionOf(QWidget* widget) {
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        return frame->title();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    return QStringLiteral("<no caption>");
}

// Every descendant in the accessible tree, depth first.
void walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child != nullptr) {
            visit(child);
            walk(child, visit);
        }
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { engine::prepareToolkit(); }

    void formsAreNamedFrames_data();
    void formsAreNamedFrames();
    void everyControlIsNamed();
    void controlNames_data();
    void controlNames();
    void activeStateFollowsTheActiveForm();

private:
    test::TestFlow flow_;
    engine::Form* form(int number) {
        switch (number) {
        case 1:
            return &flow_.form1();
        case 2:
            return &flow_.form2();
        case 3:
            return &flow_.form3();
        default:
            return &flow_.form4();
        }
    }
};

Q_DECLARE_METATYPE(std::function<QWidget*(AccessibilityTest&)>)

// Named by their captions, which the window tests pin.
void AccessibilityTest::formsAreNamedFrames_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("start window") << 1;
    QTest::newRow("calibration window") << 2;
    QTest::newRow("segment entry window, a blank caption") << 3;
    QTest::newRow("plot window") << 4;
}

void AccessibilityTest::formsAreNamedFrames() {
    QFETCH(int, number);
    engine::Form* f = form(number);
    flow_.show(*f);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::Window);
    QVERIFY(!f->windowTitle().isEmpty());
    QCOMPARE(iface->text(QAccessible::Name), f->windowTitle());
    // The window is reachable from the application object, as a reader walks it.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application != nullptr);
    QVERIFY(application->indexOfChild(iface) >= 0);
}

void AccessibilityTest::everyControlIsNamed() {
    for (int number = 1; number <= 4; ++number) {
        engine::Form* f = form(number);
        flow_.show(*f);
        int controls = 0;
        walk(QAccessible::queryAccessibleInterface(f), [&](QAccessibleInterface* child) {
            ++controls;
            const QString what =
                QStringLiteral("Form%1: %2 (role %3)")
                    .arg(number)
                    // The items of a list (the speed's choices) are no objects of their own.
                    .arg(child->object() != nullptr
                             ? QString::fromLatin1(child->object()->metaObject()->className())
                             : QStringLiteral("item"))
                    .arg(child->role());
            QVERIFY2(!child->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(what));
        });
        // Every control of the window is in the tree, not just a few of them (a popup, as the
        // speed's list, is a window of its own).
        const QList<QWidget*> widgets = f->findChildren<QWidget*>();
        const auto inWindow = std::count_if(widgets.begin(), widgets.end(),
                                            [f](const QWidget* w) { return w->window() == f; });
        QVERIFY2(controls >= inWindow, qPrintable(f->windowTitle()));
    }
}

// A control is named by its own caption or by the label beside it (both pinned by the window
// tests), or by a name of its own where it has no caption.
void AccessibilityTest::controlNames_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<std::function<QWidget*(AccessibilityTest&)>>("control");
    QTest::addColumn<std::function<QWidget*(AccessibilityTest&)>>("captioned");
    QTest::addColumn<QString>("name");
    using Pick = std::function<QWidget*(AccessibilityTest&)>;
    const Pick none = [](AccessibilityTest&) -> QWidget* { return nullptr; };
    auto f1 = [](auto member) {
        return Pick([member](AccessibilityTest& t) { return t.flow_.form1().*member; });
    };
    auto f2 = [](auto member) {
        return Pick([member](AccessibilityTest& t) { return t.flow_.form2().*member; });
    };
    auto f3 = [](auto member) {
        return Pick([member](AccessibilityTest& t) { return t.flow_.form3().*member; });
    };
    auto f4 = [](auto member) {
        return Pick([member](AccessibilityTest& t) { return t.flow_.form4().*member; });
    };
    QTest::newRow("Form1 title panel")
        << 1 << f1(&windows::Form1::OLE1) << none << QStringLiteral("PROGRAMMA: MORVENTA");
    QTest::newRow("Form1 button") << 1 << f1(&windows::Form1::Command1)
                                  << f1(&windows::Form1::Command1) << QString();
    QTest::newRow("Form2 scroll bar")
        << 2 << f2(&windows::Form2::HScroll1) << none << QStringLiteral("Fattore di calibrazione");
    QTest::newRow("Form2 factor box") << 2 << f2(&windows::Form2::Text1) << none
                                      << QStringLiteral("Valore del fattore di calibrazione");
    QTest::newRow("Form2 button") << 2 << f2(&windows::Form2::Command1)
                                  << f2(&windows::Form2::Command1) << QString();
    QTest::newRow("Form2 canvas") << 2 << Pick([](AccessibilityTest& t) {
        return &t.flow_.form2().canvas();
    }) << none << QStringLiteral("Figura di calibrazione");
    QTest::newRow("Form4 canvas") << 4 << Pick([](AccessibilityTest& t) {
        return &t.flow_.form4().canvas();
    }) << none << QStringLiteral("Grafico delle curve");
    QTest::newRow("Form3 length of OA")
        << 3 << f3(&windows::Form3::Text1) << f3(&windows::Form3::Label2) << QString();
    QTest::newRow("Form3 angle of OA")
        << 3 << f3(&windows::Form3::Text2) << f3(&windows::Form3::Label3) << QString();
    QTest::newRow("Form3 length of AB")
        << 3 << f3(&windows::Form3::Text3) << f3(&windows::Form3::Label4) << QString();
    QTest::newRow("Form3 angle of AB")
        << 3 << f3(&windows::Form3::Text4) << f3(&windows::Form3::Label5) << QString();
    QTest::newRow("Form4 increment t1")
        << 4 << f4(&windows::Form4::Text1) << f4(&windows::Form4::Label1) << QString();
    QTest::newRow("Form4 increment t2")
        << 4 << f4(&windows::Form4::Text2) << f4(&windows::Form4::Label2) << QString();
    QTest::newRow("Form4 start of AB, x")
        << 4 << f4(&windows::Form4::Text3) << f4(&windows::Form4::Label3) << QString();
    QTest::newRow("Form4 start of AB, y")
        << 4 << f4(&windows::Form4::Text4) << f4(&windows::Form4::Label4) << QString();
    QTest::newRow("Form4 frame") << 4 << f4(&windows::Form4::Frame2) << f4(&windows::Form4::Frame2)
                                 << QString();
    QTest::newRow("Form4 wrapped button")
        << 4 << f4(&windows::Form4::Command5) << f4(&windows::Form4::Command5) << QString();
}

void AccessibilityTest::controlNames() {
    QFETCH(int, number);
    QFETCH(std::function<QWidget*(AccessibilityTest&)>, control);
    QFETCH(std::function<QWidget*(AccessibilityTest&)>, captioned);
    QFETCH(QString, name);
    flow_.show(*form(number));
    if (QWidget* source = captioned(*this)) {
        name = captionOf(source);
    }
    QVERIFY(!name.trimmed().isEmpty());
    QCOMPARE(nameOf(control(*this)), name);
}

void AccessibilityTest::activeStateFollowsTheActiveForm() {
    flow_.show(flow_.form2());
    flow_.show(flow_.form3());
    QVERIFY(QTest::qWaitForWindowActive(&flow_.form3()));
    QVERIFY(QAccessible::queryAccessibleInterface(&flow_.form3())->state().active);
    QVERIFY(!QAccessible::queryAccessibleInterface(&flow_.form2())->state().active);
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
