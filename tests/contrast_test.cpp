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
    // colours, each readable on the field, none of them the played set's, distinct and far apart.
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
            // None the played set's own colour; how far they stand from it is the contrast table's.
            QVERIFY2(std::find(played.begin(), played.end(), part) == played.end(),
                     qPrintable(QStringLiteral("parts %1 in the played set's %2")
                                    .arg(names(parts), names(played))));
            // Told apart from each other: 40 apart where the contrast they must keep leaves room,
            // never nearer than navy and purple (34.8).
            for (const curves::PaletteIndex other : parts) {
                QVERIFY2(other == part ||
                             player::colourDistance(engine::paletteColour(part),
                                                    engine::paletteColour(other)) >= 34.0,
                         qPrintable(names(parts)));
            }
        }
    }

    // Earlier sets in all the readable colours but three, a different three from row to row: the
    // parts differ, read on the window, none is the played set's colour, and the segments keep
    // 3:1 against every veiled colour.
    void earlierSetsInTheCandidateColours_data() {
        QTest::addColumn<Indices>("played");
        QTest::addColumn<Indices>("earlier");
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
                Indices earlier = {curves::kForeground};
                earlier.insert(earlier.end(), open.begin() + 3, open.end());
                QTest::addRow("set in %d%s, earlier sets in %s", colour,
                              chords ? " with chords" : "", qPrintable(names(earlier)))
                    << played << earlier;
            }
        }
    }
    void earlierSetsInTheCandidateColours() {
        QFETCH(Indices, played);
        QFETCH(Indices, earlier);
        const Indices parts = partsOf(player::partColours(earlier, played, kWindow));
        QCOMPARE(std::set<curves::PaletteIndex>(parts.begin(), parts.end()).size(), 3u);
        // The earlier sets show veiled: a part may share a hue with one of them, and stands out
        // from it by its contrast.
        std::vector<QRgb> veiled;
        for (const Indices* shown : {&earlier, &played}) {
            for (const curves::PaletteIndex c : *shown) {
                veiled.push_back(player::veiledColour(engine::paletteColour(c), kWindow));
            }
        }
        for (const QRgb v : veiled) {
            QVERIFY(player::contrastRatio(engine::paletteColour(parts[0]), v) >= 3.0);
        }
        for (const curves::PaletteIndex part : parts) {
            QVERIFY(std::find(played.begin(), played.end(), part) == played.end());
            QVERIFY(player::contrastRatio(engine::paletteColour(part), kWindow) >= 3.0);
        }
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

    // The veil and the parts over the palette, as a table of contrast figures: a set in each of
    // the 14 colours, with or without chords, alone or over earlier sets in every colour. Every
    // finished colour keeps 2:1 against the window under the veil (one that reads less already is
    // left as it is); the parts keep 3:1 against the window; the segments 3:1 against every veiled
    // colour; P and the chord 3:1 against every veiled colour and the played set's own colours
    // wherever a colour of the palette that reads on the window does, and otherwise no colour does.
    void veilAndPartsOverThePalette_data() {
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("chords");
        QTest::addColumn<bool>("earlier");
        for (int colour = 1; colour <= 14; ++colour) {
            for (const bool chords : {false, true}) {
                for (const bool earlier : {false, true}) {
                    QTest::addRow("set in %d%s%s", colour, chords ? " with chords" : "",
                                  earlier ? " over sets in every colour" : "")
                        << colour << chords << earlier;
                }
            }
        }
    }
    void veilAndPartsOverThePalette() {
        QFETCH(int, colour);
        QFETCH(bool, chords);
        QFETCH(bool, earlier);
        const Indices played = playedSet(static_cast<curves::PaletteIndex>(colour), chords);
        Indices visible = {curves::kForeground};
        if (earlier) {
            for (curves::PaletteIndex c = 1; c <= 14; ++c) {
                visible.push_back(c);
            }
        }
        const player::PartColours parts = player::partColours(visible, played, kWindow);
        const auto rgb = [](curves::PaletteIndex c) { return engine::paletteColour(c); };

        // The veil over every colour the plot shows.
        std::vector<QRgb> veiled;
        Indices shown = visible;
        shown.insert(shown.end(), played.begin(), played.end());
        for (const curves::PaletteIndex c : shown) {
            const QRgb v = player::veiledColour(rgb(c), kWindow);
            const double before = player::contrastRatio(rgb(c), kWindow);
            const double after = player::contrastRatio(v, kWindow);
            if (before >= 2.0) {
                QVERIFY2(after >= 2.0 && after <= before,
                         qPrintable(QStringLiteral("colour %1 at %2:1 veiled").arg(c).arg(after)));
            } else {
                QCOMPARE(v, rgb(c));
            }
            veiled.push_back(v);
        }
        // Where the veil dims at all: the darkest colours (black, navy) come down to 2:1.
        QVERIFY(player::contrastRatio(player::veiledColour(rgb(0), kWindow), kWindow) < 2.1);
        QVERIFY(player::contrastRatio(player::veiledColour(rgb(1), kWindow), kWindow) < 2.1);

        std::vector<QRgb> underMoving = veiled;
        for (const curves::PaletteIndex c : played) {
            if (c != curves::kForeground) {
                underMoving.push_back(rgb(c));
            }
        }
        const auto least = [](QRgb part, const std::vector<QRgb>& against) {
            double figure = 21.0;
            for (const QRgb other : against) {
                figure = std::min(figure, player::contrastRatio(part, other));
            }
            return figure;
        };
        const double segments = least(rgb(parts.segments), veiled);
        const double point = least(rgb(parts.point), underMoving);
        const double chord = least(rgb(parts.chord), underMoving);
        for (const curves::PaletteIndex part : {parts.segments, parts.chord, parts.point}) {
            QVERIFY(player::contrastRatio(rgb(part), kWindow) >= 3.0);
        }
        QVERIFY(parts.segments != parts.chord && parts.chord != parts.point &&
                parts.segments != parts.point);
        QVERIFY2(segments >= 3.0, qPrintable(QString::number(segments)));
        // How many palette colours that read on the window keep 3:1 against all that P and the
        // chord move over: as many of the two as there are such colours do.
        int able = 0;
        for (curves::PaletteIndex c = 1; c <= 14; ++c) {
            if (player::contrastRatio(rgb(c), kWindow) >= 3.0 &&
                least(rgb(c), underMoving) >= 3.0) {
                ++able;
            }
        }
        const int keeping = (point >= 3.0 ? 1 : 0) + (chord >= 3.0 ? 1 : 0);
        qInfo("%-44s segments %2d %5.2f  P %2d %5.2f  chord %2d %5.2f  (%d colours keep 3:1)",
              QTest::currentDataTag(), parts.segments, segments, parts.point, point, parts.chord,
              chord, able);
        QVERIFY2(keeping >= std::min(able, 2),
                 qPrintable(QStringLiteral("%1 colours keep 3:1, P and the chord %2 and %3")
                                .arg(able)
                                .arg(point)
                                .arg(chord)));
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
