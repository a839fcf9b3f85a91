#pragma once

// Set-up shared by the window tests: the program's real window flow, with every show() and end()
// recorded (end() does not quit, so a test can go on and look), and the messages recorded
// instead of shown in modal boxes.
//
//     test::TestFlow flow;              // one per test function: fresh windows, fresh values
//     test::RecordedMessages messages;  // messages.texts holds every message, in order
//     flow.show(flow.form4());
//     test::typeInto(flow.form4().Text2, "AB");

#include "app/flow.h"
#include "engine/form.h"
#include "engine/messages.h"
#include "open_windows.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <bit>
#include <vector>

// Single-precision values compared bit for bit, both in the message: QCOMPARE on float is fuzzy.
#define COMPARE_FLOAT_EXACT(seen, wanted)                                                          \
    do {                                                                                           \
        const float seen_ = (seen);                                                                \
        const float wanted_ = (wanted);                                                            \
        QVERIFY2(std::bit_cast<quint32>(seen_) == std::bit_cast<quint32>(wanted_),                 \
                 qPrintable(QStringLiteral("%1 is %2, wanted %3")                                  \
                                .arg(QStringLiteral(#seen))                                        \
                                .arg(static_cast<double>(seen_), 0, 'g', 9)                        \
                                .arg(static_cast<double>(wanted_), 0, 'g', 9)));                   \
    } while (false)

// The same for doubles, to the last bit: QCOMPARE would take 1.11 for the 1.1100000000000001 that
// 30 * 0.02 + 0.51 gives.
#define COMPARE_DOUBLE_EXACT(seen, wanted)                                                         \
    do {                                                                                           \
        const double seen_ = (seen);                                                               \
        const double wanted_ = (wanted);                                                           \
        QVERIFY2(std::bit_cast<quint64>(seen_) == std::bit_cast<quint64>(wanted_),                 \
                 qPrintable(QStringLiteral("%1 is %2, wanted %3")                                  \
                                .arg(QStringLiteral(#seen))                                        \
                                .arg(seen_, 0, 'g', 17)                                            \
                                .arg(wanted_, 0, 'g', 17)));                                       \
    } while (false)

namespace test {

class TestFlow : public app::Flow {
public:
    void show(engine::Form& form) override {
        shown.push_back(&form);
        app::Flow::show(form);
    }
    void end() override { ++ends; }

    // How often the form was asked to be shown.
    long timesShown(const engine::Form& form) const {
        return std::count(shown.begin(), shown.end(), &form);
    }

    std::vector<engine::Form*> shown;
    int ends = 0;
};

// Records the messages for as long as it lives; the modal box comes back afterwards.
class RecordedMessages {
public:
    RecordedMessages() {
        engine::setMessageSink([this](const QString& text) { texts << text; });
    }
    ~RecordedMessages() { engine::setMessageSink({}); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    QStringList texts;
};

// Curve sets drawn with the plot's buttons, each with other increments so that no two are alike
// (hundreds of them), every other one with chords and every fourth from a start point of its own:
// figures of some size in every format. The first is numbered so that a second call can go on
// where the first stopped.
inline void drawSets(windows::Form4& plot, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
        plot.Text1->setText(QString::number(i % 3));
        plot.Text2->setText(
            QLocale().toString(0.25 * (i % 5) + 0.01 * static_cast<double>(i / 15)));
        plot.Text3->setText(QString::number(i % 4 == 3 ? 20 : 0));
        QTest::mouseClick(i % 2 == 0 ? plot.Command4 : plot.Command5, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
}

// Replaces the box's text by typing it key by key, as a user would; unlike QTest::keyClicks it
// takes letters outside ASCII too.
inline void typeInto(QLineEdit* box, const QString& text) {
    box->clear();
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace test
