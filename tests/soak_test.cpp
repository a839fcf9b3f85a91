// Thousands of curve sets through the real plot window: the canvas is a retained image and the
// figure keeps one record of each distinct set, and the undo history is bounded, so drawing more
// sets must not make the program hold more memory (once the history is full), grow the image or
// grow the figure.

#include "app/flow.h"
#include "document/figure_records.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/numbers.h"
#include "engine/palette.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVENTA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORVENTA_ASAN 1
#endif

#if defined(MORVENTA_ASAN)
// Under AddressSanitizer freed blocks sit in a quarantine of up to 256 MiB, so the resident size
// grows with any churn; the bytes the allocator holds live are the meaningful figure there.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__linux__)
#include <unistd.h>

#include <fstream>
#endif

namespace {

constexpr int kSets = 10000;
constexpr std::int64_t kTolerance = 2 * 1024 * 1024;
// The undo history's thousand steps and a few more, past a multiple of its checkpoint spacing.
constexpr int kHistoryFull = 1100;

// Memory the process holds, in bytes, or nothing where it cannot be read.
std::optional<std::int64_t> memoryInUse() {
#if defined(MORVENTA_ASAN)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    if (!(statm >> size >> resident)) {
        return std::nullopt;
    }
    return resident * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
#else
    return std::nullopt;
#endif
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void manyCurveSetsKeepMemoryImageAndFigureFlat();
};

void SoakTest::initTestCase() {
    engine::prepareToolkit();
}

void SoakTest::manyCurveSetsKeepMemoryImageAndFigureFlat() {
    test::RecordedMessages recorded;
    const QStringList& messages = recorded.texts;

    app::Flow flow;
    windows::Form4& form4 = flow.form4();
    // Small swings, from the activation's set on, so the chords path runs on a set that moves.
    form4.Text1->setText(QStringLiteral("1"));
    form4.Text2->setText(engine::Str(0.5));
    test::openPlot(flow);
    QVERIFY(QTest::qWaitForWindowExposed(&form4));

    int drawn = 1; // the activation drew the first set
    // The distinct sets since the canvas was last cleared. The inputs stay, so a set differs from
    // another by the colour counter it started from and its chords; the activation's started
    // from 0.
    QCOMPARE(flow.values().Miocolor, curves::PaletteIndex{1});
    std::set<std::pair<curves::PaletteIndex, bool>> distinct{{curves::PaletteIndex{0}, false}};
    const figure::Figure& figure = form4.plot().figure();
    std::optional<std::int64_t> memoryWithHistoryFull;
    QSize imageAfterTenth;
    QSize canvasAfterTenth;
    while (drawn < kSets) {
        // Mostly plain sets, some with chords, now and then a clear that draws one afresh.
        const curves::PaletteIndex counter = flow.values().Miocolor;
        if (drawn % 500 == 499) {
            QTest::mouseClick(form4.Command2, Qt::LeftButton);
            distinct = {{counter, false}};
        } else if (drawn % 7 == 3) {
            QTest::mouseClick(form4.Command4, Qt::LeftButton);
            distinct.emplace(counter, true);
        } else {
            QTest::mouseClick(form4.Command5, Qt::LeftButton);
            distinct.emplace(counter, false);
        }
        ++drawn;
        // A set drawn again replaces its earlier copy: one record of each distinct set, besides
        // the two axes.
        if (figure.curveSets() > distinct.size() || figure.size() > distinct.size() + 2) {
            QFAIL(qPrintable(QStringLiteral("after %1 sets the figure holds %2 records, %3 of "
                                            "them sets, of %4 distinct sets")
                                 .arg(drawn)
                                 .arg(figure.size())
                                 .arg(figure.curveSets())
                                 .arg(distinct.size())));
        }
        // Let the canvas flush its damage and repaint, as the event loop would between clicks.
        QCoreApplication::processEvents();
        if (drawn == 10) {
            imageAfterTenth = form4.canvas().image().size();
            canvasAfterTenth = form4.canvas().size();
        }
        // By then the undo history holds all the steps and canvas images it keeps.
        if (drawn == kHistoryFull) {
            memoryWithHistoryFull = memoryInUse();
        }
    }

    // Every click drew a set: the colour index advanced once per set, folding 14 back to 1.
    QCOMPARE(flow.values().Miocolor, static_cast<curves::PaletteIndex>((kSets - 1) % 13 + 1));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QStringLiteral(" | "))));
    // The last set is on the canvas: the OA path ends at A (t1 = 1 swings it back there) in
    // the last set's colour.
    const float ax = form4.m.CX + static_cast<float>(form4.m.OA * std::cos(form4.m.BETA1));
    const float ay = form4.m.CY - static_cast<float>(form4.m.OA * std::sin(form4.m.BETA1));
    QCOMPARE(form4.canvas().image().pixel(form4.canvas().devicePixel(ax, ay)),
             engine::paletteColour(flow.values().Miocolor));

    QCOMPARE(form4.canvas().size(), canvasAfterTenth);
    QCOMPARE(form4.canvas().image().size(), imageAfterTenth);
    const std::optional<std::int64_t> memoryAfterLast = memoryInUse();
    if (!memoryWithHistoryFull || !memoryAfterLast) {
        QSKIP("memory in use cannot be read on this platform");
    }
    const std::int64_t growth = *memoryAfterLast - *memoryWithHistoryFull;
    QVERIFY2(growth <= kTolerance, qPrintable(QStringLiteral("memory grew by %1 bytes over %2 sets")
                                                  .arg(growth)
                                                  .arg(kSets - kHistoryFull)));
}

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
