#pragma once

#include "curves/calcola.h"
#include "curves/curve_set.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace document {

// A construction file: plain UTF-8 text, one item a line, every line ending in a line feed.
//
//     MORVENTA construction 1
//     segments 86 55 112 -27
//     calibration 0.71
//     set 86 55 112 -27 0 0 0 0 0 1
//     set 86 55 112 -27 1 0.5 20 -15 1 2
//     axes
//     set 60 30 90 10 0 0 0 0 0 3
//
// "segments" holds VALa ... VALd as the entry window has them ("empty" for a value a failed
// check emptied), "calibration" the factor Incr the plot was drawn with (for reference: a file
// opens on any screen with that screen's factor), and each "set" line one curve set in drawing
// order: its own VALa ... VALd, the increments t1 and t2, the start point X and Y, 1 if it had
// chords and the palette index (1 ... 14) its dots were drawn in. Each set keeps its own segment
// values, since the values may change between sets. "axes" marks where the plot window's
// activation drew the axes again over the sets before (the plot's first set-up is implied).
// Numbers are doubles in the shortest form that reads back bit for bit, with "." whatever the
// locale (std::to_chars). The program reads only the form it writes, so a file it accepts saves
// back to the same bytes.
inline constexpr int kFormatVersion = 1;
inline constexpr std::string_view kFirstLinePrefix = "MORVENTA construction ";

// Bounds that keep a hostile or mistaken file from costing memory or time: the sets a file may
// hold (and as many "axes" lines), the longest line (a set line of the longest numbers is about
// 220 bytes) and from them the largest file, refused by its size before it is read.
inline constexpr std::size_t kMaxSets = 100000;
inline constexpr std::size_t kMaxLineBytes = 255;
inline constexpr std::uint64_t kMaxFileBytes =
    (kMaxSets + 3) * (kMaxLineBytes + 1) + kMaxSets * std::string_view("axes\n").size();

// What a construction file holds. The sets' P1, CX and CY are the plot's, not the file's: they
// read as 0, and are set from the screen the file is opened on.
struct Construction {
    std::array<curves::SegmentValue, 4> segments; // VALa ... VALd
    double Incr = 0.0;
    std::vector<curves::CurveSet> sets;
    // Where the axes were drawn again: after this many sets, in order.
    std::vector<std::size_t> axes;
};

// Why a file was refused: a reason in Italian, and the line it concerns (1 for the first; 0 when
// the reason is the file as a whole).
struct ReadError {
    int line = 0;
    std::string reason;

    bool operator==(const ReadError&) const = default;
};

// The file's text. Every number must be finite (the windows never hold another).
std::string writeConstruction(const Construction& construction);

// The construction a file's bytes hold, or why they are refused, whole: nothing is taken from a
// file with any fault.
std::variant<Construction, ReadError> readConstruction(std::string_view bytes);

// A file of this size is refused before it is read.
std::optional<ReadError> refuseBySize(std::uint64_t bytes);

// The reason with its line, as the messages show it: "riga 3: ...".
std::string describe(const ReadError& error);

} // namespace document
