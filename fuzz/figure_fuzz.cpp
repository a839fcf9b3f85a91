// The figure's writers fed arbitrary figures (curve sets with any inputs, chords, colours, loose
// dots and lines, window sizes and pixel ratios) and arbitrary export choices: nothing crashes,
// each output is well formed (the SVG parses, the PDF has its header and end, the TikZ balances
// its braces and holds only finite numbers, the PNG loads at its announced size) and the memory
// an output takes stays bounded.

#include "curves/calcola.h"
#include "document/figure_records.h"
#include "figure/export.h"
#include "fuzz/fuzz_values.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

namespace {

// Both bounds start from zero where they are used, so an empty figure and a page with no pixels
// are tried too.
constexpr int kMaxRecords = 12;
constexpr int kMaxSide = 320;

// Draws take bytes from the input, so adding, dropping or reordering one changes what saved inputs
// stand for, here and in the functions below.
engine::PixelMapping anyMapping(FuzzedDataProvider& data) {
    static constexpr double kRatios[] = {1.0, 1.25, 1.5, 2.0, 3.0};
    engine::PixelMapping mapping;
    mapping.width = data.ConsumeIntegralInRange(0, kMaxSide);
    mapping.height = data.ConsumeIntegralInRange(0, kMaxSide);
    mapping.dpr = data.PickValueInArray(kRatios);
    if (data.ConsumeBool()) {
        mapping.scaleWidth = curves::kPlotScaleWidth;
        mapping.scaleHeight = curves::kPlotScaleWidth * 0.75f;
    } else {
        mapping.scaleWidth = fuzz::anyFloat(data);
        mapping.scaleHeight = fuzz::anyFloat(data);
    }
    return mapping;
}

figure::FigureRecord anyRecord(FuzzedDataProvider& data, const engine::PixelMapping& page) {
    figure::FigureRecord r;
    // About one record in four gets a mapping of its own, as if drawn at another window size; the
    // rest share the page's.
    r.mapping = data.ConsumeIntegralInRange(0, 3) == 0 ? anyMapping(data) : page;
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        r.kind = figure::FigureRecord::Kind::Dot;
        break;
    case 1:
        r.kind = figure::FigureRecord::Kind::Line;
        break;
    default:
        r.kind = figure::FigureRecord::Kind::CurveSet;
        break;
    }
    // Dots and lines use only these fields and return early, leaving the set at its defaults; the
    // pen also goes below zero.
    if (r.kind != figure::FigureRecord::Kind::CurveSet) {
        r.pen = data.ConsumeIntegralInRange(-2, 12);
        r.x1 = fuzz::anyFloat(data);
        r.y1 = fuzz::anyFloat(data);
        r.x2 = fuzz::anyFloat(data);
        r.y2 = fuzz::anyFloat(data);
        r.colour = data.ConsumeIntegral<curves::PaletteIndex>();
        return r;
    }
    // One flag governs the numbers of the whole set: chosen value by value, a single NaN would
    // often spoil a set and plausible curves would be rare.
    const bool ordinary = data.ConsumeBool();
    curves::CurveSet& set = r.set;
    for (double* value : {&set.VALa, &set.VALb, &set.VALc, &set.VALd}) {
        *value = ordinary ? data.ConsumeIntegralInRange(-300, 300) : fuzz::anyDouble(data);
    }
    set.colour = data.ConsumeIntegral<curves::PaletteIndex>();
    set.P1 = curves::kP1;
    // Both values follow the record's own mapping, not the page: a scaleWidth of 320 gives 170
    // here, and a NaN scale makes even an ordinary set non-finite.
    set.CX = ordinary ? r.mapping.scaleWidth / 2.0f + 10.0f : fuzz::anyFloat(data);
    set.CY = ordinary ? r.mapping.scaleHeight / 2.0f : fuzz::anyFloat(data);
    set.V1e = ordinary ? data.ConsumeIntegralInRange(0, 4) * 0.5 : fuzz::anyDouble(data);
    set.V2e = ordinary ? data.ConsumeIntegralInRange(0, 4) * 0.25 : fuzz::anyDouble(data);
    set.PX = ordinary ? data.ConsumeIntegralInRange(-2, 2) * 10.0 : fuzz::anyDouble(data);
    set.PY = ordinary ? 0.0 : fuzz::anyDouble(data);
    set.chords = data.ConsumeBool();
    r.callLimit = data.ConsumeBool() ? -1 : data.ConsumeIntegralInRange(0, 2000);
    return r;
}

figure::ExportOptions anyOptions(FuzzedDataProvider& data) {
    figure::ExportOptions options;
    options.area = data.ConsumeBool() ? figure::ExportArea::Drawing : figure::ExportArea::Whole;
    options.background = data.PickValueInArray({figure::ExportBackground::White,
                                                figure::ExportBackground::Transparent,
                                                figure::ExportBackground::Screen});
    // The two sizes come singly in plausible ranges (0.01 to 4 and 0.1 to 300), together with
    // arbitrary values, or not at all.
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        options.cmPerUnit = data.ConsumeIntegralInRange(1, 400) / 100.0;
        break;
    case 1:
        options.widthCm = data.ConsumeIntegralInRange(1, 3000) / 10.0;
        break;
    case 2:
        options.cmPerUnit = fuzz::anyDouble(data);
        options.widthCm = fuzz::anyDouble(data);
        break;
    default:
        break;
    }
    if (data.ConsumeBool()) {
        options.pngScale = data.PickValueInArray({1.0, 2.0, 4.0});
    } else {
        options.pngScale = fuzz::anyDouble(data);
        options.pngWidth = data.ConsumeIntegralInRange(-10, 2000);
    }
    options.caption = data.ConsumeBool();
    return options;
}

// Whether "nan" or "inf" stands where a number is written: comments and the caption (which give
// the set's values as they are) left out.
bool writesNonFinite(const QByteArray& text, const QByteArray& commentStart) {
    // A line is exempt as a whole, so shapes must stand on other lines than comments and captions
    // for their numbers to be looked at.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith(commentStart) || trimmed.contains("<text") ||
            trimmed.contains("\\textcolor")) {
            continue;
        }
        // A plain search for the letters: a word such as "info" outside the exempt lines would
        // count as well.
        if (trimmed.contains("nan") || trimmed.contains("inf")) {
            return true;
        }
    }
    return false;
}

bool bracesBalance(const QByteArray& text) {
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Skipping the next character keeps \{ and \} out of the count and stops \% from opening a
        // comment; for \begin it merely passes over the b.
        if (c == '\\') {
            ++i; // an escaped character
        } else if (c == '%') {
            // Stops on the line end, which the loop's own step then passes; braces within the
            // comment are not counted.
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth < 0) {
            // A brace closed before it is opened fails at once: "}{" would otherwise end at depth
            // 0.
            return false;
        }
    }
    return depth == 0;
}

void check(const figure::FigureExport& figure, figure::FigureFormat format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    fuzz::require(figure.write(buffer, format), "a writer failed on a good device");
    switch (format) {
    case figure::FigureFormat::Png: {
        QImage image;
        fuzz::require(image.loadFromData(out, "PNG"), "the PNG does not load");
        fuzz::require(image.size() == figure.pngSize(), "the PNG is not its announced size");
        break;
    }
    case figure::FigureFormat::Svg: {
        QXmlStreamReader reader(out);
        // atEnd is also true after an error, so malformed text ends the loop and hasError tells
        // the two apart.
        while (!reader.atEnd()) {
            reader.readNext();
        }
        fuzz::require(!reader.hasError(), "the SVG does not parse");
        fuzz::require(!writesNonFinite(out, "<!--"), "a number in the SVG is not finite");
        break;
    }
    case figure::FigureFormat::Pdf:
        fuzz::require(out.startsWith("%PDF-"), "the PDF has no header");
        fuzz::require(out.right(16).contains("%%EOF"), "the PDF has no end");
        break;
    case figure::FigureFormat::Tikz:
        fuzz::require(bracesBalance(out), "the TikZ braces do not balance");
        fuzz::require(out.contains("\\begin{tikzpicture}") && out.contains("\\end{tikzpicture}"),
                      "the TikZ has no picture");
        fuzz::require(!writesNonFinite(out, "%"), "a number in the TikZ is not finite");
        break;
    }
    // Text formats grow with the shapes, bounded by the records: a few hundred dots and chords
    // each at most.
    fuzz::require(out.size() < (std::int64_t{1} << 26), "an output grew without bound");
}

} // namespace

// libFuzzer calls this once before the first input. Qt keeps the reference to argc, so it gets the
// caller's variable and not a local copy.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Must come before the application is built, since Qt picks its platform plugin then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own statics may already be gone when exit handlers run.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const engine::PixelMapping page = anyMapping(data);
    figure::Figure figure;
    const int records = data.ConsumeIntegralInRange(0, kMaxRecords);
    // Once the input runs out, draws return the low end of their range, so without the second test
    // the figure would fill up with identical dots.
    for (int i = 0; i < records && data.remaining_bytes() > 0; ++i) {
        figure.add(anyRecord(data, page));
    }
    // With no bytes left this still gives definite options: the whole area, 0.01 cm per unit, a
    // PNG scale of 0 and a PNG width of -10.
    const figure::ExportOptions options = anyOptions(data);
    const figure::FigureExport exported(figure, page, options);
    for (const figure::FigureFormat format :
         {figure::FigureFormat::Png, figure::FigureFormat::Svg, figure::FigureFormat::Pdf,
          figure::FigureFormat::Tikz}) {
        // A size problem is a valid answer, not a failure: that format is skipped and the others
        // are still checked.
        if (exported.sizeProblem(format).isEmpty()) {
            check(exported, format);
        }
    }
    return 0;
}
