// Getting the figure out: each format written for figures of 100 and 1,000 distinct curve sets
// with chords, beside its floor (the same shapes drawn with plain QPainter calls into the same
// kind of device, or their TikZ text written plainly into a buffer); the memory a save of 5,000
// sets adds at its peak; and the memory 1,000 distinct curve sets add to the figure's records.
#include "bench/benchmarks.h"
#include "bench/summary.h"

#include "curves/calcola.h"
#include "engine/palette.h"
#include "figure/export.h"
#include "figure/figure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

namespace {

// Shared by the export's mapping and the floors' devices, so that both sides cover the same number
// of pixels.
constexpr QSize kFigureSize{1280, 1024};

engine::PixelMapping figureMapping() {
    // The scale's height is three quarters of its width, while the pixel size is 5 to 4; the two
    // proportions differ on purpose of neither side, so convert x and y separately.
    return {curves::kPlotScaleWidth, curves::kPlotScaleWidth * 0.75f, kFigureSize.width(),
            kFigureSize.height(), 1.0};
}

// A figure as the plot window notes it: the axes, then distinct curve sets with chords (the
// entry window's start values, each set with other increments and start points).
std::unique_ptr<figure::Figure> makeFigure(int sets) {
    auto made = std::make_unique<figure::Figure>();
    const engine::PixelMapping mapping = figureMapping();
    // The centre lies ten scale units right of the middle. The axes and the curve sets below use
    // the same two values, so that they meet.
    const float CX = mapping.scaleWidth / 2.0f + 10.0f;
    const float CY = mapping.scaleHeight / 2.0f;
    // One record serves both axes. The vertical one goes in first, with y1 left at its default;
    // then all four coordinates are overwritten for the horizontal one, while kind, mapping and
    // pen carry over.
    figure::FigureRecord axis;
    axis.kind = figure::FigureRecord::Kind::Line;
    axis.mapping = mapping;
    axis.pen = 2;
    axis.x1 = CX;
    axis.x2 = CX;
    axis.y2 = mapping.scaleHeight;
    made->add(axis);
    axis.x1 = 0.0f;
    axis.x2 = mapping.scaleWidth;
    axis.y1 = CY;
    axis.y2 = CY;
    made->add(axis);
    for (int i = 0; i < sets; ++i) {
        figure::FigureRecord r;
        r.kind = figure::FigureRecord::Kind::CurveSet;
        r.mapping = mapping;
        r.set.VALa = 86.0;
        r.set.VALb = 55.0;
        r.set.VALc = 112.0;
        r.set.VALd = -27.0;
        // Runs through the indices 1 to 13 and starts again: set 12 has 13, set 13 has 1.
        r.set.colour = static_cast<curves::PaletteIndex>(i % 13 + 1);
        r.set.P1 = curves::kP1;
        r.set.CX = CX;
        r.set.CY = CY;
        r.set.V1e = i % 3;
        // The remainders by 3 and 5 repeat together every 15 sets, so the last term adds 0.01 for
        // each full round. Set 0 has the increments 0 and 0, set 15 has 0 and 0.01. Without that
        // term the figure would fill with repeated sets.
        r.set.V2e = 0.25 * (i % 5) + 0.01 * static_cast<double>(i / 15);
        // Every fourth set, beginning with set 3, starts from another point.
        r.set.PX = i % 4 == 3 ? 20.0 : 0.0;
        r.set.chords = true;
        made->add(r);
    }
    return made;
}

// Builds the figure for a count on first use and keeps it until the program ends, so the export,
// its floor and repeated runs share one figure. Fetch it before the timed loop, or the first
// iteration pays for the building. The reference stays valid when other counts are added.
const figure::Figure& figureOf(int sets) {
    static std::map<int, std::unique_ptr<figure::Figure>> made;
    auto& slot = made[sets];
    if (!slot) {
        slot = makeFigure(sets);
    }
    return *slot;
}

// The whole plot on the window colour, as the floors draw it.
figure::ExportOptions wholePlot() {
    figure::ExportOptions options;
    options.area = figure::ExportArea::Whole;
    options.background = figure::ExportBackground::Screen;
    return options;
}

// Either a dot or a line: isDot tells which of the two members holds data, and the other stays at
// its defaults.
struct Shape {
    bool isDot = false;
    engine::DotShape dot;
    engine::LineShape line;
};

// Takes what a figure's replay sends to a sink and keeps it in a list, in order of arrival. The
// client rectangle that comes with each shape is dropped.
class Collector : public figure::ShapeSink {
public:
    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        shapes.push_back({true, dot, {}});
    }
    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        shapes.push_back({false, {}, line});
    }
    std::vector<Shape> shapes;
};

// The figure's shapes in drawing order, as the floors draw them.
const std::vector<Shape>& figureShapes(int sets) {
    static std::map<int, std::vector<Shape>> made;
    auto& shapes = made[sets];
    // An empty list means not made yet. The list is filled by one replay and then kept, so later
    // calls for the same count only look it up.
    if (shapes.empty()) {
        Collector collector;
        figureOf(sets).replay(collector);
        shapes = std::move(collector.shapes);
    }
    return shapes;
}

// The shapes with a smoothed painter: discs and round-capped lines, the colour set when it
// changes.
void paintShapes(QPainter& painter, int sets) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(QPoint(0, 0), kFigureSize), engine::windowColour());
    // These two remember what the painter was last set up for. They must be updated after each
    // shape, as the choice to skip the setup rests on them.
    QRgb current = 0;
    bool filling = false;
    for (const Shape& shape : figureShapes(sets)) {
        const QRgb colour =
            engine::paletteColour(shape.isDot ? shape.dot.colour : shape.line.colour);
        if (shape.isDot) {
            // A line leaves a pen set and the brush off, so a dot after a line needs its setup
            // again even in the same colour. Only a run of dots in one colour skips it.
            if (!filling || colour != current) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(colour));
            }
            const double radius = shape.dot.diameter / 2.0;
            painter.drawEllipse(QPointF(shape.dot.cx, shape.dot.cy), radius, radius);
        } else {
            painter.setPen(QPen(QColor(colour), shape.line.pen, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(shape.line.ax, shape.line.ay),
                             QPointF(shape.line.bx, shape.line.by));
        }
        filling = shape.isDot;
        current = colour;
    }
}

// Adds a number with two fixed decimals, 1.5 as "1.50". The conversion ignores the locale, so the
// decimal sign is a point everywhere, and it ends no string: result.ptr marks where the text
// stops. The number must fit the 32 characters.
void append(std::string& out, double value) {
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    out.append(text.data(), result.ptr);
}

// Times a whole export into memory. The figure is fetched before the loop, but the export object
// is built within it, so its preparation counts along with the writing.
void exportFigure(benchmark::State& state, figure::FigureFormat format, int sets) {
    const figure::Figure& drawn = figureOf(sets);
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const figure::FigureExport exported(drawn, figureMapping(), wholePlot());
        benchmark::DoNotOptimize(exported.write(buffer, format));
    }
    // Each iteration starts from an empty array, so this is the size of the last export alone and
    // not a sum over iterations.
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_per_set"] = static_cast<double>(bytes.size()) / sets;
}

// Draws or writes the cached shapes in the format asked for, one case per format, with a new
// device in each iteration as the export has.
void exportFloor(benchmark::State& state, figure::FigureFormat format, int sets) {
    // The result is not needed here; the call fills the cache, so that the replay of the figure
    // does not land in the first timed iteration.
    figureShapes(sets);
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        switch (format) {
        case figure::FigureFormat::Png: {
            QImage image(kFigureSize, QImage::Format_RGB32);
            QPainter painter(&image);
            paintShapes(painter, sets);
            // Painting has to be over before the image is read for saving.
            painter.end();
            image.save(&buffer, "PNG");
            break;
        }
        case figure::FigureFormat::Svg: {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(kFigureSize);
            generator.setViewBox(QRect(QPoint(0, 0), kFigureSize));
            // Declared after the generator, so it is destroyed first. That ends the painting and
            // completes the document in the buffer before the bytes are looked at below the
            // switch.
            QPainter painter(&generator);
            paintShapes(painter, sets);
            break;
        }
        case figure::FigureFormat::Pdf: {
            QPdfWriter writer(&buffer);
            writer.setResolution(96);
            // At 96 units to the inch one pixel is 0.75 point, so 1280 x 1024 pixels become a page
            // of 960 x 768 points. The page is then 1280 x 1024 units again, and the shapes' pixel
            // coordinates can be used unscaled.
            writer.setPageSize(QPageSize(QSizeF(kFigureSize) * 0.75, QPageSize::Point));
            // With no margins the painter's origin is the corner of the page, as it is for the
            // image.
            writer.setPageMargins(QMarginsF());
            // As with the SVG, the painter goes before its device and so finishes the document
            // when the block ends.
            QPainter painter(&writer);
            paintShapes(painter, sets);
            break;
        }
        case figure::FigureFormat::Tikz: {
            std::string text;
            // Room for about 64 characters a shape up front, so that regrowing the string weighs
            // little in the floor.
            text.reserve(figureShapes(sets).size() * 64);
            for (const Shape& shape : figureShapes(sets)) {
                if (shape.isDot) {
                    text += "\\fill[c";
                    append(text, shape.dot.colour);
                    text += "] (";
                    append(text, shape.dot.cx);
                    text += ',';
                    append(text, shape.dot.cy);
                    text += ") circle[radius=";
                    // From a diameter in pixels to a radius in big points: half of it, times 0.75.
                    // A diameter of 4 gives 1.50.
                    append(text, shape.dot.diameter * 0.375);
                    text += "bp];\n";
                } else {
                    text += "\\draw[c";
                    append(text, shape.line.colour);
                    text += ",line width=";
                    // A pen is a width and not a diameter, so it takes the full 0.75: 2 pixels
                    // give 1.50.
                    append(text, shape.line.pen * 0.75);
                    text += "bp] (";
                    append(text, shape.line.ax);
                    text += ',';
                    append(text, shape.line.ay);
                    text += ")--(";
                    append(text, shape.line.bx);
                    text += ',';
                    append(text, shape.line.by);
                    text += ");\n";
                }
            }
            buffer.write(text.data(), static_cast<qint64>(text.size()));
            break;
        }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_per_set"] = static_cast<double>(bytes.size()) / sets;
}

// The process's resident memory and its peak, in bytes, where Linux tells them; the peak can be
// reset, so that it measures one export.
long long statusBytes(const char* field) {
    // Looks for the line that begins with the field's name, colon included, and turns its KiB into
    // bytes: "VmRSS: 2048 kB" gives 2097152. The number parser skips the blanks before the digits
    // and stops at the unit. The result is -1 when the file or the field is not there.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix without scanning the line.
        if (line.rfind(field, 0) == 0) {
            return std::stoll(line.substr(std::char_traits<char>::length(field))) * 1024;
        }
    }
    return -1;
}
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    // On Linux this sets the recorded peak back to the present resident size. The text is buffered
    // and reaches the kernel when the stream closes on return.
    clear << "5";
    return static_cast<bool>(clear);
}

// A save of 5,000 distinct sets to a file: the resident memory it adds at its peak.
void exportPeak(benchmark::State& state, figure::FigureFormat format) {
    constexpr int kSets = 5000;
    // Built before the first reading, so the records themselves are part of the starting level and
    // not of what the save adds.
    const figure::Figure& drawn = figureOf(kSets);
    QTemporaryDir folder;
    long long added = 0;
    for (auto _ : state) {
#if defined(__GLIBC__)
        // Heap freed by the benchmarks before goes back to the system, so that the peak is this
        // export's own.
        malloc_trim(0);
#endif
        // The order matters: read the present size, reset the peak, export, then read the peak.
        // Without the reset, a higher peak from an earlier benchmark would be charged to this
        // save. With 50 MiB before and a peak of 80, the result is 30. Where neither field can be
        // read, both are -1 and the difference is 0.
        const long long before = statusBytes("VmRSS:");
        resetPeak();
        const figure::FigureExport exported(drawn, figureMapping(), wholePlot());
        benchmark::DoNotOptimize(
            figure::writeFigureFile(exported, folder.filePath(QStringLiteral("figura")), format));
        added = statusBytes("VmHWM:") - before;
    }
    state.counters["peak_added_bytes"] = static_cast<double>(added);
    // Read here because the temporary folder, and the file in it, are deleted when the function
    // returns.
    state.counters["file_bytes"] =
        static_cast<double>(QFile(folder.filePath(QStringLiteral("figura"))).size());
}

// Heap bytes in use, where the C library tells them.
long long heapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // The call exists from glibc 2.33 on, hence the version test above.
    return static_cast<long long>(mallinfo2().uordblks);
#else
    // Two such readings differ by 0, so the counter shows no growth on other C libraries.
    return -1;
#endif
}

// 1,000 distinct curve sets noted in a figure: the heap it takes, against the records' own size.
void figureMemory(benchmark::State& state) {
    constexpr int kSets = 1000;
    long long added = 0;
    for (auto _ : state) {
        const long long before = heapInUse();
        std::unique_ptr<figure::Figure> made = makeFigure(kSets);
        // Taken while the figure is still alive; after the reset below, its heap would be gone
        // from the count.
        added = heapInUse() - before;
        benchmark::DoNotOptimize(made->size());
        // Only the building is timed, not the freeing.
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(added);
    // Counts the records of the 1,000 sets alone. The two axis records are in the heap figure but
    // not in this one.
    state.counters["record_bytes"] = static_cast<double>(kSets * sizeof(figure::FigureRecord));
}

} // namespace

// Registers each format at two figure sizes with its floor, then the peak of a large save per
// format, then the heap measurement. The export rows compare two benchmarks, while the last row
// compares two counters of a single one. The peak benchmarks get no summary row.
void registerFigureBenchmarks() {
    const std::array<std::pair<const char*, figure::FigureFormat>, 4> formats = {{
        {"png", figure::FigureFormat::Png},
        {"svg", figure::FigureFormat::Svg},
        {"pdf", figure::FigureFormat::Pdf},
        {"tikz", figure::FigureFormat::Tikz},
    }};
    for (const int sets : {100, 1000}) {
        for (const auto& [name, format] : formats) {
            // Gives names such as "figure_export/100/png"; the floor adds its ending to the same
            // string.
            const std::string base =
                std::string("figure_export/") + std::to_string(sets) + "/" + name;
            benchmark::RegisterBenchmark(base.c_str(), exportFigure, format, sets)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/floor").c_str(), exportFloor, format, sets)
                ->Unit(benchmark::kMillisecond);
            summaryRows().push_back(
                {"figure of " + std::to_string(sets) + " curve sets with chords as " + name,
                 {base, ""},
                 {base + "/floor", ""},
                 "us",
                 1.5});
        }
    }
    for (const auto& [name, format] : formats) {
        // One iteration is enough, since the counter keeps only the last save's peak.
        benchmark::RegisterBenchmark((std::string("figure_export_peak/5000/") + name).c_str(),
                                     exportPeak, format)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("figure_memory/1000_sets", figureMemory)
        ->Unit(benchmark::kMillisecond);
    summaryRows().push_back({"heap of 1000 distinct curve sets in the figure / their records",
                             {"figure_memory/1000_sets", "bytes"},
                             {"figure_memory/1000_sets", "record_bytes"},
                             "B",
                             2.0});
}

} // namespace bench
