// The dots a vector file leaves out because a later dot hides them: never one that shows.
#include "curves/calcola.h"
#include "document/figure_records.h"
#include "engine/canvas_shapes.h"
#include "engine/palette.h"
#include "figure/covered_dots.h"

#include <QImage>
#include <QTest>

#include <vector>

namespace {

// Maps onto a pixel field of the given width and a fixed height of 300. Records made with
// different widths are therefore clipped differently, which the cases about another clip and about
// a place outside the area rely on.
engine::PixelMapping mapping(int width) {
    return {600.0f, 450.0f, width, 300, 1.0};
}

figure::FigureRecord dotRecord(float x, float y, int pen, int width, curves::PaletteIndex colour) {
    figure::FigureRecord r;
    r.kind = figure::FigureRecord::Kind::Dot;
    r.mapping = mapping(width);
    r.pen = pen;
    r.x1 = x;
    r.y1 = y;
    r.colour = colour;
    return r;
}

// What reaches the writer, and the pixels it makes.
class Raster : public figure::ShapeSink {
public:
    // QImage leaves its pixels uninitialised, so the white fill is what makes two rasters
    // comparable pixel by pixel.
    explicit Raster(QSize size) : image(size, QImage::Format_RGB32) { image.fill(Qt::white); }
    // Notes the colour before drawing, so the list keeps the order in which dots arrive, including
    // dots that are later painted over.
    void dot(const engine::DotShape& dot, const QRect& client) override {
        dots.push_back(dot.colour);
        engine::rasterDot(image, dot, client);
    }
    void line(const engine::LineShape& line, const QRect& client) override {
        engine::rasterLine(image, line, client);
    }
    QImage image;
    std::vector<curves::PaletteIndex> dots;
};

// Plays the same records through the filter or straight to the raster. The covered dots are worked
// out from the whole list first, because whether a dot is hidden depends on records that come
// after it. The filter refers to both the covered dots and the raster, so they are declared before
// it and outlive it.
Raster replayed(const std::vector<figure::FigureRecord>& records, bool filtered) {
    const QRect area(0, 0, 400, 300);
    const figure::CoveredDots covered(records, area);
    Raster raster(area.size());
    figure::CoveredDots::Filter filter(covered, raster);
    for (const figure::FigureRecord& record : records) {
        // The cast gives both branches the common base type; the filter and the raster are
        // otherwise unrelated types and the conditional would not compile.
        figure::replay(record, filtered ? static_cast<figure::ShapeSink&>(filter) : raster);
    }
    return raster;
}

} // namespace

class CoveredDotsTest : public QObject {
    Q_OBJECT

private slots:
    // Colours of the dots passed on, in order.
    void onlyHiddenDotsGo_data() {
        QTest::addColumn<std::vector<figure::FigureRecord>>("records");
        QTest::addColumn<std::vector<curves::PaletteIndex>>("kept");
        QTest::newRow("same place, a later dot hides the first")
            << std::vector{dotRecord(100, 100, 3, 400, 1), dotRecord(100, 100, 3, 400, 2)}
            << std::vector<curves::PaletteIndex>{2};
        QTest::newRow("three at one place: the last stays")
            << std::vector{dotRecord(50, 60, 3, 400, 1), dotRecord(50, 60, 3, 400, 2),
                           dotRecord(50, 60, 3, 400, 3)}
            << std::vector<curves::PaletteIndex>{3};
        QTest::newRow("a smaller dot later hides nothing")
            << std::vector{dotRecord(100, 100, 5, 400, 1), dotRecord(100, 100, 3, 400, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
        // The centres differ but the boxes share a corner, so a comparison by corner alone would
        // wrongly drop the larger first dot.
        QTest::newRow("a smaller dot later, its box at the same corner")
            << std::vector{dotRecord(100, 100, 5, 400, 1), dotRecord(98.25f, 98.25f, 3, 400, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
        QTest::newRow("a larger dot later: not the same disc, kept")
            << std::vector{dotRecord(100, 100, 3, 400, 1), dotRecord(100, 100, 5, 400, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
        QTest::newRow("another clip: the later dot may show less of itself")
            << std::vector{dotRecord(10, 10, 3, 400, 1), dotRecord(10, 10, 3, 300, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
        QTest::newRow("a pixel apart")
            << std::vector{dotRecord(100, 100, 3, 400, 1), dotRecord(102, 100, 3, 400, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
        // Dropping the first dot must not disturb the order of the others: colours 1, 4, 2 come
        // out as 4, 2.
        QTest::newRow("a hidden dot before one that shows")
            << std::vector{dotRecord(100, 100, 3, 400, 1), dotRecord(200, 100, 3, 400, 4),
                           dotRecord(100, 100, 3, 400, 2)}
            << std::vector<curves::PaletteIndex>{4, 2};
        QTest::newRow("outside the area: kept as drawn")
            << std::vector{dotRecord(590, 100, 3, 1000, 1), dotRecord(590, 100, 3, 1000, 2)}
            << std::vector<curves::PaletteIndex>{1, 2};
    }
    void onlyHiddenDotsGo() {
        QFETCH(std::vector<figure::FigureRecord>, records);
        QFETCH(std::vector<curves::PaletteIndex>, kept);
        const Raster raster = replayed(records, true);
        QCOMPARE(raster.dots, kept);
        // The list of kept colours shows which dots went; the comparison with the unfiltered run
        // shows that their going changed no pixel.
        QCOMPARE(raster.image, replayed(records, false).image);
    }

    // Curve sets that cross and repeat one another: far fewer dots, the same pixels.
    void curveSetsKeepTheirPixels() {
        std::vector<figure::FigureRecord> records;
        for (int i = 0; i < 12; ++i) {
            figure::FigureRecord r;
            r.kind = figure::FigureRecord::Kind::CurveSet;
            r.mapping = mapping(i < 6 ? 400 : 380);
            r.set.VALa = 86.0;
            r.set.VALb = 55.0;
            r.set.VALc = 112.0;
            r.set.VALd = -27.0;
            r.set.colour = static_cast<curves::PaletteIndex>(i % 13 + 1);
            r.set.P1 = curves::kP1;
            r.set.CX = 310.0f;
            r.set.CY = 225.0f;
            r.set.V1e = i % 3;
            r.set.V2e = 0.25 * (i % 5);
            r.set.chords = i % 2 == 0;
            records.push_back(r);
        }
        const Raster all = replayed(records, false);
        const Raster filtered = replayed(records, true);
        // Whole-number form of filtered / all < 2/3. Without it a filter that dropped nothing
        // would pass the image comparison.
        QVERIFY2(filtered.dots.size() * 3 < all.dots.size() * 2,
                 qPrintable(QString::number(filtered.dots.size()) + " of " +
                            QString::number(all.dots.size())));
        QCOMPARE(filtered.image, all.image);
    }
};

QTEST_MAIN(CoveredDotsTest)
#include "covered_dots_test.moc"
