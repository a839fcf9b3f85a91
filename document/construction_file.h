#pragma once

#include "curves/calcola.h"
#include "curves/curve_set.h"
#include "document/history.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace document {

// A construction file: plain UTF-8 text, one item a line.
//
//     MORVENTA construction 2
//     segments 86 55 112 -27
//     calibration 0.71
//     set 86 55 112 -27 0 0 0 0 0 1
//     set 86 55 112 -27 1 0.5 20 -15 1 2
//     axes
//     set 60 30 90 10 0 0 0 0 0 3
//     end
//
// "segments" holds VALa ... VALd as the entry window has them ("empty" for a value a failed
// check emptied), "calibration" the factor Incr the plot was drawn with (for reference: a file
// opens on any screen with that screen's factor), and each "set" line one curve set in drawing
// order: its own VALa ... VALd, the increments t1 and t2, the start point X and Y, 1 if it had
// chords and the palette index (1 ... 14) its dots were drawn in. Each set keeps its own segment
// values, since the values may change between sets. "axes" marks where the plot window's
// activation drew the axes again over the sets before (the plot's first set-up is implied).
// "end" closes the file: a file cut anywhere before it is known to be cut (version 1 files had
// no such line; they still open).
//
// The writer gives one canonical form: single blanks, line feeds, numbers as doubles in the
// shortest form that reads back bit for bit with "." whatever the locale (std::to_chars). The
// reader also takes what an editor or a mail makes of it: CR LF or CR line ends, a byte order
// mark, blank lines, comments from "#" to the line's end, runs of blanks and tabs, a last line
// without its line end, and any finite decimal ("10.0", "+1", "1e3", "12,5").
inline constexpr int kFormatVersion = 2;
inline constexpr std::string_view kFirstLinePrefix = "MORVENTA construction ";

// Bounds that keep a hostile or mistaken file from costing memory or time: the sets a file may
// hold (and as many "axes" lines), kMaxSets, as many as the plot holds; the longest line, and
// from the longest line the writer gives (a set line of the longest numbers is about 220 bytes)
// the largest file, refused by its size before it is read.
inline constexpr std::size_t kMaxLineBytes = 1024;
inline constexpr std::size_t kMaxWrittenLineBytes = 255;
inline constexpr std::uint64_t kMaxFileBytes =
    (kMaxSets + 4) * (kMaxWrittenLineBytes + 1) + kMaxSets * std::string_view("axes\n").size();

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

// The file's text, in the canonical form. Every number must be finite (the windows never hold
// another).
std::string writeConstruction(const Construction& construction);

// Why the construction cannot be written as a file the reader takes (more sets than the bound, a
// number that is not finite, a colour outside the palette); nullopt when it can.
std::optional<ReadError> refuseToWrite(const Construction& construction);

// The construction a file's bytes hold, or why they are refused, whole: nothing is taken from a
// file with any fault, or whose meaning is unclear.
std::variant<Construction, ReadError> readConstruction(std::string_view bytes);

// A file of this size is refused before it is read.
std::optional<ReadError> refuseBySize(std::uint64_t bytes);

// The reason with its line, as the messages show it: "riga 3: ...".
std::string describe(const ReadError& error);

} // namespace document
