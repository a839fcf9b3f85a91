/*
 * Turns a Construction into text and text back into a Construction. Reading checks the size, then
 * a Reader makes one pass over the bytes: nextItem takes a line off the front and splits it into
 * words, and a parser for that kind of item checks and stores them. The first fault is kept in
 * error_ with its line number, and false travels back up to read(), which returns the error in
 * place of a half-filled construction. Writing checks nothing itself; refuseToWrite is the
 * separate test of the limits the reader will hold the text to.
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
constexpr std::string_view kEnd = "end";
constexpr std::size_t kSetFields = 10; // VALa ... VALd, t1, t2, X, Y, chords, colour
constexpr curves::PaletteIndex kFirstColour = 1;
constexpr curves::PaletteIndex kLastColour = 14;

// Long enough for any double in its shortest form ("-2.2250738585072014e-308" is 24).
using NumberText = std::array<char, 32>;

// The view returned points into the caller's buffer, so it is good only as long as that buffer
// lives and is not written again. The conversion's error code is not looked at because NumberText
// has room for any double.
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

// A line as text: UTF-8 without control characters but the tab, a blank like the space.
bool isText(std::string_view line) {
    // Each round takes one whole character: an ASCII byte, or a lead byte with its continuation
    // bytes. For "è", the bytes c3 a8, the lead gives 3 and the next byte 0x28, so the code is 3 *
    // 64 + 0x28 = 0xe8, which is above the least of 0x80 and passes. The bytes c0 80 would give 0,
    // below 0x80, and fail as overlong.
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
            // A continuation byte with no lead before it, or a lead byte from 0xf8 up, cannot
            // start a character.
            return false;
        }
        // A sequence cut by the end of the line is refused here; without this test the loop below
        // would read past the view.
        if (line.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A line's words, separated by runs of blanks; only as many as a line of the format may hold are
// kept, the rest only counted.
struct Words {
    // The longest line is a set line: its name and ten values, so eleven words. This is what lets
    // setLine read word[10] once fields has passed.
    static constexpr std::size_t kKept = kSetFields + 1;
    std::array<std::string_view, kKept> word;
    std::size_t count = 0;
};

// The words are views into the line, not copies, so they last as long as the bytes being read.
// Leading and trailing blanks give no empty words, and a blank line gives a count of 0.
Words split(std::string_view line) {
    Words words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return words;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (words.count < Words::kKept) {
            words.word[words.count] = line.substr(start, i - start);
        }
        // Counted even when not stored, so count can be larger than the array: a line of 13 words
        // keeps 11 but reports 13, and fields can then say how many values there were. Use count
        // to judge a line, never to index without a bound.
        ++words.count;
    }
}

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Good for one read: the members move forward through the bytes and are not reset. It holds a
// view, so the bytes must outlive it.
class Reader {
public:
    // The mark is taken off at the very start only. A file holding nothing but the mark becomes
    // empty here and is reported as such.
    explicit Reader(std::string_view bytes) : rest_(bytes) {
        if (rest_.starts_with(kByteOrderMark)) {
            rest_.remove_prefix(kByteOrderMark.size());
        }
    }

    // The order is fixed for the first three items: the format line, the segments, the
    // calibration. After them set and axes lines may come in any mixture up to the end. A
    // Construction is returned only after the last check, so no caller sees one from a refused
    // file.
    std::variant<Construction, ReadError> read() {
        if (rest_.empty()) {
            return ReadError{0, "il file \u00e8 vuoto"};
        }
        Words words;
        if (!nextItem(words)) {
            // Nothing but blank lines and comments is as good as nothing.
            return error_.reason.empty() ? ReadError{0, "il file \u00e8 vuoto"} : error_;
        }
        if (!firstLine(words)) {
            return error_;
        }
        Construction construction;
        if (!expectItem(kSegments, words) || !segments(words, construction)) {
            return error_;
        }
        if (!expectItem(kCalibration, words) || !calibration(words, construction)) {
            return error_;
        }
        while (true) {
            // False has two meanings, told apart by error_: a reason means the line was refused,
            // no reason means the bytes ran out. Running out is a proper end for version 1; for
            // version 2 the test after the loop refuses it.
            if (!nextItem(words)) {
                if (!error_.reason.empty()) {
                    return error_;
                }
                break;
            }
            const std::string_view item = words.word[0];
            if (item == kAxes) {
                if (!fields(words, 0)) {
                    return error_;
                }
                if (construction.axes.size() == kMaxSets) {
                    fail("pi\u00f9 di " + std::to_string(kMaxSets) + " righe " + quoted(kAxes));
                    return error_;
                }
                // Stores how many sets came before the mark. With two set lines, then axes, then
                // another set line, the entry is 2. Since sets only grows, the entries come out in
                // ascending order, as writeConstruction needs them.
                construction.axes.push_back(construction.sets.size());
                continue;
            }
            // In a version 1 file the word has no special meaning and goes on to setLine, which
            // refuses it as an unknown item.
            if (item == kEnd && version_ >= 2) {
                if (!fields(words, 0)) {
                    return error_;
                }
                ended_ = true;
                break;
            }
            curves::CurveSet set;
            if (!setLine(words, set)) {
                return error_;
            }
            // Tested after the line is parsed, so a faulty line beyond the bound is reported for
            // its own fault, and before the push, so that the list never grows past the bound.
            if (construction.sets.size() == kMaxSets) {
                fail("pi\u00f9 di " + std::to_string(kMaxSets) + " insiemi di curve");
                return error_;
            }
            construction.sets.push_back(set);
        }
        // The line number is 0 because the missing line belongs to the file as a whole and not to
        // a line that was read.
        if (version_ >= 2 && !ended_) {
            return ReadError{0, "il file \u00e8 troncato: manca la riga " + quoted(kEnd) +
                                    " che lo chiude"};
        }
        // After the end only blank lines and comments.
        if (ended_ && nextItem(words)) {
            fail("testo dopo la riga " + quoted(kEnd) + ": " + quoted(words.word[0]));
            return error_;
        }
        // Reached with a reason when nextItem stopped after the end on an overlong or binary line:
        // it returned false there, just as it does when the bytes run out, so the test above did
        // not see it.
        if (!error_.reason.empty()) {
            return error_;
        }
        return construction;
    }

private:
    // Records the fault at the current line and always returns false, so that a check can end with
    // "return fail(...)". The hint about a cut file needs version_, which is 0 until firstLine has
    // passed, so a fault in the first line never carries it. A version 2 file stopping at "set 86
    // 55" with no line end gets both the count of missing values and the hint.
    bool fail(std::string reason) {
        // An unfinished last line of a file that should end in "end" was most likely cut.
        if (version_ >= 2 && unterminated_ && !ended_) {
            reason += " (il file sembra troncato: manca la riga " + std::string(quoted(kEnd)) + ")";
        }
        error_ = ReadError{line_, std::move(reason)};
        return false;
    }

    // The next line with its item's words: blank lines and comments are passed over. False at
    // the end of the file (error_ then stays empty) or on a line that is not text.
    bool nextItem(Words& words) {
        while (!rest_.empty()) {
            // Blank lines and comments count too, so that the number in a message is the one an
            // editor shows.
            ++line_;
            const std::size_t end = rest_.find_first_of("\r\n");
            std::string_view line = rest_.substr(0, end);
            unterminated_ = end == std::string_view::npos;
            if (unterminated_) {
                rest_ = {};
            } else {
                // CR LF is one line end, as are a lone CR and a lone LF.
                const std::size_t next =
                    rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n'
                        ? end + 2
                        : end + 1;
                // For "a\r\nb" the end is at 1 and three bytes go, leaving "b". Taking CR LF as
                // two line ends would put every later line number out.
                rest_.remove_prefix(next);
            }
            // Measured on the raw line, before the comment is cut off, so a long comment is
            // refused as well. The text check below covers comments in the same way.
            if (line.size() > kMaxLineBytes) {
                return fail("riga troppo lunga (pi\u00f9 di " + std::to_string(kMaxLineBytes) +
                            " byte)");
            }
            if (!isText(line)) {
                return fail("dati binari, non testo");
            }
            // Cuts at the first "#" even inside a word, so "1#x" reads as 1. With no "#" find
            // gives npos and the whole line stays. The byte cannot be part of a longer UTF-8
            // character, whose bytes are all 0x80 or above.
            line = line.substr(0, line.find('#'));
            words = split(line);
            if (words.count > 0) {
                return true;
            }
        }
        return false;
    }

    bool firstLine(const Words& words) {
        if (words.count < 2 || words.word[0] != "MORVENTA" || words.word[1] != "construction") {
            return fail("non \u00e8 una costruzione di MORVENTA");
        }
        // With no third word the message quotes an empty text. A fourth word is refused by the
        // same test below, even after a known version.
        const std::string_view version = words.count > 2 ? words.word[2] : std::string_view();
        int number = 0;
        if (words.count != 3 || !integer(version, number) || number < 1 ||
            number > kFormatVersion) {
            return fail("versione " + quoted(version) +
                        " del formato sconosciuta (questo programma legge le versioni da 1 a " +
                        std::to_string(kFormatVersion) + ")");
        }
        // Set before any other item is read: whether the end line is known and required, and the
        // hint in fail, depend on it.
        version_ = number;
        return true;
    }

    // The next item, which must be the one named.
    bool expectItem(std::string_view item, Words& words) {
        if (!nextItem(words)) {
            if (error_.reason.empty()) {
                ++line_;
                fail("il file finisce prima della voce " + quoted(item));
            }
            return false;
        }
        if (words.word[0] != item) {
            return fail("attesa la voce " + quoted(item) + ", trovata " + quoted(words.word[0]));
        }
        return true;
    }

    // An item's line has exactly as many values after its name as wanted.
    bool fields(const Words& words, std::size_t wanted) {
        // Cannot wrap below zero, because nextItem hands over only lines with at least one word.
        const std::size_t values = words.count - 1;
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

    bool segments(const Words& words, Construction& construction) {
        // Has to come first: it proves that word[1] to word[4] were filled from this line.
        if (!fields(words, construction.segments.size())) {
            return false;
        }
        for (std::size_t i = 0; i < construction.segments.size(); ++i) {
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

    bool calibration(const Words& words, Construction& construction) {
        // The count is checked before word[1] is read, and number does not run when it is wrong.
        return fields(words, 1) && number(words.word[1], construction.Incr);
    }

    bool setLine(const Words& words, curves::CurveSet& set) {
        const std::string_view first = words.word[0];
        if (first != kSet) {
            return fail("voce sconosciuta " + quoted(first));
        }
        if (!fields(words, kSetFields)) {
            return false;
        }
        // The order is that of the columns in the file and must stay the same as in the value
        // lists of writeConstruction; changing one alone would silently swap values.
        const std::array<double*, 8> values = {&set.VALa, &set.VALb, &set.VALc, &set.VALd,
                                               &set.V1e,  &set.V2e,  &set.PX,   &set.PY};
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!number(words.word[1 + i], *values[i])) {
                return false;
            }
        }
        const std::string_view chords = words.word[9];
        double chordsValue = 0.0;
        // Read as a decimal and compared by value, so "1.0" and "+1" count as 1, while "2" and
        // "0.5" are refused.
        if (!decimal(chords, chordsValue) || (chordsValue != 0.0 && chordsValue != 1.0)) {
            return fail("linee tra le curve: atteso 0 o 1, trovato " + quoted(chords));
        }
        set.chords = chordsValue == 1.0;
        const std::string_view colour = words.word[10];
        double index = 0.0;
        // "3.0" and "1e1" are whole and pass as 3 and 10; "3.5" differs from its floor of 3 and
        // does not.
        if (!decimal(colour, index) || index != std::floor(index)) {
            return fail("colore non valido: " + quoted(colour));
        }
        // Compared while still a double. Converting first would be undefined for a value too large
        // for the index type, such as 1e300.
        if (index < kFirstColour || index > kLastColour) {
            return fail("colore fuori dall'intervallo da " + std::to_string(kFirstColour) + " a " +
                        std::to_string(kLastColour) + ": " + quoted(colour));
        }
        set.colour = static_cast<curves::PaletteIndex>(index);
        return true;
    }

    // A decimal as a person writes it: a sign, digits with "." or "," before the decimals, an
    // exponent. Nothing else: no thousands separators, no "inf" or "nan", no hexadecimal.
    static bool decimalForm(std::string_view text) {
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        // Counts the digits on both sides of the separator together, so "5." and ".5" are numbers
        // but a lone "." or a bare sign is not.
        std::size_t digits = 0;
        const auto digitRun = [&] {
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                ++i;
                ++digits;
            }
        };
        digitRun();
        if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
            ++i;
            digitRun();
        }
        if (digits == 0) {
            return false;
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
                ++i;
            }
            const std::size_t before = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                ++i;
            }
            // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
            if (i == before) {
                return false;
            }
        }
        // Anything left over makes the text no number. "1.234,5" stops at the comma, since one
        // separator was already taken.
        return i == text.size();
    }

    // The value of a decimal; false (nothing said) when the text is none.
    static bool decimal(std::string_view text, double& value) {
        if (!decimalForm(text)) {
            return false;
        }
        // std::from_chars takes neither a leading "+" nor a comma, so both are changed in a copy:
        // "+12,5" becomes "12.5". The form was checked first, so there is at most one comma to
        // change.
        std::string plain(text.starts_with('+') ? text.substr(1) : text);
        for (char& c : plain) {
            if (c == ',') {
                c = '.';
            }
        }
        const std::from_chars_result read =
            std::from_chars(plain.data(), plain.data() + plain.size(), value);
        return read.ec == std::errc() && read.ptr == plain.data() + plain.size() &&
               std::isfinite(value);
    }

    // Tells three faults apart for the message. Once the form is right, decimal can fail only
    // because the value does not fit, as with "1e999". The words for infinity and not-a-number get
    // their own reason, with or without a sign and in either case.
    bool number(std::string_view text, double& value) {
        if (!decimalForm(text)) {
            std::string lower(text.starts_with('+') || text.starts_with('-') ? text.substr(1)
                                                                             : text);
            for (char& c : lower) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            const bool special = lower == "inf" || lower == "infinity" || lower == "nan";
            return fail((special ? "numero non finito: " : "numero non valido: ") + quoted(text));
        }
        if (!decimal(text, value)) {
            return fail("numero fuori dall'intervallo: " + quoted(text));
        }
        return true;
    }

    // A small decimal integer: digits only.
    static bool integer(std::string_view text, int& value) {
        // Six digits at most keep the value within an int, 999999 being the largest. The empty
        // text needs its own test, since the search for a wrong character finds none in it.
        if (text.empty() || text.size() > 6 ||
            text.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        const std::from_chars_result read =
            std::from_chars(text.data(), text.data() + text.size(), value);
        return read.ec == std::errc() && read.ptr == text.data() + text.size();
    }

    // The bytes not yet read; nextItem shortens it from the front, one line at a time.
    std::string_view rest_;
    int line_ = 0;
    int version_ = 0;
    bool ended_ = false;
    bool unterminated_ = false;
    // An empty reason means no fault so far. Every fail must therefore give a text, or read()
    // would take the fault for the end of the file.
    ReadError error_;
};

} // namespace

// Writes whatever it is given, in the order the reader expects. The sets' values go out in the
// column order setLine reads.
std::string writeConstruction(const Construction& construction) {
    std::string out;
    // About a hundred bytes a set line.
    out.reserve(128 + construction.sets.size() * 112);
    out += kFirstLinePrefix;
    out += std::to_string(kFormatVersion);
    out += '\n';
    out += kSegments;
    for (const curves::SegmentValue& value : construction.segments) {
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
    auto axes = construction.axes.begin();
    // Writes the marks that are due once this many sets are out. The iterator is shared by all
    // calls, so each mark is written once. With marks {2} and three sets, the calls for 0 and 1
    // write nothing and the call for 2 puts the line before the third set. The marks must be in
    // ascending order: a small one behind a larger one would wait for it.
    const auto axesAfter = [&](std::size_t sets) {
        for (; axes != construction.axes.end() && *axes <= sets; ++axes) {
            out += kAxes;
            out += '\n';
        }
    };
    for (std::size_t i = 0; i < construction.sets.size(); ++i) {
        axesAfter(i);
        const curves::CurveSet& set = construction.sets[i];
        out += kSet;
        for (const double value :
             {set.VALa, set.VALb, set.VALc, set.VALd, set.V1e, set.V2e, set.PX, set.PY}) {
            out += ' ';
            appendNumber(out, value);
        }
        out += set.chords ? " 1 " : " 0 ";
        out += std::to_string(set.colour);
        out += '\n';
    }
    // The loop asks only before each set, so marks standing after the last one are still waiting;
    // the largest count lets them all through.
    axesAfter(std::numeric_limits<std::size_t>::max());
    out += kEnd;
    out += '\n';
    return out;
}

// A bad colour is returned as soon as it is met, while a number that is not finite is only noted
// and reported at the end, so with both faults the colour is the one named. Empty segments pass,
// as they have a word of their own in the file.
std::optional<ReadError> refuseToWrite(const Construction& construction) {
    const std::string bound = std::to_string(kMaxSets);
    if (construction.sets.size() > kMaxSets) {
        return ReadError{0, std::to_string(construction.sets.size()) +
                                " insiemi di curve: un file ne tiene al massimo " + bound};
    }
    if (construction.axes.size() > kMaxSets) {
        return ReadError{0, std::to_string(construction.axes.size()) + " righe " + quoted(kAxes) +
                                ": un file ne tiene al massimo " + bound};
    }
    const auto finite = [](double value) { return std::isfinite(value); };
    bool allFinite = finite(construction.Incr);
    for (const curves::SegmentValue& value : construction.segments) {
        allFinite = allFinite && (!value || finite(*value));
    }
    for (const curves::CurveSet& set : construction.sets) {
        for (const double value :
             {set.VALa, set.VALb, set.VALc, set.VALd, set.V1e, set.V2e, set.PX, set.PY}) {
            allFinite = allFinite && finite(value);
        }
        // The same bounds setLine applies, so that a colour accepted here can be read back.
        if (set.colour < kFirstColour || set.colour > kLastColour) {
            return ReadError{0, "un insieme di curve ha un colore fuori dalla tavolozza"};
        }
    }
    if (!allFinite) {
        return ReadError{0, "un valore non \u00e8 un numero finito"};
    }
    return std::nullopt;
}

std::variant<Construction, ReadError> readConstruction(std::string_view bytes) {
    if (std::optional<ReadError> tooLarge = refuseBySize(bytes.size())) {
        return *tooLarge;
    }
    return Reader(bytes).read();
}

std::optional<ReadError> refuseBySize(std::uint64_t bytes) {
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
