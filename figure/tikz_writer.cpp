#include "figure/tikz_writer.h"

#include "engine/palette.h"
#include "figure/figure.h"
#include "figure/grouping_sink.h"

#include <QByteArray>
#include <QIODevice>
#include <QRect>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace figure {

using engine::DotShape;
using engine::LineShape;
using engine::paletteColour;
using engine::windowColour;

namespace {

// About as many curve sets as pdflatex's default memory holds in one picture.
constexpr std::size_t kTexMemorySets = 60;

// TikZ text: coordinates in device pixels with y downward, as on the canvas; the picture's x and
// y units make them points. Runs of shapes of one colour and size share a path. A dot is a
// zero-length stroke with round caps, which draws the same filled disc as a circle path for a
// small part of the text, and so of TeX's memory.
class TikzSink : public ShapeSink {
public:
    TikzSink(QIODevice& device, const QRect& page, double pointsPerUnit)
        : device_(device), page_(page), pointsPerUnit_(pointsPerUnit) {
        body_.reserve(kChunk + 4096);
    }

    // False once a write to the device failed.
    bool ok() const { return ok_; }

    void dot(const DotShape& dot, const QRect& client) override {
        begin(client, dot.colour, dot.diameter);
        point(dot.cx, dot.cy);
        // Back to the same point: the stroke of no length that its round caps make a disc.
        body_ += "--++(0,0)";
    }

    void line(const LineShape& line, const QRect& client) override {
        begin(client, line.colour, line.pen);
        point(line.ax, line.ay);
        body_ += "--";
        point(line.bx, line.by);
    }

    void finish() {
        endPath();
        endScope();
        flushChunk();
    }

private:
    // Short paths: TikZ gathers a path in a macro, which costs more the longer it grows.
    static constexpr int kShapesPerPath = 32;

    void begin(const QRect& client, curves::PaletteIndex colour, int width) {
        const QRect clip = client.contains(page_) ? QRect() : client;
        if (clip != clip_) {
            endPath();
            endScope();
            clip_ = clip;
            if (!clip_.isNull()) {
                body_ += "\\begin{scope}\\clip (0,0) rectangle ";
                point(clip_.width(), clip_.height());
                body_ += ";\n";
            }
        }
        if (inPath_ && colour == colour_ && width == width_ && shapes_ < kShapesPerPath) {
            body_ += ' ';
            ++shapes_;
            return;
        }
        endPath();
        flushChunk(kChunk);
        colour_ = colour;
        width_ = width;
        body_ += "\\draw[morventa";
        number(static_cast<double>(engine::paletteEntry(colour)), 0);
        body_ += ",line width=";
        number(width * pointsPerUnit_, 4);
        body_ += "bp] ";
        inPath_ = true;
        shapes_ = 1;
    }

    void endPath() {
        if (inPath_) {
            body_ += ";\n";
            inPath_ = false;
        }
    }

    void endScope() {
        if (!clip_.isNull()) {
            body_ += "\\end{scope}\n";
            clip_ = QRect();
        }
    }

    void point(double x, double y) {
        body_ += '(';
        number(x, 2);
        body_ += ',';
        number(y, 2);
        body_ += ')';
    }

    // Written without the locale: TeX wants a point as the decimal separator.
    void number(double value, int decimals) {
        // Dot centres are whole or half pixels: written as integers, which is quicker.
        const double twice = value * 2.0;
        if (decimals >= 1 && std::abs(value) < 1e9 && twice == std::floor(twice)) {
            const long long halves = static_cast<long long>(twice);
            std::array<char, 24> text{};
            const long long whole = halves / 2;
            const bool half = halves % 2 != 0;
            char* end = text.data();
            if (half && halves < 0 && whole == 0) {
                *end++ = '-';
            }
            end = std::to_chars(end, text.data() + text.size(), whole).ptr;
            if (half) {
                *end++ = '.';
                *end++ = '5';
            }
            body_.append(text.data(), static_cast<std::size_t>(end - text.data()));
            return;
        }
        std::array<char, 48> text{};
        const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                                std::chars_format::fixed, decimals);
        if (error != std::errc()) {
            body_ += '0';
            return;
        }
        // Trailing zeros (and a bare point) say nothing.
        const char* last = end;
        if (decimals > 0) {
            while (last > text.data() && last[-1] == '0') {
                --last;
            }
            if (last > text.data() && last[-1] == '.') {
                --last;
            }
        }
        if (last - text.data() == 2 && text[0] == '-' && text[1] == '0') {
            body_ += '0';
            return;
        }
        body_.append(text.data(), static_cast<std::size_t>(last - text.data()));
    }

    // Written to the device a chunk at a time, so a large figure's text is never held whole.
    static constexpr std::size_t kChunk = 1 << 16;
    void flushChunk(std::size_t atLeast = 0) {
        if (body_.size() > atLeast && !body_.empty()) {
            const auto size = static_cast<qint64>(body_.size());
            ok_ = ok_ && device_.write(body_.data(), size) == size;
            body_.clear();
        }
    }

    QIODevice& device_;
    std::string body_;
    bool ok_ = true;
    QRect page_;
    double pointsPerUnit_;
    QRect clip_;
    bool inPath_ = false;
    curves::PaletteIndex colour_ = 0;
    int width_ = 0;
    int shapes_ = 0;
};

QByteArray rgbText(QRgb rgb) {
    return QByteArray::number(qRed(rgb)) + ',' + QByteArray::number(qGreen(rgb)) + ',' +
           QByteArray::number(qBlue(rgb));
}

} // namespace

bool writeTikz(QIODevice& device, const Figure& figure, const QSize& pixels,
               double pointsPerPixel) {
    const QRect page(QPoint(0, 0), pixels);
    const double pointsPerUnit = pointsPerPixel;
    QByteArray unit = QByteArray::number(pointsPerUnit, 'g', 10);
    QByteArray head;
    // In PostScript points (bp), as the PDF and SVG are: TeX's pt is a little smaller.
    head += "% MORVENTA: " + QByteArray::number(page.width()) + " x " +
            QByteArray::number(page.height()) + " pixels, 1 pixel = " + unit + " bp\n";
    // TeX keeps the whole picture in its main memory: 56 curve sets with chords at 1280 x 1024
    // take 3.6 of pdflatex's default 5 million words.
    if (figure.curveSets() > kTexMemorySets) {
        head +=
            "% Many curve sets: should pdflatex run out of memory, lualatex has no such limit.\n";
    }
    head += "\\begin{tikzpicture}[x=" + unit + "bp,y=-" + unit + "bp,line cap=round]\n";
    // The window colour and the palette, each once by name (the last, white, is never drawn).
    head += "\\definecolor{morventasfondo}{RGB}{" + rgbText(windowColour().rgb()) + "}\n";
    for (int i = 0; i < engine::kPaletteSize - 1; ++i) {
        head += "\\definecolor{morventa" + QByteArray::number(i) + "}{RGB}{" +
                rgbText(paletteColour(static_cast<curves::PaletteIndex>(i))) + "}\n";
    }
    const QByteArray corner =
        "(" + QByteArray::number(page.width()) + "," + QByteArray::number(page.height()) + ")";
    head += "\\useasboundingbox (0,0) rectangle " + corner + ";\n";
    head += "\\clip (0,0) rectangle " + corner + ";\n";
    head += "\\fill[morventasfondo] (0,0) rectangle " + corner + ";\n";
    if (device.write(head) != head.size()) {
        return false;
    }
    TikzSink sink(device, page, pointsPerUnit);
    GroupingSink grouping(sink, page.size(), figure.curveSets());
    figure.replay(grouping);
    grouping.finish();
    sink.finish();
    // No space after the picture: it would widen the box it is set in.
    const QByteArray tail = "\\end{tikzpicture}%\n";
    return sink.ok() && device.write(tail) == tail.size();
}

} // namespace figure
