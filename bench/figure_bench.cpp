// Getting the figure out: each format written for figures of 100, 1,000 and 5,000 distinct curve
// sets with chords, beside one floor that does the same work: the construction run for each set
// and its shapes drawn into a QImage with fillRect and drawLine, the same pixels as the program's
// own image of the figure (checked before timing, 0 pixels differ), and for PNG that image saved
// by QImage, the same bytes as the program's file (checked). The vector formats write another
// kind of file from the same construction, so their floor is the picture, not their text. Also:
// the bytes a PDF takes for each set, the memory a save of 5,000 sets adds at its peak, and the
// memory 1,000 distinct curve sets add to the figure's records.
#include "bench/benchmarks.h"
#include "bench/floor_sink.h"
#include "bench/summary.h"

#include "curves/calcola.h"
#include "document/figure_records.h"
#include "engine/palette.h"
#include "figure/export.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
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

// The figure's pixels the plain way: the window colour, then every record's construction run and
// its shapes; every record of these figures has the same client area, the image's.
void floorPicture(QImage& image, const figure::Figure& drawn) {
    image.fill(engine::windowColour());
    QPainter painter(&image);
    painter.setClipRect(image.rect());
    FloorSink sink(painter);
    drawn.replay(sink);
}

QImage floorImage(const figure::Figure& drawn, const QImage& like) {
    QImage image(like.size(), like.format());
    image.setDotsPerMeterX(like.dotsPerMeterX());
    image.setDotsPerMeterY(like.dotsPerMeterY());
    floorPicture(image, drawn);
    return image;
}

long long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return static_cast<long long>(a.width()) * a.height() + 1;
    }
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    long long differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            differing += (l[x] & 0xffffff) != (r[x] & 0xffffff) ? 1 : 0;
        }
    }
    return differing;
}

// Kept for the few KB a set the PDF is allowed.
constexpr double kFewKilobytes = 4096.0;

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
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_per_set"] = static_cast<double>(bytes.size()) / sets;
    state.counters["few_kb"] = kFewKilobytes;
}

void exportFloor(benchmark::State& state, figure::FigureFormat format, int sets) {
    const figure::Figure& drawn = figureOf(sets);
    const figure::FigureExport exported(drawn, figureMapping(), wholePlot());
    const QImage programs = exported.image();
    QImage image = floorImage(drawn, programs);
    const long long differing = differingPixels(image, programs);
    if (differing != 0) {
        state.SkipWithError(
            ("the floor's pixels differ from the program's: " + std::to_string(differing)).c_str());
        return;
    }
    const bool png = format == figure::FigureFormat::Png;
    if (png) {
        QByteArray programFile;
        QBuffer programBuffer(&programFile);
        programBuffer.open(QIODevice::WriteOnly);
        exported.write(programBuffer, format);
        QByteArray floorFile;
        QBuffer floorBuffer(&floorFile);
        floorBuffer.open(QIODevice::WriteOnly);
        image.save(&floorBuffer, "PNG");
        if (floorFile != programFile) {
            state.SkipWithError("the floor's PNG differs from the program's");
            return;
        }
    }
    QByteArray bytes;
    for (auto _ : state) {
        floorPicture(image, drawn);
        if (png) {
            bytes.clear();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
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

void registerFigureBenchmarks() {
    const std::array<std::pair<const char*, figure::FigureFormat>, 4> formats = {{
        {"png", figure::FigureFormat::Png},
        {"svg", figure::FigureFormat::Svg},
        {"pdf", figure::FigureFormat::Pdf},
        {"tikz", figure::FigureFormat::Tikz},
    }};
    for (const int sets : {100, 1000, 5000}) {
        for (const auto& [name, format] : formats) {
            const std::string base =
                std::string("figure_export/") + std::to_string(sets) + "/" + name;
            benchmark::RegisterBenchmark(base.c_str(), exportFigure, format, sets)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/floor").c_str(), exportFloor, format, sets)
                ->Unit(benchmark::kMillisecond);
            const bool png = format == figure::FigureFormat::Png;
            summaryRows().push_back(
                {"figure of " + std::to_string(sets) + " curve sets with chords as " + name +
                     (png ? " / the same pixels drawn plainly and saved by QImage (same bytes)"
                          : " / the same picture drawn plainly into a QImage (another kind of "
                            "output)"),
                 {base, ""},
                 {base + "/floor", ""},
                 "us",
                 1.5});
        }
        const std::string pdf = "figure_export/" + std::to_string(sets) + "/pdf";
        summaryRows().push_back(
            {"PDF of " + std::to_string(sets) + " curve sets, bytes a set / 4 KB",
             {pdf, "bytes_per_set"},
             {pdf, "few_kb"},
             "B",
             1.0});
    }
    for (const auto& [name, format] : formats) {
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
