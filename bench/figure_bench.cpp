// Getting the figure out: each format written for a figure of 100 curve sets with chords, beside
// its floor (the same shapes drawn with plain QPainter calls into the same kind of device, or
// their TikZ text written plainly into a buffer); and the memory 1,000 distinct curve sets add to
// the figure's records.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "engine/canvas_widget.h"
#include "engine/palette.h"
#include "figure/export.h"
#include "figure/figure.h"
#include "windows/form4.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

namespace {

constexpr QSize kFigureSize{1280, 1024};
constexpr int kFigureSets = 100;

// The plot window with 100 curve sets with chords, each with other increments.
windows::Form4& figureWindow() {
    windows::Form4& form = separatePlotFlow(kFigureSize).form4();
    if (form.plot().figure().curveSets() < kFigureSets) {
        for (int i = 1; i < kFigureSets; ++i) {
            form.Text1->setText(QString::number(i % 3));
            form.Text2->setText(QLocale().toString(0.25 * (i % 5)));
            form.Command4_Click();
        }
        settle(form);
    }
    return form;
}

struct Shape {
    bool isDot = false;
    engine::DotShape dot;
    engine::LineShape line;
};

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
const std::vector<Shape>& figureShapes() {
    static const std::vector<Shape> shapes = [] {
        Collector collector;
        figureWindow().plot().figure().replay(collector);
        return collector.shapes;
    }();
    return shapes;
}

// The shapes with a smoothed painter: discs and round-capped lines, the colour set when it
// changes.
void paintShapes(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(QPoint(0, 0), kFigureSize), engine::windowColour());
    QRgb current = 0;
    bool filling = false;
    for (const Shape& shape : figureShapes()) {
        const QRgb colour =
            engine::paletteColour(shape.isDot ? shape.dot.colour : shape.line.colour);
        if (shape.isDot) {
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

void append(std::string& out, double value) {
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    out.append(text.data(), result.ptr);
}

void exportFigure(benchmark::State& state, figure::FigureFormat format) {
    windows::Form4& form = figureWindow();
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const figure::FigureExport figure(form.plot());
        benchmark::DoNotOptimize(figure.write(buffer, format));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void exportFloor(benchmark::State& state, figure::FigureFormat format) {
    figureShapes();
    QByteArray bytes;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        switch (format) {
        case figure::FigureFormat::Png: {
            QImage image(kFigureSize, QImage::Format_RGB32);
            QPainter painter(&image);
            paintShapes(painter);
            painter.end();
            image.save(&buffer, "PNG");
            break;
        }
        case figure::FigureFormat::Svg: {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(kFigureSize);
            generator.setViewBox(QRect(QPoint(0, 0), kFigureSize));
            QPainter painter(&generator);
            paintShapes(painter);
            break;
        }
        case figure::FigureFormat::Pdf: {
            QPdfWriter writer(&buffer);
            writer.setResolution(96);
            writer.setPageSize(QPageSize(QSizeF(kFigureSize) * 0.75, QPageSize::Point));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            paintShapes(painter);
            break;
        }
        case figure::FigureFormat::Tikz: {
            std::string text;
            text.reserve(figureShapes().size() * 64);
            for (const Shape& shape : figureShapes()) {
                if (shape.isDot) {
                    text += "\\fill[c";
                    append(text, shape.dot.colour);
                    text += "] (";
                    append(text, shape.dot.cx);
                    text += ',';
                    append(text, shape.dot.cy);
                    text += ") circle[radius=";
                    append(text, shape.dot.diameter * 0.375);
                    text += "bp];\n";
                } else {
                    text += "\\draw[c";
                    append(text, shape.line.colour);
                    text += ",line width=";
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
}

// Heap bytes in use, where the C library tells them.
long long heapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

// 1,000 distinct curve sets noted in a figure: the heap it takes, against the records' own size.
void figureMemory(benchmark::State& state) {
    constexpr int kSets = 1000;
    long long added = 0;
    for (auto _ : state) {
        const long long before = heapInUse();
        auto records = std::make_unique<figure::Figure>();
        for (int i = 0; i < kSets; ++i) {
            figure::FigureRecord record;
            record.kind = figure::FigureRecord::Kind::CurveSet;
            record.mapping = {600.0f, 450.0f, kFigureSize.width(), kFigureSize.height(), 1.0};
            curves::CurveSet& set = record.set;
            set.VALa = 86.0;
            set.VALb = 55.0;
            set.VALc = 112.0;
            set.VALd = -27.0;
            set.colour = static_cast<curves::PaletteIndex>(i % 13 + 1);
            set.P1 = curves::kP1;
            set.CX = 310.0f;
            set.CY = 225.0f;
            set.V1e = i * 0.5;
            set.V2e = 0.25;
            set.chords = true;
            records->add(record);
        }
        added = heapInUse() - before;
        benchmark::DoNotOptimize(records->size());
        state.PauseTiming();
        records.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(added);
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
    for (const auto& [name, format] : formats) {
        const std::string base = std::string("figure_export/") + name;
        benchmark::RegisterBenchmark(base.c_str(), exportFigure, format)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/floor").c_str(), exportFloor, format)
            ->Unit(benchmark::kMillisecond);
        summaryRows().push_back({std::string("figure of 100 curve sets with chords as ") + name,
                                 {base, ""},
                                 {base + "/floor", ""},
                                 "us",
                                 1.5});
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
