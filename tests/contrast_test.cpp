// The colours of the construction's parts against what the plot shows: a set in each palette
// colour, alone and with earlier sets in the colours the parts could take.

#include "engine/palette.h"
#include "player/contrast.h"

#include <QtTest>

#include <algorithm>
#include <set>
#include <vector>

using Indices = std::vector<curves::PaletteIndex>;
Q_DECLARE_METATYPE(Indices)

namespace {

// The window colour the tests run with.
constexpr QRgb kWindow = 0xFFEFEFEF;
// The palette's colours (black, the greys and white aside: they are the curve's, the axes' and
// the field's) that keep a contrast of 3:1 against it, worked out from their relative luminance:
// navy, green, teal, maroon, purple, olive, blue and red. Yellow, cyan, bright green and magenta
// read too faintly on it.
const Indices kReadable = {1, 2, 3, 4, 5, 6, 9, 12};

// What a set drawn in the colour shows: its dots (the first step's and the rest's), the black
// curve, and its chords one index above the rest.
Indices playedSet(curves::PaletteIndex colour, bool chords) {
    const curves::PaletteIndex rest = colour == 14 ? 1 : colour;
    Indices shown{colour, rest, curves::kForeground};
    if (chords) {
        shown.push_back(static_cast<curves::PaletteIndex>(rest + 1));
    }
    return shown;
}

Indices partsOf(const player::PartColours& parts) {
    return {parts.segments, parts.chord, parts.point};
}

QString names(const Indices& indices) {
    QStringList list;
    for (const curves::PaletteIndex i : indices) {
        list << QString::number(i);
    }
    return list.join(QLatin1Char(' '));
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    // The ratio and the distance the rule rests on, at points worked out by hand.
    void measures() {
        QCOMPARE(player::contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0);
        QCOMPARE(player::contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0);
        QCOMPARE(player::contrastRatio(kWindow, kWindow), 1.0);
        // Pure red: luminance 0.2126; white 1: (1.05 / 0.2626).
        QVERIFY(qAbs(player::contrastRatio(0xFFFF0000, 0xFFFFFFFF) - 1.05 / 0.2626) < 1e-9);
        QVERIFY(qAbs(player::colourDistance(0xFF000000, 0xFFFFFFFF) - 100.0) < 1e-3);
        QCOMPARE(player::colourDistance(0xFF123456, 0xFF123456), 0.0);
        for (const int i : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}) {
            const QRgb colour = engine::paletteColour(static_cast<curves::PaletteIndex>(i));
            const bool readable =
                std::find(kReadable.begin(), kReadable.end(), i) != kReadable.end();
            QVERIFY2((player::contrastRatio(colour, kWindow) >= 3.0) == readable,
                     qPrintable(QStringLiteral("palette colour %1").arg(i)));
        }
    }

    // A set in each palette colour, with or without chords, on a plot with its axes: three
    // colours, each readable on the field, none of them one the plot shows, distinct and far
    // apart.
    void aSetAlone_data() {
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("chords");
        for (int colour = 1; colour <= 14; ++colour) {
            for (const bool chords : {false, true}) {
                QTest::addRow("set in %d%s", colour, chords ? " with chords" : "")
                    << colour << chords;
            }
        }
    }
    void aSetAlone() {
        QFETCH(int, colour);
        QFETCH(bool, chords);
        const Indices played = playedSet(static_cast<curves::PaletteIndex>(colour), chords);
        const Indices axes = {curves::kForeground};
        const Indices parts = partsOf(player::partColours(axes, played, kWindow));
        QCOMPARE(std::set<curves::PaletteIndex>(parts.begin(), parts.end()).size(), 3u);
        for (const curves::PaletteIndex part : parts) {
            QVERIFY2(std::find(kReadable.begin(), kReadable.end(), part) != kReadable.end(),
                     qPrintable(QStringLiteral("%1 does not read on the field").arg(part)));
            for (const curves::PaletteIndex shown : played) {
                QVERIFY2(player::colourDistance(engine::paletteColour(part),
                                                engine::paletteColour(shown)) >= 40.0,
                         qPrintable(QStringLiteral("parts %1: %2 too near %3")
                                        .arg(names(parts))
                                        .arg(part)
                                        .arg(shown)));
            }
            for (const curves::PaletteIndex other : parts) {
                QVERIFY(other == part ||
                        player::colourDistance(engine::paletteColour(part),
                                               engine::paletteColour(other)) >= 40.0);
            }
        }
    }

    // Earlier sets in all the readable colours but three: the parts take exactly those three,
    // whichever the played set's colour, so no part is the colour of dots already on the plot.
    void earlierSetsInTheCandidateColours_data() {
        QTest::addColumn<Indices>("played");
        QTest::addColumn<Indices>("earlier");
        QTest::addColumn<Indices>("free");
        for (int colour = 1; colour <= 14; ++colour) {
            for (const bool chords : {false, true}) {
                const Indices played = playedSet(static_cast<curves::PaletteIndex>(colour), chords);
                Indices open;
                for (const curves::PaletteIndex c : kReadable) {
                    if (std::find(played.begin(), played.end(), c) == played.end()) {
                        open.push_back(c);
                    }
                }
                // A different three left free from row to row.
                std::rotate(open.begin(), open.begin() + (colour % open.size()), open.end());
                const Indices free(open.begin(), open.begin() + 3);
                Indices earlier = {curves::kForeground};
                earlier.insert(earlier.end(), open.begin() + 3, open.end());
                QTest::addRow("set in %d%s, earlier sets in %s", colour,
                              chords ? " with chords" : "", qPrintable(names(earlier)))
                    << played << earlier << free;
            }
        }
    }
    void earlierSetsInTheCandidateColours() {
        QFETCH(Indices, played);
        QFETCH(Indices, earlier);
        QFETCH(Indices, free);
        Indices parts = partsOf(player::partColours(earlier, played, kWindow));
        std::sort(parts.begin(), parts.end());
        std::sort(free.begin(), free.end());
        QCOMPARE(names(parts), names(free));
    }

    // Every palette colour already on the plot: no colour is free, and the parts still differ
    // from each other and from the played set, which shows at full strength on the dimmed field.
    void everyColourOnThePlot_data() {
        QTest::addColumn<int>("colour");
        for (const int colour : {1, 4, 9, 12, 14}) {
            QTest::addRow("set in %d", colour) << colour;
        }
    }
    void everyColourOnThePlot() {
        QFETCH(int, colour);
        Indices all;
        for (curves::PaletteIndex i = 0; i <= 15; ++i) {
            all.push_back(i);
        }
        const Indices played = playedSet(static_cast<curves::PaletteIndex>(colour), true);
        const Indices parts = partsOf(player::partColours(all, played, kWindow));
        QCOMPARE(std::set<curves::PaletteIndex>(parts.begin(), parts.end()).size(), 3u);
        for (const curves::PaletteIndex part : parts) {
            QVERIFY2(std::find(played.begin(), played.end(), part) == played.end(),
                     qPrintable(QStringLiteral("parts %1 share a colour with the played set %2")
                                    .arg(names(parts), names(played))));
        }
    }

    // On a dark window the parts are the colours that read on it.
    void darkWindow() {
        constexpr QRgb dark = 0xFF202020;
        const Indices played = playedSet(1, true);
        const Indices parts = partsOf(player::partColours({}, played, dark));
        QCOMPARE(std::set<curves::PaletteIndex>(parts.begin(), parts.end()).size(), 3u);
        for (const curves::PaletteIndex part : parts) {
            QVERIFY2(player::contrastRatio(engine::paletteColour(part), dark) >= 3.0,
                     qPrintable(QString::number(part)));
        }
    }
};

QTEST_GUILESS_MAIN(ContrastTest)
#include "contrast_test.moc"
