// The 16 drawing colours, pinned: tests and users rely on each index naming the same colour.

#include "engine/palette.h"

#include <QtTest>

// Compares engine::paletteColour with a fixed table, one row per index from 0 to 15, then checks
// that indices outside that range wrap round in both directions. The order of the table is the
// contract: moving an entry changes what an index draws.
class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void indicesOutsideThePaletteWrapIntoIt();
};

void PaletteTest::colours_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<uint>("rgb");
    const uint expected[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                               0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                               0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    const char* names[16] = {"black",      "blue",           "green",        "cyan",
                             "red",        "magenta",        "brown",        "light grey",
                             "dark grey",  "bright blue",    "bright green", "bright cyan",
                             "bright red", "bright magenta", "yellow",       "white"};
    for (int i = 0; i < 16; ++i) {
        QTest::newRow(names[i]) << i << expected[i];
    }
}

void PaletteTest::colours() {
    QFETCH(int, index);
    QFETCH(uint, rgb);
    const QRgb colour = engine::paletteColour(static_cast<curves::PaletteIndex>(index));
    // The table holds red, green and blue only, so the opaque alpha byte is added: index 1 must
    // give 0xFF000080.
    QCOMPARE(colour, QRgb(0xFF000000u | rgb));
}

void PaletteTest::indicesOutsideThePaletteWrapIntoIt() {
    QCOMPARE(engine::paletteColour(16), engine::paletteColour(0));
    QCOMPARE(engine::paletteColour(17), engine::paletteColour(1));
    // The remainder operator alone would leave -1 negative; the wrap has to reach 15.
    QCOMPARE(engine::paletteColour(-1), engine::paletteColour(15));
    // The foreground index must give opaque black, the same colour as index 0.
    QCOMPARE(engine::paletteColour(curves::kForeground), QRgb(0xFF000000u));
}

QTEST_GUILESS_MAIN(PaletteTest)
#include "palette_test.moc"
