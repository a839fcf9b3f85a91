// The construction file's text: files refused whole with their reason and line, and constructions
// that read back bit for bit and files that save back byte for byte. No Qt.

#include "document/construction_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using document::Construction;
using document::readConstruction;
using document::ReadError;
using document::writeConstruction;

constexpr const char* kHead = "MORVENTA construction 1\n"
                              "segments 86 55 112 -27\n"
                              "calibration 0.71\n";

// Equality on doubles would let -0 pass for 0 and would fail a NaN against itself; the 64-bit
// pattern has neither problem.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// What a file holds, compared to the last bit: -0 is not 0, and every NaN payload would count.
std::vector<std::uint64_t> fileFields(const Construction& c) {
    // One flat list of integers lets a single vector comparison cover the whole construction,
    // whatever the types of its fields.
    std::vector<std::uint64_t> fields;
    for (const curves::SegmentValue& value : c.segments) {
        // The flag goes in ahead of the value because an empty segment and a segment of 0.0 would
        // both give the bits 0; with it they read as 0, 0 and 1, 0.
        fields.push_back(value.has_value());
        fields.push_back(value ? bits(*value) : 0);
    }
    fields.push_back(bits(c.Incr));
    for (const curves::CurveSet& s : c.sets) {
        for (const double v : {s.VALa, s.VALb, s.VALc, s.VALd, s.V1e, s.V2e, s.PX, s.PY}) {
            fields.push_back(bits(v));
        }
        fields.push_back(s.chords);
        fields.push_back(static_cast<std::uint64_t>(s.colour));
        // Not the file's: always 0 once read.
        for (const float v : {s.P1, s.CX, s.CY}) {
            // The 32-bit pattern of the float is widened to fit the list. The sets made by
            // randomConstruction leave these three fields untouched, so a reader that filled them
            // with something else would show up as a difference.
            fields.push_back(std::bit_cast<std::uint32_t>(v));
        }
    }
    // The count precedes the positions, so the end of the sets and the start of the axes cannot be
    // mistaken for one another when two lists are compared.
    fields.push_back(c.axes.size());
    for (const std::size_t after : c.axes) {
        fields.push_back(after);
    }
    return fields;
}

// --- Files refused whole -----------------------------------------------------------------------

struct BadFile {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // A std::string and not a C string, since some rows carry NUL bytes that would otherwise end
    // the content early.
    std::string bytes;
    ReadError error;
};

// GoogleTest prints a parameter through this operator when it finds one, so a failure names the
// row and does not dump its bytes.
std::ostream& operator<<(std::ostream& out, const BadFile& row) {
    return out << row.name;
}

std::string withSet(const std::string& setLine) {
    return std::string(kHead) + "set 86 55 112 -27 0 0 0 0 0 1\n" + setLine + "\n";
}

// Needs no members: everything a test uses comes with its row.
class RefusedFile : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, GivesItsReasonAndLine) {
    const BadFile& row = GetParam();
    const std::variant<Construction, ReadError> read = readConstruction(row.bytes);
    // Must stop the test here: std::get on a variant holding a Construction would throw on the
    // next line.
    ASSERT_TRUE(std::holds_alternative<ReadError>(read)) << "accepted";
    // Compares line and reason together, so a changed wording in the reader fails the row too. The
    // reason actually given is printed beside it.
    EXPECT_EQ(std::get<ReadError>(read), row.error) << std::get<ReadError>(read).reason;
}

// The length is given because the bytes include NULs: 8 of signature, 4 of chunk length, 4 of
// chunk name. Built from the pointer alone, the string would stop after the first 8.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFile,
    testing::Values(
        BadFile{"empty", "", {0, "il file \u00e8 vuoto"}},
        BadFile{"binary", kPng, {1, "dati binari, non testo"}},
        BadFile{"nulInASetLine",
                withSet(std::string("set 86 55 112 -27 0 0\0 0 0 1", 29)),
                {5, "dati binari, non testo"}},
        BadFile{"badUtf8",
                withSet("set 86 55 112 -27 0 0 0 \xc3\x28 0 1"),
                {5, "dati binari, non testo"}},
        BadFile{"overlongUtf8",
                withSet("set 86 55 112 -27 0 0 0 \xc0\xaf 0 1"),
                {5, "dati binari, non testo"}},
        BadFile{"wrongFirstLine",
                "MORVENTA figure 1\nsegments 86 55 112 -27\n",
                {1, "non \u00e8 una costruzione di MORVENTA"}},
        BadFile{"someOtherText", "hello\n", {1, "non \u00e8 una costruzione di MORVENTA"}},
        BadFile{"unknownVersion",
                "MORVENTA construction 2\n",
                {1, "versione \u00ab2\u00bb del formato sconosciuta (questo programma legge la "
                    "versione 1)"}},
        BadFile{"versionNotANumber",
                "MORVENTA construction uno\n",
                {1, "versione \u00abuno\u00bb del formato sconosciuta (questo programma legge "
                    "la versione 1)"}},
        BadFile{"versionWithZero",
                "MORVENTA construction 01\n",
                {1, "versione \u00ab01\u00bb del formato sconosciuta (questo programma legge "
                    "la versione 1)"}},
        BadFile{"windowsLineEnds",
                "MORVENTA construction 1\r\n",
                {1, "fine riga alla maniera di Windows (CR LF)"}},
        BadFile{"onlyTheFirstLine",
                "MORVENTA construction 1\n",
                {2, "il file finisce prima della voce \u00absegments\u00bb"}},
        BadFile{"firstLineTruncated",
                "MORVENTA construction 1",
                {1, "la riga non finisce con un a capo: il file \u00e8 troncato"}},
        BadFile{"noCalibration",
                "MORVENTA construction 1\nsegments 86 55 112 -27\n",
                {3, "il file finisce prima della voce \u00abcalibration\u00bb"}},
        BadFile{"itemsSwapped",
                "MORVENTA construction 1\ncalibration 0.71\nsegments 86 55 112 -27\n",
                {2, "attesa la voce \u00absegments\u00bb, trovata \u00abcalibration\u00bb"}},
        BadFile{"segmentMissing",
                "MORVENTA construction 1\nsegments 86 55 112\n",
                {2, "riga incompleta: 3 valori invece di 4"}},
        BadFile{"segmentNotANumber",
                "MORVENTA construction 1\nsegments 86 55 abc -27\n",
                {2, "numero non valido: \u00ababc\u00bb"}},
        BadFile{"segmentWithComma",
                "MORVENTA construction 1\nsegments 86 5,5 112 -27\n",
                {2, "numero non valido: \u00ab5,5\u00bb"}},
        BadFile{"calibrationInfinite",
                "MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration inf\n",
                {3, "numero non finito: \u00abinf\u00bb"}},
        BadFile{"calibrationNaN",
                "MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration nan\n",
                {3, "numero non finito: \u00abnan\u00bb"}},
        BadFile{"setTruncated",
                std::string(kHead) + "set 86 55 112 -27 0 0 0",
                {4, "la riga non finisce con un a capo: il file \u00e8 troncato"}},
        BadFile{"setIncomplete",
                withSet("set 86 55 112 -27 0 0 0 0 1"),
                {5, "riga incompleta: 9 valori invece di 10"}},
        BadFile{"setTooLong",
                withSet("set 86 55 112 -27 0 0 0 0 0 1 7"),
                {5, "troppi valori: 11 invece di 10"}},
        BadFile{"twoBlanks",
                withSet("set 86 55 112 -27  0 0 0 0 0 1"),
                {5, "spazi fuori posto: i valori vanno separati da un solo spazio"}},
        BadFile{"trailingBlank",
                withSet("set 86 55 112 -27 0 0 0 0 0 1 "),
                {5, "spazi fuori posto: i valori vanno separati da un solo spazio"}},
        BadFile{"tab",
                withSet("set 86 55 112 -27 0 0 0 0 0\t1"),
                {5, "riga incompleta: 9 valori invece di 10"}},
        BadFile{"axesWithAValue", withSet("axes 1"), {5, "troppi valori: 1 invece di 0"}},
        BadFile{"unknownItem", withSet("circle 1 2 3"), {5, "voce sconosciuta \u00abcircle\u00bb"}},
        BadFile{"blankLine", withSet(""), {5, "voce sconosciuta \u00ab\u00bb"}},
        BadFile{"setNumberMalformed",
                withSet("set 86 55 112 -27 0 0 1.2.3 0 0 1"),
                {5, "numero non valido: \u00ab1.2.3\u00bb"}},
        BadFile{"setNumberHex",
                withSet("set 86 55 112 -27 0x10 0 0 0 0 1"),
                {5, "numero non valido: \u00ab0x10\u00bb"}},
        BadFile{"setNumberPlus",
                withSet("set 86 55 112 -27 +3 0 0 0 0 1"),
                {5, "numero non valido: \u00ab+3\u00bb"}},
        BadFile{"setNumberInfinite",
                withSet("set 86 55 112 -27 0 -inf 0 0 0 1"),
                {5, "numero non finito: \u00ab-inf\u00bb"}},
        BadFile{"setNumberBeyondDouble",
                withSet("set 1e400 55 112 -27 0 0 0 0 0 1"),
                {5, "numero fuori dall'intervallo: \u00ab1e400\u00bb"}},
        BadFile{"setNumberNotShortest",
                withSet("set 86.0 55 112 -27 0 0 0 0 0 1"),
                {5, "numero non nella forma in cui il programma lo scrive: \u00ab86.0\u00bb (si "
                    "scrive \u00ab86\u00bb)"}},
        BadFile{"setNumberTooManyDigits",
                withSet("set 0.10000000000000001 55 112 -27 0 0 0 0 0 1"),
                {5, "numero non nella forma in cui il programma lo scrive: "
                    "\u00ab0.10000000000000001\u00bb (si scrive \u00ab0.1\u00bb)"}},
        BadFile{"emptySegmentInASet",
                withSet("set empty 55 112 -27 0 0 0 0 0 1"),
                {5, "numero non valido: \u00abempty\u00bb"}},
        BadFile{"chordsNeither",
                withSet("set 86 55 112 -27 0 0 0 0 2 1"),
                {5, "linee tra le curve: atteso 0 o 1, trovato \u00ab2\u00bb"}},
        BadFile{"colourZero",
                withSet("set 86 55 112 -27 0 0 0 0 0 0"),
                {5, "colore fuori dall'intervallo da 1 a 14: \u00ab0\u00bb"}},
        BadFile{"colourFifteen",
                withSet("set 86 55 112 -27 0 0 0 0 1 15"),
                {5, "colore fuori dall'intervallo da 1 a 14: \u00ab15\u00bb"}},
        BadFile{"colourNegative",
                withSet("set 86 55 112 -27 0 0 0 0 1 -3"),
                {5, "colore fuori dall'intervallo da 1 a 14: \u00ab-3\u00bb"}},
        BadFile{"colourHuge",
                withSet("set 86 55 112 -27 0 0 0 0 1 99999999999"),
                {5, "colore non valido: \u00ab99999999999\u00bb"}},
        BadFile{"colourNotAnInteger",
                withSet("set 86 55 112 -27 0 0 0 0 1 1.5"),
                {5, "colore non valido: \u00ab1.5\u00bb"}},
        BadFile{"lineTooLong",
                withSet("set " + std::string(300, '1')),
                {5, "riga troppo lunga (pi\u00f9 di 255 byte)"}}),
    [](const testing::TestParamInfo<BadFile>& row) { return std::string(row.param.name); });

// A file that is good up to one bad line is refused whole: nothing of it is taken.
TEST(RefusedFile, AGoodStartIsNotTaken) {
    std::string bytes = kHead;
    for (int i = 0; i < 1000; ++i) {
        bytes += "set 86 55 112 -27 0 0 0 0 0 1\n";
    }
    // Colour 99 lies outside 1 to 14, so the last line alone is at fault.
    bytes += "set 86 55 112 -27 0 0 0 0 0 99\n";
    const std::variant<Construction, ReadError> read = readConstruction(bytes);
    ASSERT_TRUE(std::holds_alternative<ReadError>(read));
    EXPECT_EQ(std::get<ReadError>(read).line, 1004);
}

// This runs under the plain suite name RefusedFile, while the table's tests run as
// Table/RefusedFile, so the two kinds can share the name.
TEST(RefusedFile, MoreSetsThanTheBound) {
    std::string bytes = kHead;
    const std::string line = "set 0 0 0 0 0 0 0 0 0 1\n";
    for (std::size_t i = 0; i < document::kMaxSets; ++i) {
        bytes += line;
    }
    // As many axes lines as sets are allowed besides.
    for (std::size_t i = 0; i < document::kMaxSets; ++i) {
        bytes += "axes\n";
    }
    // At the bound it is a construction.
    const std::variant<Construction, ReadError> atBound = readConstruction(bytes);
    // Both limits are inclusive and counted apart: 100000 sets and 100000 axes lines together are
    // still accepted.
    ASSERT_TRUE(std::holds_alternative<Construction>(atBound));
    EXPECT_EQ(std::get<Construction>(atBound).sets.size(), document::kMaxSets);

    // The line after the full file: 3 of kHead, 2 * 100000 of sets and axes, then one more, which
    // gives 200004.
    const int next = static_cast<int>(2 * document::kMaxSets) + 4;
    // The extra line goes into a temporary string, so bytes stays at the bound and the axes case
    // below starts from the same file and expects the same line number.
    const std::variant<Construction, ReadError> setBeyond = readConstruction(bytes + line);
    ASSERT_TRUE(std::holds_alternative<ReadError>(setBeyond));
    EXPECT_EQ(std::get<ReadError>(setBeyond),
              (ReadError{next, "pi\u00f9 di 100000 insiemi di curve"}));
    const std::variant<Construction, ReadError> axesBeyond = readConstruction(bytes + "axes\n");
    ASSERT_TRUE(std::holds_alternative<ReadError>(axesBeyond));
    EXPECT_EQ(std::get<ReadError>(axesBeyond),
              (ReadError{next, "pi\u00f9 di 100000 righe \u00abaxes\u00bb"}));
}

TEST(RefusedFile, BySizeBeforeReading) {
    // The largest file a construction can be is accepted by its size.
    EXPECT_EQ(document::refuseBySize(document::kMaxFileBytes), std::nullopt);
    const std::uint64_t gigabyte = std::uint64_t{1} << 30;
    EXPECT_EQ(document::refuseBySize(gigabyte),
              (ReadError{0, "file troppo grande: 1073741824 byte (al massimo 26100768)"}));
    // The bound holds room for the most sets, each of the longest numbers.
    const std::string longest = "-2.2250738585072014e-308";
    // Builds the longest set line the writer's number form leads to: 3 bytes for the word, 8 times
    // 25 for a blank and a 24-byte number, and 6 for the ending, 209 in all.
    std::string setLine = "set";
    for (int i = 0; i < 8; ++i) {
        setLine += " " + longest;
    }
    // Chords take one digit and the colour at most two, so 14 gives the longest ending.
    setLine += " 1 14\n";
    // The line bound leaves out the line feed, which setLine includes, hence the 1 added: 209
    // against 256.
    EXPECT_LE(setLine.size(), document::kMaxLineBytes + 1);
    // The 5 is the length of "axes\n", as each set may be matched by one axes line. With 100000
    // sets this comes to 64 + 100000 * 214 = 21400064, under the 26100768 allowed. Raising the
    // number of sets or lengthening a line means checking this sum again.
    EXPECT_LE(std::string(kHead).size() + document::kMaxSets * (setLine.size() + 5),
              document::kMaxFileBytes);
}

TEST(ReadError, DescribedWithItsLine) {
    EXPECT_EQ(document::describe({7, "numero non valido: \u00abx\u00bb"}),
              "riga 7: numero non valido: \u00abx\u00bb");
    EXPECT_EQ(document::describe({0, "il file \u00e8 vuoto"}), "il file \u00e8 vuoto");
}

// --- Round trips -------------------------------------------------------------------------------

// Doubles of every kind the format must carry exactly.
double randomDouble(std::mt19937_64& random) {
    // Values at the edges of the number format: both zeros, the ends of the normal and subnormal
    // ranges, and fractions with no exact binary form. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it is stored as 9007199254740992 and must be written as that.
    constexpr double special[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -27.0,
                                  0.1,
                                  1.0 / 3.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  2.2250738585072009e-308, // the largest subnormal
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  1e21,
                                  123456789012345680.0,
                                  9007199254740993.0,
                                  5e-324};
    // Each kind gets an equal share, so edge values turn up often even in small constructions.
    switch (random() % 4) {
    case 0:
        return special[random() % std::size(special)];
    case 1: {
        // Any finite bit pattern: subnormals, huge and tiny values alike.
        double value = 0.0;
        // Infinities and NaNs are drawn again because the reader refuses them as not finite. They
        // are 1 pattern in 2048, so the loop seldom repeats.
        do {
            value = std::bit_cast<double>(random());
        } while (!std::isfinite(value));
        return value;
    }
    // The cast to int comes before the subtraction, since an unsigned result would wrap below
    // 1000. Draws of 0 to 2000 become -100.0 to 100.0 in tenths; a draw of 5 gives -99.5.
    case 2:
        // What a user types: a few digits.
        return static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 10.0;
    default:
        return std::uniform_real_distribution<double>(-400.0, 400.0)(random);
    }
}

// Makes only what the reader accepts: finite numbers, colours from 1 to 14 and axes positions in
// rising order. The generator is passed by reference and moves on with every draw, so adding or
// reordering draws changes all the constructions that the seeds below stand for.
Construction randomConstruction(std::mt19937_64& random, std::size_t sets) {
    Construction c;
    for (curves::SegmentValue& value : c.segments) {
        // Now and then a value that a failed check emptied.
        if (random() % 8 != 0) {
            value = randomDouble(random);
        }
    }
    c.Incr = randomDouble(random);
    // Colours as a run of clicks gives them, folding 14 to 1, from a random start.
    auto colour = static_cast<curves::PaletteIndex>(1 + random() % 14);
    for (std::size_t i = 0; i < sets; ++i) {
        curves::CurveSet s;
        for (double* v : {&s.VALa, &s.VALb, &s.VALc, &s.VALd, &s.V1e, &s.V2e, &s.PX, &s.PY}) {
            *v = randomDouble(random);
        }
        s.chords = random() % 2 == 1;
        s.colour = colour;
        // After 14 comes 2, because 14 counts as 1 before the step: 12, 13, 14, 2, 3. Colour 1 can
        // therefore appear only on the first set.
        colour = static_cast<curves::PaletteIndex>(colour == 14 ? 2 : colour + 1);
        c.sets.push_back(s);
        // Now and then the plot window activated again: its axes drawn over the sets (twice in a
        // row when its values were empty and it drew no set).
        while (random() % 6 == 0) {
            // Stores how many sets exist at that moment, the set just added included, so the
            // positions start at 1 and never go down. With no sets at all there are no axes
            // entries either.
            c.axes.push_back(c.sets.size());
        }
    }
    return c;
}

// One row of the round-trip table; the construction itself is made inside the test from the seed
// and the count.
struct RoundTrip {
    const char* name;
    // A fixed seed per row makes a failure come back the same on the next run with the same
    // library.
    std::uint64_t seed;
    std::size_t sets;
};

std::ostream& operator<<(std::ostream& out, const RoundTrip& row) {
    return out << row.name;
}

class RoundTripTable : public testing::TestWithParam<RoundTrip> {};

// The two comparisons catch different faults. The fields show a value changed on its way through
// the text; the second writing shows a text that is not settled, where the same values could be
// saved in two ways.
TEST_P(RoundTripTable, ReadsBackBitForBitAndSavesBackByteForByte) {
    std::mt19937_64 random(GetParam().seed);
    const Construction original = randomConstruction(random, GetParam().sets);
    const std::string file = writeConstruction(original);
    const std::variant<Construction, ReadError> read = readConstruction(file);
    // The error is fetched only when the check fails, which is just when the variant holds one; on
    // success that std::get is not evaluated.
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    EXPECT_EQ(fileFields(std::get<Construction>(read)), fileFields(original));
    EXPECT_EQ(writeConstruction(std::get<Construction>(read)), file);
}

// Fourteen sets are enough to reach colour 14 from any starting colour, the longest run being 1 to
// 14. Zero sets gives a file of the three opening lines alone.
INSTANTIATE_TEST_SUITE_P(Table, RoundTripTable,
                         testing::Values(RoundTrip{"noSets", 1, 0}, RoundTrip{"oneSet", 2, 1},
                                         RoundTrip{"aColourCycle", 3, 14},
                                         RoundTrip{"severalCycles", 4, 100},
                                         RoundTrip{"manySets", 5, 5000}),
                         [](const testing::TestParamInfo<RoundTrip>& row) {
                             return std::string(row.param.name);
                         });

// Under a locale with a decimal comma, as the program runs for an Italian user (the C library's
// number functions then follow it): the same bytes, the same values.
TEST(RoundTrip, WhateverTheLocale) {
    std::mt19937_64 random(6);
    const Construction original = randomConstruction(random, 200);
    // Written before the locale is switched, as the reference for the text written under the
    // Italian one.
    const std::string inC = writeConstruction(original);
    // Copied into a string at once, because the pointer setlocale returns may be overwritten by
    // the next call to it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping from here needs no restoring.
    if (std::setlocale(LC_ALL, "it_IT.UTF-8") == nullptr) {
        GTEST_SKIP() << "no it_IT.UTF-8 locale here";
    }
    const std::string inItalian = writeConstruction(original);
    const std::variant<Construction, ReadError> read = readConstruction(inC);
    // Put back before any check: an ASSERT that fails leaves the function, and the tests after it
    // would run with the decimal comma.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(inItalian, inC);
    ASSERT_TRUE(std::holds_alternative<Construction>(read));
    EXPECT_EQ(fileFields(std::get<Construction>(read)), fileFields(original));
}

// Files as a person would read them: each saves back to itself, and holds what it says.
TEST(RoundTrip, AWrittenFileAsItReads) {
    // Written by hand and not by writeConstruction, so a mistake made alike in writer and reader
    // cannot hide. The second set takes the hard values: a negative zero, the smallest subnormal
    // and the largest double, each in its shortest form.
    const std::string file = "MORVENTA construction 1\n"
                             "segments 86 empty 112 -27\n"
                             "calibration 0.71\n"
                             "set 86 55 112 -27 0 0 0 0 0 13\n"
                             "set -0 5e-324 1.7976931348623157e+308 0.1 1 -0.5 20 -15 1 14\n"
                             "axes\n"
                             "axes\n"
                             "set 86 55 112 -27 0 0 0 0 1 1\n"
                             "axes\n";
    const std::variant<Construction, ReadError> read = readConstruction(file);
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    const Construction& c = std::get<Construction>(read);
    EXPECT_EQ(c.segments[0], 86.0);
    // The word empty is valid on the segments line, while the table above has it refused within a
    // set.
    EXPECT_FALSE(c.segments[1].has_value());
    EXPECT_EQ(bits(c.Incr), bits(0.71));
    // Stops the test if the count is wrong, since the lines below index the sets directly.
    ASSERT_EQ(c.sets.size(), 3u);
    EXPECT_EQ(c.sets[0].colour, 13);
    EXPECT_FALSE(c.sets[0].chords);
    const curves::CurveSet& s = c.sets[1];
    // Compared as bits because -0.0 == 0.0 holds, and a lost sign would pass.
    EXPECT_EQ(bits(s.VALa), bits(-0.0));
    EXPECT_EQ(bits(s.VALb), bits(std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(bits(s.VALc), bits(std::numeric_limits<double>::max()));
    EXPECT_EQ(bits(s.VALd), bits(0.1));
    EXPECT_EQ(s.V1e, 1.0);
    EXPECT_EQ(s.V2e, -0.5);
    EXPECT_EQ(s.PX, 20.0);
    EXPECT_EQ(s.PY, -15.0);
    EXPECT_TRUE(s.chords);
    EXPECT_EQ(s.colour, 14);
    // Colour 1 straight after 14 is accepted: the order of colours that randomConstruction follows
    // is no rule of the file.
    EXPECT_EQ(c.sets[2].colour, 1);
    // Each axes line is kept as the number of sets above it: two lines after the second set and
    // one after the third. The repeated 2 must survive, or one line would be lost on saving.
    EXPECT_EQ(c.axes, (std::vector<std::size_t>{2, 2, 3}));
    EXPECT_EQ(writeConstruction(c), file);
}

} // namespace
