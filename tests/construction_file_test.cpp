// The construction file's text: files refused whole with their reason and line, and constructions
// that read back bit for bit and files that save back byte for byte. No Qt.

#include "document/construction_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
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
// The same three lines for version 2, where a file without its end line counts as truncated. Rows
// that differ only in kHead or kHead2 show what the version alone changes in the error.
constexpr const char* kHead2 = "MORVENTA construction 2\n"
                               "segments 86 55 112 -27\n"
                               "calibration 0.71\n";

// Comparing the patterns rather than the doubles matters because == holds 0.0 and -0.0 equal and
// finds a NaN unequal even to itself.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// What a file holds, compared to the last bit: -0 is not 0, and every NaN payload would count.
std::vector<std::uint64_t> fileFields(const Construction& c) {
    // Everything goes into one flat list of integers, so a single EXPECT_EQ compares two
    // constructions and prints the fields where they part. A field added to the file format has to
    // be added here too, or the round trips would not notice its loss.
    std::vector<std::uint64_t> fields;
    for (const curves::SegmentValue& value : c.segments) {
        // The flag comes before the value so that an empty segment (0, 0) differs from one holding
        // 0.0 (1, 0).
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
            // randomConstruction leaves these three floats as a new CurveSet has them, so the
            // round trips also require that default to match what the reader leaves, bit for bit.
            fields.push_back(std::bit_cast<std::uint32_t>(v));
        }
    }
    // The count goes before the positions, so the list says where the axes entries begin to matter
    // even when there are none.
    fields.push_back(c.axes.size());
    for (const std::size_t after : c.axes) {
        // Each entry is the number of sets that come before that axes line; two equal entries are
        // two axes lines in a row.
        fields.push_back(after);
    }
    return fields;
}

// --- Files refused whole -----------------------------------------------------------------------

struct BadFile {
    // Becomes the test's name through the lambda at the end of the table, so it must be unique
    // there and hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // A std::string and not a C string, because some rows carry NUL bytes that would otherwise end
    // the text early.
    std::string bytes;
    ReadError error;
};

// GoogleTest finds this operator when it prints a parameter. Without it a failing row would be
// shown as a dump of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const BadFile& row) {
    return out << row.name;
}

std::string withSet(const std::string& setLine) {
    return std::string(kHead) + "set 86 55 112 -27 0 0 0 0 0 1\n" + setLine + "\n";
}

// The plain tests below use the same suite name with another fixture. They do not clash, since the
// rows of the table are registered under Table/RefusedFile.
class RefusedFile : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, GivesItsReasonAndLine) {
    const BadFile& row = GetParam();
    const std::variant<Construction, ReadError> read = readConstruction(row.bytes);
    // This has to be an ASSERT: going on with a construction in the variant would make std::get
    // throw instead of reporting the row.
    ASSERT_TRUE(std::holds_alternative<ReadError>(read)) << "accepted";
    // Compares the line and the exact text of the reason together, so rewording a message in the
    // reader means changing its row here.
    EXPECT_EQ(std::get<ReadError>(read), row.error) << std::get<ReadError>(read).reason;
}

// The length is given because the literal holds NULs; built from the pointer alone, the string
// would stop after 8 bytes instead of 16.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFile,
    testing::Values(
        BadFile{"empty", "", {0, "il file \u00e8 vuoto"}},
        BadFile{"binary", kPng, {1, "dati binari, non testo"}},
        BadFile{"onlyBlanksAndComments",
                "\xef\xbb\xbf\r\n  \n# MORVENTA construction 2\n\t",
                {0, "il file \u00e8 vuoto"}},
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
                "MORVENTA construction 3\n",
                {1, "versione \u00ab3\u00bb del formato sconosciuta (questo programma legge le "
                    "versioni da 1 a 2)"}},
        BadFile{"versionNotANumber",
                "MORVENTA construction uno\n",
                {1, "versione \u00abuno\u00bb del formato sconosciuta (questo programma legge "
                    "le versioni da 1 a 2)"}},
        BadFile{"versionZero",
                "MORVENTA construction 0\n",
                {1, "versione \u00ab0\u00bb del formato sconosciuta (questo programma legge "
                    "le versioni da 1 a 2)"}},
        BadFile{"versionMissing",
                "MORVENTA construction\n",
                {1, "versione \u00ab\u00bb del formato sconosciuta (questo programma legge "
                    "le versioni da 1 a 2)"}},
        BadFile{"onlyTheFirstLine",
                "MORVENTA construction 1\n",
                {2, "il file finisce prima della voce \u00absegments\u00bb"}},
        BadFile{"onlyTheFirstLineUnfinished",
                "MORVENTA construction 2",
                {2, "il file finisce prima della voce \u00absegments\u00bb (il file sembra "
                    "troncato: manca la riga \u00abend\u00bb)"}},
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
        BadFile{"segmentWithTwoCommas",
                "MORVENTA construction 1\nsegments 86 5,5,5 112 -27\n",
                {2, "numero non valido: \u00ab5,5,5\u00bb"}},
        BadFile{"segmentWithThousands",
                "MORVENTA construction 1\nsegments 86 1.000,5 112 -27\n",
                {2, "numero non valido: \u00ab1.000,5\u00bb"}},
        BadFile{"segmentWithThousandsBlank",
                "MORVENTA construction 1\nsegments 86 1 000 112 -27\n",
                {2, "troppi valori: 5 invece di 4"}},
        BadFile{"calibrationInfinite",
                "MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration inf\n",
                {3, "numero non finito: \u00abinf\u00bb"}},
        BadFile{"calibrationNaN",
                "MORVENTA construction 1\nsegments 86 55 112 -27\ncalibration nan\n",
                {3, "numero non finito: \u00abnan\u00bb"}},
        BadFile{"setCutInAVersion1File",
                std::string(kHead) + "set 86 55 112 -27 0 0 0",
                {4, "riga incompleta: 7 valori invece di 10"}},
        BadFile{"setCut",
                std::string(kHead2) + "set 86 55 112 -27 0 0 0",
                {4, "riga incompleta: 7 valori invece di 10 (il file sembra troncato: manca la "
                    "riga \u00abend\u00bb)"}},
        BadFile{"cutAtALineEnd",
                std::string(kHead2) + "set 86 55 112 -27 0 0 0 0 0 1\n",
                {0, "il file \u00e8 troncato: manca la riga \u00abend\u00bb che lo chiude"}},
        BadFile{
            "endWithAValue", std::string(kHead2) + "end 3\n", {4, "troppi valori: 1 invece di 0"}},
        BadFile{"textAfterTheEnd",
                std::string(kHead2) + "end\n\n# dopo\nset 86 55 112 -27 0 0 0 0 0 1\n",
                {7, "testo dopo la riga \u00abend\u00bb: \u00abset\u00bb"}},
        BadFile{"textAfterTheEndOnAnUnfinishedLine",
                std::string(kHead2) + "end\naxes",
                {5, "testo dopo la riga \u00abend\u00bb: \u00abaxes\u00bb"}},
        BadFile{"endInAVersion1File", withSet("end"), {5, "voce sconosciuta \u00abend\u00bb"}},
        BadFile{"itemInCapitals",
                withSet("SET 86 55 112 -27 0 0 0 0 0 1"),
                {5, "voce sconosciuta \u00abSET\u00bb"}},
        BadFile{"setIncomplete",
                withSet("set 86 55 112 -27 0 0 0 0 1"),
                {5, "riga incompleta: 9 valori invece di 10"}},
        BadFile{"setTooLong",
                withSet("set 86 55 112 -27 0 0 0 0 0 1 7"),
                {5, "troppi valori: 11 invece di 10"}},
        BadFile{"axesWithAValue", withSet("axes 1"), {5, "troppi valori: 1 invece di 0"}},
        BadFile{"unknownItem", withSet("circle 1 2 3"), {5, "voce sconosciuta \u00abcircle\u00bb"}},
        BadFile{"setNumberMalformed",
                withSet("set 86 55 112 -27 0 0 1.2.3 0 0 1"),
                {5, "numero non valido: \u00ab1.2.3\u00bb"}},
        BadFile{"setNumberHex",
                withSet("set 86 55 112 -27 0x10 0 0 0 0 1"),
                {5, "numero non valido: \u00ab0x10\u00bb"}},
        BadFile{"setNumberLoneComma",
                withSet("set 86 55 112 -27 , 0 0 0 0 1"),
                {5, "numero non valido: \u00ab,\u00bb"}},
        BadFile{"setNumberExponentWithoutDigits",
                withSet("set 86 55 112 -27 1e 0 0 0 0 1"),
                {5, "numero non valido: \u00ab1e\u00bb"}},
        BadFile{"setNumberTwoSigns",
                withSet("set 86 55 112 -27 +-1 0 0 0 0 1"),
                {5, "numero non valido: \u00ab+-1\u00bb"}},
        BadFile{"setNumberWithUnit",
                withSet("set 86cm 55 112 -27 0 0 0 0 0 1"),
                {5, "numero non valido: \u00ab86cm\u00bb"}},
        BadFile{"setNumberNaNInCapitals",
                withSet("set 86 55 112 -27 0 NaN 0 0 0 1"),
                {5, "numero non finito: \u00abNaN\u00bb"}},
        BadFile{"setNumberTooSmall",
                withSet("set 1e-400 55 112 -27 0 0 0 0 0 1"),
                {5, "numero fuori dall'intervallo: \u00ab1e-400\u00bb"}},
        BadFile{"setNumberInfinite",
                withSet("set 86 55 112 -27 0 -inf 0 0 0 1"),
                {5, "numero non finito: \u00ab-inf\u00bb"}},
        BadFile{"setNumberBeyondDouble",
                withSet("set 1e400 55 112 -27 0 0 0 0 0 1"),
                {5, "numero fuori dall'intervallo: \u00ab1e400\u00bb"}},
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
                {5, "colore fuori dall'intervallo da 1 a 14: \u00ab99999999999\u00bb"}},
        BadFile{"colourNotAnInteger",
                withSet("set 86 55 112 -27 0 0 0 0 1 1.5"),
                {5, "colore non valido: \u00ab1.5\u00bb"}},
        BadFile{"lineTooLong",
                withSet("set " + std::string(1100, '1')),
                {5, "riga troppo lunga (pi\u00f9 di 1024 byte)"}},
        BadFile{"longComment",
                withSet("# " + std::string(1100, 'x')),
                {5, "riga troppo lunga (pi\u00f9 di 1024 byte)"}},
        BadFile{"controlCharacterInAComment", withSet("# \x01"), {5, "dati binari, non testo"}}),
    [](const testing::TestParamInfo<BadFile>& row) { return std::string(row.param.name); });

// A file that is good up to one bad line is refused whole: nothing of it is taken.
TEST(RefusedFile, AGoodStartIsNotTaken) {
    std::string bytes = kHead;
    for (int i = 0; i < 1000; ++i) {
        bytes += "set 86 55 112 -27 0 0 0 0 0 1\n";
    }
    bytes += "set 86 55 112 -27 0 0 0 0 0 99\n";
    const std::variant<Construction, ReadError> read = readConstruction(bytes);
    // The variant holds either a construction or an error, so holding the error proves that none
    // of the thousand good sets is handed back.
    ASSERT_TRUE(std::holds_alternative<ReadError>(read));
    EXPECT_EQ(std::get<ReadError>(read).line, 1004);
}

// Builds a file exactly at both bounds, checks that it is accepted, then adds one line of each
// kind in turn. Testing both sides of the bound catches a limit that is off by one either way.
TEST(RefusedFile, MoreSetsThanTheBound) {
    std::string bytes = kHead;
    const std::string line = "set 0 0 0 0 0 0 0 0 0 1\n";
    for (std::size_t i = 0; i < document::kMaxSets; ++i) {
        bytes += line;
    }
    // As many axes lines as sets are allowed besides.
    for (std::size_t i = 0; i < document::kMaxSets; ++i) {
        // The two kinds are counted apart: 200000 axes lines on top of 200000 sets are still
        // accepted.
        bytes += "axes\n";
    }
    // At the bound it is a construction.
    const std::variant<Construction, ReadError> atBound = readConstruction(bytes);
    ASSERT_TRUE(std::holds_alternative<Construction>(atBound));
    EXPECT_EQ(std::get<Construction>(atBound).sets.size(), document::kMaxSets);

    // Three opening lines and twice kMaxSets lines come first, so the line too many is 2 * 200000
    // + 4 = 400004.
    const int next = static_cast<int>(2 * document::kMaxSets) + 4;
    // The text ends in a line feed, so the added line starts a line of its own. A version 1
    // opening is what lets the same text serve both as a complete file and as one to be extended.
    const std::variant<Construction, ReadError> setBeyond = readConstruction(bytes + line);
    ASSERT_TRUE(std::holds_alternative<ReadError>(setBeyond));
    EXPECT_EQ(std::get<ReadError>(setBeyond),
              (ReadError{next, "pi\u00f9 di 200000 insiemi di curve"}));
    // Extends the file that is at the bound, not the one with a set too many, so the axes count is
    // the only one exceeded.
    const std::variant<Construction, ReadError> axesBeyond = readConstruction(bytes + "axes\n");
    ASSERT_TRUE(std::holds_alternative<ReadError>(axesBeyond));
    EXPECT_EQ(std::get<ReadError>(axesBeyond),
              (ReadError{next, "pi\u00f9 di 200000 righe \u00abaxes\u00bb"}));
}

// The writer never makes a file the reader refuses: at the bound it writes one that reads back,
// beyond it it writes nothing and says why.
TEST(RefusedFile, TheWriterKeepsTheReadersBound) {
    Construction c;
    c.Incr = 0.71;
    curves::CurveSet set;
    // The writer refuses a colour outside the palette, so one is chosen here to leave the number
    // of sets as the only thing under test.
    set.colour = 1;
    c.sets.assign(document::kMaxSets, set);
    // The first argument is how many axes lines, the second the position of each: all of them
    // after the last set. Both lists are then full at once.
    c.axes.assign(document::kMaxSets, document::kMaxSets);
    EXPECT_EQ(document::refuseToWrite(c), std::nullopt);
    const std::variant<Construction, ReadError> read = readConstruction(writeConstruction(c));
    // The text streamed after the macro is evaluated only when the check fails, so std::get for
    // the error does not throw when the file was read well.
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    EXPECT_EQ(std::get<Construction>(read).sets.size(), document::kMaxSets);

    // From here each step breaks one rule and undoes it before the next, so that the reason
    // returned can only be the one expected.
    c.sets.push_back(set);
    EXPECT_EQ(document::refuseToWrite(c),
              (ReadError{0, "200001 insiemi di curve: un file ne tiene al massimo 200000"}));
    c.sets.pop_back();
    c.axes.push_back(0);
    EXPECT_EQ(document::refuseToWrite(c),
              (ReadError{0, "200001 righe \u00abaxes\u00bb: un file ne tiene al massimo 200000"}));
    c.axes.pop_back();
    // The fault sits in the last of 200000 sets, so a check that stopped early would miss it.
    c.sets.back().PX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(document::refuseToWrite(c), (ReadError{0, "un valore non \u00e8 un numero finito"}));
    c.sets.back().PX = 0.0;
    // 15 is the first value above the highest colour the reader takes, 14.
    c.sets.back().colour = 15;
    EXPECT_EQ(document::refuseToWrite(c),
              (ReadError{0, "un insieme di curve ha un colore fuori dalla tavolozza"}));
}

TEST(RefusedFile, BySizeBeforeReading) {
    // The largest file a construction can be is accepted by its size.
    EXPECT_EQ(document::refuseBySize(document::kMaxFileBytes), std::nullopt);
    // Widened before the shift so the arithmetic is done in 64 bits; the result is the 1073741824
    // that the message quotes.
    const std::uint64_t gigabyte = std::uint64_t{1} << 30;
    EXPECT_EQ(document::refuseBySize(gigabyte),
              (ReadError{0, "file troppo grande: 1073741824 byte (al massimo 52201024)"}));
    // The bound holds room for the most sets, each of the longest numbers.
    const std::string longest = "-2.2250738585072014e-308";
    // Each number is 24 characters and a blank, so the line is 3 + 8 * 25 + 6 = 209 bytes with its
    // line feed.
    std::string setLine = "set";
    for (int i = 0; i < 8; ++i) {
        setLine += " " + longest;
    }
    setLine += " 1 14\n";
    // The added 1 is the line feed, which the bound on a written line does not count.
    EXPECT_LE(setLine.size(), document::kMaxWrittenLineBytes + 1);
    // The 5 is an axes line with its line feed, one for each set, and the 4 is the closing end
    // line. With the 64 bytes of the opening that makes 64 + 200000 * 214 + 4 = 42800068, below
    // the 52201024 allowed. If either bound changes, this is the check that keeps a file the
    // writer can make from being refused by its size.
    EXPECT_LE(std::string(kHead2).size() + document::kMaxSets * (setLine.size() + 5) + 4,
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
    // Infinities and NaN are left out because the writer refuses them. 0.1 and 1/3 have no exact
    // binary form, so they come back only if enough digits are written; 9007199254740993 is 2^53 +
    // 1, which is itself rounded to a neighbouring double when compiled.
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
    // The four kinds are equally likely. Drawing only from a range would almost never give a
    // subnormal or a signed zero.
    switch (random() % 4) {
    case 0:
        return special[random() % std::size(special)];
    case 1: {
        // Any finite bit pattern: subnormals, huge and tiny values alike.
        double value = 0.0;
        // Draws again while the pattern is an infinity or a NaN, which is about one in 2048.
        do {
            value = std::bit_cast<double>(random());
        } while (!std::isfinite(value));
        return value;
    }
    case 2:
        // What a user types: a few digits.
        return static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 10.0;
    default:
        // The standard fixes the engine's numbers but not how this distribution turns them into
        // doubles, so the same seed can give other files with another standard library.
        return std::uniform_real_distribution<double>(-400.0, 400.0)(random);
    }
}

// Everything is drawn from the one generator in a fixed order. Adding, removing or moving a draw
// changes every value after it for a given seed. The constructions satisfy what the writer asks:
// finite numbers, colours 1 to 14 and axes positions in rising order.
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
        // 14 is followed by 2, because it already stands in for 1: a run goes 13, 14, 2, 3. Colour
        // 1 can therefore only be the first of a construction.
        colour = static_cast<curves::PaletteIndex>(colour == 14 ? 2 : colour + 1);
        c.sets.push_back(s);
        // Now and then the plot window activated again: its axes drawn over the sets (twice in a
        // row when its values were empty and it drew no set).
        while (random() % 6 == 0) {
            // Taken after the set was added, so the position is at least 1 and not beyond the sets
            // present. With one chance in six each time, a set is followed by 0.2 axes lines on
            // average.
            c.axes.push_back(c.sets.size());
        }
    }
    return c;
}

struct RoundTrip {
    const char* name;
    // Fixed for each row, so a failure comes back on the next run.
    std::uint64_t seed;
    std::size_t sets;
};

std::ostream& operator<<(std::ostream& out, const RoundTrip& row) {
    return out << row.name;
}

class RoundTripTable : public testing::TestWithParam<RoundTrip> {};

// The two comparisons catch different faults. The first finds a value changed by writing or
// reading; the second finds a writer whose output depends on something other than the values, so
// that saving an opened file would alter it.
TEST_P(RoundTripTable, ReadsBackBitForBitAndSavesBackByteForByte) {
    std::mt19937_64 random(GetParam().seed);
    const Construction original = randomConstruction(random, GetParam().sets);
    const std::string file = writeConstruction(original);
    const std::variant<Construction, ReadError> read = readConstruction(file);
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    EXPECT_EQ(fileFields(std::get<Construction>(read)), fileFields(original));
    EXPECT_EQ(writeConstruction(std::get<Construction>(read)), file);
}

// Fourteen sets are enough to use every colour from 2 to 14 whatever the random start. Each row
// has its own seed, and adding a row does not disturb the others.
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
    // Written before the locale is changed, so it is the reference for both directions.
    const std::string inC = writeConstruction(original);
    // Copied into a string because a later setlocale call may overwrite the text its result points
    // to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // When the locale is not installed the call returns null and leaves the current one in force,
    // so nothing has to be put back before skipping.
    if (std::setlocale(LC_ALL, "it_IT.UTF-8") == nullptr) {
        GTEST_SKIP() << "no it_IT.UTF-8 locale here";
    }
    const std::string inItalian = writeConstruction(original);
    // Reading is tried under the Italian locale too: a number function that followed it would stop
    // at the point in 0.71 and give 0.
    const std::variant<Construction, ReadError> read = readConstruction(inC);
    // Put back before the first check, because a failing ASSERT leaves the function at once and
    // the tests after it would run under the Italian locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(inItalian, inC);
    ASSERT_TRUE(std::holds_alternative<Construction>(read));
    EXPECT_EQ(fileFields(std::get<Construction>(read)), fileFields(original));
}

// Files as a person would read them: each saves back to itself, and holds what it says.
TEST(RoundTrip, AWrittenFileAsItReads) {
    // Chosen for the places where a writer could differ: an empty segment, a negative zero, the
    // smallest and the largest double in their shortest form, two axes lines in a row and one
    // after the last set.
    const std::string file = "MORVENTA construction 2\n"
                             "segments 86 empty 112 -27\n"
                             "calibration 0.71\n"
                             "set 86 55 112 -27 0 0 0 0 0 13\n"
                             "set -0 5e-324 1.7976931348623157e+308 0.1 1 -0.5 20 -15 1 14\n"
                             "axes\n"
                             "axes\n"
                             "set 86 55 112 -27 0 0 0 0 1 1\n"
                             "axes\n"
                             "end\n";
    const std::variant<Construction, ReadError> read = readConstruction(file);
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    const Construction& c = std::get<Construction>(read);
    EXPECT_EQ(c.segments[0], 86.0);
    EXPECT_FALSE(c.segments[1].has_value());
    EXPECT_EQ(bits(c.Incr), bits(0.71));
    ASSERT_EQ(c.sets.size(), 3u);
    EXPECT_EQ(c.sets[0].colour, 13);
    EXPECT_FALSE(c.sets[0].chords);
    const curves::CurveSet& s = c.sets[1];
    // Compared by bits because -0.0 == 0.0 would let a lost sign through.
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
    EXPECT_EQ(c.sets[2].colour, 1);
    // Two sets come before the first pair of axes lines and three before the last one, hence 2, 2
    // and 3.
    EXPECT_EQ(c.axes, (std::vector<std::size_t>{2, 2, 3}));
    EXPECT_EQ(writeConstruction(c), file);
}

// A file of the first version, which had no end line, opens as it did, and saves in the
// present form.
TEST(RoundTrip, AVersion1FileOpens) {
    // Ends after its last set with no end line, which in version 2 would be refused as truncated.
    const std::string v1 = "MORVENTA construction 1\n"
                           "segments 86 empty 112 -27\n"
                           "calibration 0.71\n"
                           "set 86 55 112 -27 0 0 0 0 0 13\n"
                           "axes\n"
                           "set 60 30 90 10 1 -0.5 20 -15 1 14\n";
    const std::variant<Construction, ReadError> read = readConstruction(v1);
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    const Construction& c = std::get<Construction>(read);
    ASSERT_EQ(c.sets.size(), 2u);
    EXPECT_EQ(c.sets[1].VALa, 60.0);
    EXPECT_EQ(c.sets[1].V2e, -0.5);
    EXPECT_EQ(c.sets[1].colour, 14);
    // The one axes line stands between the two sets, so its position is 1.
    EXPECT_EQ(c.axes, (std::vector<std::size_t>{1}));
    // Only the version number and the added end line differ from what was read; the items keep
    // their order and their spelling.
    EXPECT_EQ(writeConstruction(c), "MORVENTA construction 2\n"
                                    "segments 86 empty 112 -27\n"
                                    "calibration 0.71\n"
                                    "set 86 55 112 -27 0 0 0 0 0 13\n"
                                    "axes\n"
                                    "set 60 30 90 10 1 -0.5 20 -15 1 14\n"
                                    "end\n");
}

// A file cut anywhere is refused: every prefix of a saved file, but the one that lacks only the
// last line feed, which holds the whole construction and reads as the file does.
TEST(CutFile, EveryPrefixIsRefused) {
    std::mt19937_64 random(7);
    // Each prefix is parsed from its beginning, so the work grows with the square of the file's
    // length; 40 sets keep that short.
    const Construction original = randomConstruction(random, 40);
    const std::string file = writeConstruction(original);
    // The loop below relies on this: the prefix one byte short must lack the line feed and nothing
    // else.
    ASSERT_EQ(file.back(), '\n');
    // Runs up to the prefix that ends in "en". Many cuts leave only well-formed lines, for
    // instance after the 1 of a colour 14, and there the absent end line is all that tells the
    // file is incomplete.
    for (std::size_t size = 0; size + 1 < file.size(); ++size) {
        const std::variant<Construction, ReadError> read =
            readConstruction(std::string_view(file).substr(0, size));
        ASSERT_TRUE(std::holds_alternative<ReadError>(read))
            << "a prefix of " << size << " bytes accepted";
    }
    // The two lengths that hold the whole end line, without and with its line feed.
    for (const std::size_t size : {file.size() - 1, file.size()}) {
        const std::variant<Construction, ReadError> read =
            readConstruction(std::string_view(file).substr(0, size));
        ASSERT_TRUE(std::holds_alternative<Construction>(read))
            << document::describe(std::get<ReadError>(read));
        EXPECT_EQ(fileFields(std::get<Construction>(read)), fileFields(original));
    }
}

// --- Files edited by hand or received --------------------------------------------------------

// The program's own file, and what an editor, a mail or a person makes of it: each reads as the
// same construction, and saves back to the program's own file.
constexpr const char* kCanonical = "MORVENTA construction 2\n"
                                   "segments 86 55 112 -27\n"
                                   "calibration 0.71\n"
                                   "set 86 55 112 -27 0 0 0 0 0 1\n"
                                   "set 86 55 112 -27 1 0.5 20 -15 1 2\n"
                                   "axes\n"
                                   "set 60 30 90 12.5 0 0 0 0 0 3\n"
                                   "end\n";

// One way of altering kCanonical that must not change its meaning. The name becomes the test's
// name, under the same rules as in BadFile.
struct HandEdit {
    const char* name;
    std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const HandEdit& row) {
    return out << row.name;
}

// Replaces every occurrence in its own copy of the text. The text to look for must not be empty,
// since that would be found again at each step without end. Two matches that share a character,
// such as the blank between two equal numbers, count as one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so the replacement may contain what it replaces.
    // Turning "\n" into "\r\n" would otherwise find the same line feed forever.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class HandEditedFile : public testing::TestWithParam<HandEdit> {};

TEST_P(HandEditedFile, OpensAsTheProgramsOwn) {
    // The expected construction is read from kCanonical rather than built by hand, so this test
    // shows only that the variants agree with it; the round trips check that the values themselves
    // are right.
    const std::variant<Construction, ReadError> expected = readConstruction(kCanonical);
    ASSERT_TRUE(std::holds_alternative<Construction>(expected));
    const std::variant<Construction, ReadError> read = readConstruction(GetParam().bytes);
    ASSERT_TRUE(std::holds_alternative<Construction>(read))
        << document::describe(std::get<ReadError>(read));
    EXPECT_EQ(fileFields(std::get<Construction>(read)),
              fileFields(std::get<Construction>(expected)));
    // Shows that no trace of the edit, be it a comment, a blank, a line end or a spelling such as
    // 1.12e2, is carried into the saved file.
    EXPECT_EQ(writeConstruction(std::get<Construction>(read)), kCanonical);
}

// Nested replacements work from the inside out, and the outer ones must look for text as the inner
// ones left it: in severalBlanksAndTabs every blank is doubled first, so the tab replacement
// searches for "set  86" with two blanks. The blanks around " 86 " or " 55 " keep the edit from
// touching digits inside other numbers. The number rows also show what is accepted: a decimal
// comma, a leading plus, a bare .5, an exponent, and for the whole-number fields 1.0, -0 and 03.
INSTANTIATE_TEST_SUITE_P(
    Table, HandEditedFile,
    testing::Values(
        HandEdit{"itself", kCanonical},
        HandEdit{"windowsLineEnds", replaced(kCanonical, "\n", "\r\n")},
        HandEdit{"oldMacLineEnds", replaced(kCanonical, "\n", "\r")},
        HandEdit{"mixedLineEnds", replaced(replaced(kCanonical, "axes\n", "axes\r"),
                                           "calibration 0.71\n", "calibration 0.71\r\n")},
        HandEdit{"byteOrderMark", "\xef\xbb\xbf" + std::string(kCanonical)},
        HandEdit{"byteOrderMarkAndWindowsLineEnds",
                 "\xef\xbb\xbf" + replaced(kCanonical, "\n", "\r\n")},
        HandEdit{"noFinalLineEnd", std::string(kCanonical).substr(0, std::strlen(kCanonical) - 1)},
        HandEdit{"noFinalLineEndAfterAComment", std::string(kCanonical) + "# fine"},
        HandEdit{"blankLines", "\n\n" + replaced(kCanonical, "\n", "\n\n \t\n") + "\n"},
        HandEdit{"comments",
                 "# la lezione di luned\u00ec\n" +
                     replaced(replaced(kCanonical, "axes\n", "axes # di nuovo gli assi\n"), "end\n",
                              "end\n# finito\n")},
        HandEdit{"commentWithoutABlank", replaced(kCanonical, "axes\n", "axes#qui\n")},
        HandEdit{"leadingAndTrailingBlanks",
                 replaced(replaced(kCanonical, "\n", "  \n"), "set", "   set")},
        HandEdit{"severalBlanksAndTabs",
                 replaced(replaced(kCanonical, " ", "  "), "set  86", "set\t86\t")},
        HandEdit{
            "decimalsAsWritten",
            replaced(replaced(replaced(replaced(kCanonical, " 86 ", " 86.0 "), " 55 ", " +55 "),
                              " 112 ", " 1.12e2 "),
                     "12.5", "12,5")},
        HandEdit{"moreDecimals",
                 replaced(replaced(replaced(kCanonical, "0.71", "0,710"), " 0.5 ", " .5 "), " -15 ",
                          " -1.5E+1 ")},
        HandEdit{"integersAsDecimals",
                 replaced(replaced(kCanonical, " 1 2\n", " 1.0 +2\n"), " 0 3\n", " -0 03\n")}),
    [](const testing::TestParamInfo<HandEdit>& row) { return std::string(row.param.name); });

} // namespace
