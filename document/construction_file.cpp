/*
 * Turns a construction into its text form and back. Writing emits the fixed lines first and then
 * the sets, with the axes lines merged in by their set counts. Reading checks the size, then takes
 * one line at a time: it must be clean text, split into the right number of words, with numbers
 * spelled as the writer spells them. The first fault is kept with its line number and ends the
 * reading, so no partial construction is returned.
 */
#include "document/construction_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace document {

namespace {

constexpr std::string_view kSegments = "segments";
constexpr std::string_view kCalibration = "calibration";
constexpr std::string_view kSet = "set";
constexpr std::string_view kAxes = "axes";
constexpr std::string_view kEmpty = "empty";
// Sets both the number of values a set line must have and, through Words::kKept, the number of
// words stored. setLine reads words 1 to 10 by position, so a change here must be matched there
// and in the writer.
constexpr std::size_t kSetFields = 10; // VALa ... VALd, t1, t2, X, Y, chords, colour
constexpr curves::PaletteIndex kFirstColour = 1;
constexpr curves::PaletteIndex kLastColour = 14;

// Long enough for any double in its shortest form ("-2.2250738585072014e-308" is 24).
using NumberText = std::array<char, 32>;

// The view returned points into the caller's buffer, so the buffer must outlive it and not be
// reused while the view is needed.
std::string_view shortest(double value, NumberText& text) {
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value);
    return {text.data(), static_cast<std::size_t>(written.ptr - text.data())};
}

void appendNumber(std::string& out, double value) {
    NumberText text;
    out += shortest(value, text);
}

std::string quoted(std::string_view text) {
    return "\u00ab" + std::string(text) + "\u00bb";
}

// A line as text: UTF-8 without control characters (a tab passes, to be refused as misplaced).
bool isText(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
                return false;
            }
            ++i;
            continue;
        }
        // The length of the sequence and the smallest code point it may encode (no overlong
        // forms), then its continuation bytes; no surrogates, nothing beyond U+10FFFF.
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((byte & 0xe0) == 0xc0) {
            length = 2;
            code = byte & 0x1f;
            least = 0x80;
        } else if ((byte & 0xf0) == 0xe0) {
            length = 3;
            code = byte & 0x0f;
            least = 0x800;
        } else if ((byte & 0xf8) == 0xf0) {
            length = 4;
            code = byte & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut short by the end of the line is refused here, before the loop below would
        // read past it.
        if (line.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: c3 a8 starts as 0x03 and becomes (0x03 << 6) |
            // 0x28 = 0xe8.
            code = (code << 6) | (next & 0x3f);
        }
        // The bytes c0 af would decode to 0x2f, which is below the least value 0x80 for two bytes
        // and so is refused.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A line's words, separated by single blanks; only as many as a line of the format may hold are
// kept, the rest only counted.
struct Words {
    // The item's own word and its values: 11 in all.
    static constexpr std::size_t kKept = kSetFields + 1;
    std::array<std::string_view, kKept> word;
    std::size_t count = 0;
    bool emptyWord = false; // two blanks together, or a blank at an end
};

// The count is at least 1, since even an empty line yields one empty word. "axes " yields two
// words, the second empty, and sets emptyWord.
Words split(std::string_view line) {
    Words words;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = line.find(' ', start);
        const std::string_view w = line.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (w.empty()) {
            words.emptyWord = true;
        }
        // Words past the array's end are not stored, but they are still counted, so that the
        // message can tell how many values the line had.
        if (words.count < Words::kKept) {
            words.word[words.count] = w;
        }
        ++words.count;
        if (blank == std::string_view::npos) {
            return words;
        }
        start = blank + 1;
    }
}

// Reads one file from front to back. It holds only a view, so the bytes must outlive it. The
// member functions that check something return false after recording the reason through fail, and
// read then returns error_; integer is the exception, leaving the reason to its caller.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    std::variant<Construction, ReadError> read() {
        if (rest_.empty()) {
            return ReadError{0, "il file \u00e8 vuoto"};
        }
        std::string_view line;
        // The order of the two calls matters: firstLine may look at the line only once nextLine
        // has filled it and found it to be text.
        if (!nextLine(line) || !firstLine(line)) {
            return error_;
        }
        Construction construction;
        if (!expectLine(kSegments, line) || !segments(line, construction)) {
            return error_;
        }
        if (!expectLine(kCalibration, line) || !calibration(line, construction)) {
            return error_;
        }
        // Sets and axes lines may follow in any mixture, or not at all. A file that stops after
        // the calibration line is a construction without sets.
        while (!rest_.empty()) {
            if (!nextLine(line)) {
                return error_;
            }
            if (line.substr(0, line.find(' ')) == kAxes) {
                Words words;
                if (!fields(line, 0, words)) {
                    return error_;
                }
                // Tested before adding, so exactly kMaxSets lines pass and the next one is
                // refused.
                if (construction.axes.size() == kMaxSets) {
                    fail("pi\u00f9 di " + std::to_string(kMaxSets) + " righe " + quoted(kAxes));
                    return error_;
                }
                // The mark is the number of sets read so far: an axes line after two set lines
                // stores 2. The sets only grow, so the marks come out in ascending order, as the
                // writer needs them.
                construction.axes.push_back(construction.sets.size());
                continue;
            }
            curves::CurveSet set;
            if (!setLine(line, set)) {
                return error_;
            }
            if (construction.sets.size() == kMaxSets) {
                fail("pi\u00f9 di " + std::to_string(kMaxSets) + " insiemi di curve");
                return error_;
            }
            construction.sets.push_back(set);
        }
        return construction;
    }

private:
    // Returning false lets a check record its reason and leave in a single return statement.
    bool fail(std::string reason) {
        error_ = ReadError{line_, std::move(reason)};
        return false;
    }

    // The next line without its line feed, checked as text.
    bool nextLine(std::string_view& line) {
        // Raised before any check, so that a fault found below is reported with this line's
        // number.
        ++line_;
        const std::size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        // After the last line feed nothing remains, which is how read knows that the file is
        // finished.
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        // Length comes first, so a line that is too long is refused without being decoded.
        if (line.size() > kMaxLineBytes) {
            return fail("riga troppo lunga (pi\u00f9 di " + std::to_string(kMaxLineBytes) +
                        " byte)");
        }
        // A carriage return is a control character, so isText would call the line binary. This
        // test runs earlier to give the more helpful reason, and only if the rest of the line is
        // text.
        if (!line.empty() && line.back() == '\r' && isText(line.substr(0, line.size() - 1))) {
            return fail("fine riga alla maniera di Windows (CR LF)");
        }
        if (!isText(line)) {
            return fail("dati binari, non testo");
        }
        // Tested last: binary data without a line feed is reported as binary rather than as
        // truncated.
        if (end == std::string_view::npos) {
            return fail("la riga non finisce con un a capo: il file \u00e8 troncato");
        }
        return true;
    }

    bool firstLine(std::string_view line) {
        if (!line.starts_with(kFirstLinePrefix)) {
            return fail("non \u00e8 una costruzione di MORVENTA");
        }
        const std::string_view version = line.substr(kFirstLinePrefix.size());
        int number = 0;
        // The number must also be in its plain form: "01" is refused like an unknown version,
        // although its value is 1.
        if (!integer(version, number) || number != kFormatVersion) {
            return fail("versione " + quoted(version) +
                        " del formato sconosciuta (questo programma legge la versione " +
                        std::to_string(kFormatVersion) + ")");
        }
        return true;
    }

    // The next line, which must be the item named.
    bool expectLine(std::string_view item, std::string_view& line) {
        if (rest_.empty()) {
            ++line_;
            return fail("il file finisce prima della voce " + quoted(item));
        }
        if (!nextLine(line)) {
            return false;
        }
        const std::string_view first = line.substr(0, line.find(' '));
        if (first != item) {
            return fail("attesa la voce " + quoted(item) + ", trovata " + quoted(first));
        }
        return true;
    }

    // The words of an item's line, after the item's own, when there are exactly as many as
    // wanted.
    bool fields(std::string_view line, std::size_t wanted, Words& words) {
        words = split(line);
        // Cannot wrap around, because split counts at least one word.
        const std::size_t values = words.count - 1;
        // Tested before the counts, since an extra blank also adds a word: with two blanks before
        // 0.71 the calibration line would otherwise be blamed for having 2 values instead of 1.
        if (words.emptyWord) {
            return fail("spazi fuori posto: i valori vanno separati da un solo spazio");
        }
        if (values < wanted) {
            return fail("riga incompleta: " + std::to_string(values) + " valori invece di " +
                        std::to_string(wanted));
        }
        if (values > wanted) {
            return fail("troppi valori: " + std::to_string(values) + " invece di " +
                        std::to_string(wanted));
        }
        return true;
    }

    bool segments(std::string_view line, Construction& construction) {
        Words words;
        if (!fields(line, construction.segments.size(), words)) {
            return false;
        }
        for (std::size_t i = 0; i < construction.segments.size(); ++i) {
            // Word 0 is the item's name, so value i is word i + 1. The exact count checked by
            // fields ensures that these words are there.
            const std::string_view w = words.word[i + 1];
            if (w == kEmpty) {
                construction.segments[i].reset();
                continue;
            }
            double value = 0.0;
            if (!number(w, value)) {
                return false;
            }
            construction.segments[i] = value;
        }
        return true;
    }

    bool calibration(std::string_view line, Construction& construction) {
        Words words;
        // The second test runs only if the first passed, so word 1 is known to exist.
        return fields(line, 1, words) && number(words.word[1], construction.Incr);
    }

    bool setLine(std::string_view line, curves::CurveSet& set) {
        const std::string_view first = line.substr(0, line.find(' '));
        if (first != kSet) {
            return fail("voce sconosciuta " + quoted(first));
        }
        Words words;
        if (!fields(line, kSetFields, words)) {
            return false;
        }
        // The order is that of the words in the line and must stay the same as in
        // writeConstruction. Two entries swapped in one place only would still read without an
        // error, but into the wrong members.
        const std::array<double*, 8> values = {&set.VALa, &set.VALb, &set.VALc, &set.VALd,
                                               &set.V1e,  &set.V2e,  &set.PX,   &set.PY};
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!number(words.word[1 + i], *values[i])) {
                return false;
            }
        }
        const std::string_view chords = words.word[9];
        if (chords != "0" && chords != "1") {
            return fail("linee tra le curve: atteso 0 o 1, trovato " + quoted(chords));
        }
        set.chords = chords == "1";
        const std::string_view colour = words.word[10];
        int index = 0;
        if (!integer(colour, index)) {
            return fail("colore non valido: " + quoted(colour));
        }
        // The range is tested on the int, before the cast to the 16-bit palette index. There a
        // larger number such as 65537 would become 1 and pass.
        if (index < kFirstColour || index > kLastColour) {
            return fail("colore fuori dall'intervallo da " + std::to_string(kFirstColour) + " a " +
                        std::to_string(kLastColour) + ": " + quoted(colour));
        }
        set.colour = static_cast<curves::PaletteIndex>(index);
        return true;
    }

    // A double in exactly the form the writer gives it.
    bool number(std::string_view text, double& value) {
        // Unlike strtod, from_chars ignores the locale and takes neither leading blanks nor a plus
        // sign.
        const std::from_chars_result read =
            std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec == std::errc::result_out_of_range) {
            return fail("numero fuori dall'intervallo: " + quoted(text));
        }
        // A number followed by anything else, such as "12x", stops short of the end and is
        // refused.
        if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
            return fail("numero non valido: " + quoted(text));
        }
        // from_chars also accepts "inf" and "nan", which would otherwise get through.
        if (!std::isfinite(value)) {
            return fail("numero non finito: " + quoted(text));
        }
        // The value is written again and compared with the text. "1.0" reads as 1, which is
        // written "1", so it is refused; this is what makes an accepted file save back to the same
        // bytes.
        NumberText canonical;
        const std::string_view written = shortest(value, canonical);
        if (written != text) {
            return fail("numero non nella forma in cui il programma lo scrive: " + quoted(text) +
                        " (si scrive " + quoted(written) + ")");
        }
        return true;
    }

    // A small decimal integer as std::to_chars writes it: no sign but "-", no leading zeros.
    static bool integer(std::string_view text, int& value) {
        // from_chars alone would take "007" as 7 and "-0" as 0; the comparison with the rewritten
        // text below refuses both.
        const std::from_chars_result read =
            std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
            return false;
        }
        std::array<char, 16> canonical{};
        const std::to_chars_result written =
            std::to_chars(canonical.data(), canonical.data() + canonical.size(), value);
        return std::string_view(canonical.data(),
                                static_cast<std::size_t>(written.ptr - canonical.data())) == text;
    }

    // The part of the file not yet read.
    std::string_view rest_;
    // The number of the line last taken, 0 before the first.
    int line_ = 0;
    ReadError error_;
};

} // namespace

std::string writeConstruction(const Construction& construction) {
    std::string out;
    // About a hundred bytes a set line.
    out.reserve(128 + construction.sets.size() * 112);
    out += kFirstLinePrefix;
    out += std::to_string(kFormatVersion);
    out += '\n';
    out += kSegments;
    for (const curves::SegmentValue& value : construction.segments) {
        // The blank goes before each value, never after, so the line does not end in one, which
        // the reader would refuse.
        out += ' ';
        if (value) {
            appendNumber(out, *value);
        } else {
            out += kEmpty;
        }
    }
    out += '\n';
    out += kCalibration;
    out += ' ';
    appendNumber(out, construction.Incr);
    out += '\n';
    // One iterator moves through the marks alongside the sets, so the marks must be in ascending
    // order. A smaller mark behind a larger one would be written too late.
    auto axes = construction.axes.begin();
    const auto axesAfter = [&](std::size_t sets) {
        for (; axes != construction.axes.end() && *axes <= sets; ++axes) {
            out += kAxes;
            out += '\n';
        }
    };
    for (std::size_t i = 0; i < construction.sets.size(); ++i) {
        // Writes the marks that belong before set i. With two sets and a mark of 1, nothing is
        // written at i = 0 and the axes line comes out at i = 1, between the two set lines.
        axesAfter(i);
        const curves::CurveSet& set = construction.sets[i];
        out += kSet;
        for (const double value :
             {set.VALa, set.VALb, set.VALc, set.VALd, set.V1e, set.V2e, set.PX, set.PY}) {
            out += ' ';
            appendNumber(out, value);
        }
        // The blanks on both sides are part of the literal, since the colour follows directly.
        out += set.chords ? " 1 " : " 0 ";
        out += std::to_string(set.colour);
        out += '\n';
    }
    // The largest possible count lets every remaining mark through, including those set after the
    // last set.
    axesAfter(std::numeric_limits<std::size_t>::max());
    return out;
}

std::variant<Construction, ReadError> readConstruction(std::string_view bytes) {
    // Refused before a Reader is made, so no line of an oversized file is looked at.
    if (std::optional<ReadError> tooLarge = refuseBySize(bytes.size())) {
        return *tooLarge;
    }
    return Reader(bytes).read();
}

std::optional<ReadError> refuseBySize(std::uint64_t bytes) {
    // The limit itself is still accepted. It works out as 100003 * 256 + 100000 * 5 = 26100768
    // bytes.
    if (bytes <= kMaxFileBytes) {
        return std::nullopt;
    }
    return ReadError{0, "file troppo grande: " + std::to_string(bytes) + " byte (al massimo " +
                            std::to_string(kMaxFileBytes) + ")"};
}

std::string describe(const ReadError& error) {
    if (error.line <= 0) {
        return error.reason;
    }
    return "riga " + std::to_string(error.line) + ": " + error.reason;
}

} // namespace document
