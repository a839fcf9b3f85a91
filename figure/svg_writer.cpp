#include "figure/svg_writer.h"

#include "engine/palette.h"
#include "figure/caption.h"
#include "figure/point_names.h"
#include "figure/replay_grouped.h"
#include "figure/text_out.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

QByteArray hexColour(QRgb rgb) {
    return QColor(rgb).name(QColor::HexRgb).toLatin1();
}

// SVG in the page's device pixels (the viewBox is the area), one <g> per record with the stroke
// most of its paths take, and one <path> per run of shapes of one style. A dot is a stroke a
// hundredth of a pixel long with round caps, moved to from the end of the last one by whole
// pixels: rsvg and browsers would draw a zero-length one too, Qt's renderer does not.
class SvgSink : public ShapeSink {
public:
    explicit SvgSink(TextOut& out) : out_(out) {}

    // The first dot of a path is placed absolutely, the later ones relative to the one before.
    // Dots at (10,5) and (13,7) give M10 5h.01m2.99 2h.01.
    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        if (begin(true, dot.colour, dot.diameter)) {
            out_ << 'M';
            out_.number(dot.cx, 2);
            out_ << ' ';
            out_.number(dot.cy, 2);
        } else {
            // After its h.01 the pen stands kStroke to the right of the last centre, so that much
            // is taken off the step; otherwise each dot would drift further right.
            out_ << 'm';
            out_.number(dot.cx - x_ - kStroke, 2);
            // A minus sign already separates two numbers in path data, so a step up the page needs
            // no blank: m2.99-3.
            if (dot.cy - y_ >= 0.0) {
                out_ << ' ';
            }
            out_.number(dot.cy - y_, 2);
        }
        // Has to stay equal to kStroke, which the next relative move takes off.
        out_ << "h.01";
        x_ = dot.cx;
        y_ = dot.cy;
        out_.flush();
    }

    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        // The result is not needed: each chord starts with its own absolute M, and a second pair
        // after an M is an implied line. A dot after a line changes the style and so starts
        // absolutely too, which is why x_ and y_ are left alone.
        begin(false, line.colour, line.pen);
        out_ << 'M';
        out_.number(line.ax, 2);
        out_ << ' ';
        out_.number(line.ay, 2);
        out_ << ' ';
        out_.number(line.bx, 2);
        out_ << ' ';
        out_.number(line.by, 2);
        out_.flush();
    }

    // A record's group; colour below 0 and width 0: no stroke of its own.
    void beginGroup(const QByteArray& clip, int colour, int width) {
        // begin compares each path with these two and leaves out what the group already says.
        groupColour_ = colour;
        groupWidth_ = width;
        out_ << "<g";
        if (!clip.isEmpty()) {
            out_ << " clip-path=\"url(#" << clip << ")\"";
        }
        if (colour >= 0) {
            out_ << " stroke=\""
                 << hexColour(engine::paletteColour(static_cast<curves::PaletteIndex>(colour)))
                 << '"';
        }
        if (width > 0) {
            out_ << " stroke-width=\"";
            out_.number(width, 0);
            out_ << '"';
        }
        out_ << ">\n";
    }
    void endGroup() {
        // The open path has to end inside its group. The next record then starts a path of its
        // own, even in the same style.
        endPath();
        out_ << "</g>\n";
        out_.flush();
    }

private:
    static constexpr double kStroke = 0.01;

    // Starts a path when the style changes; true when it did.
    bool begin(bool isDot, curves::PaletteIndex colour, int width) {
        if (inPath_ && isDot == isDot_ && colour == colour_ && width == width_) {
            return false;
        }
        endPath();
        isDot_ = isDot;
        colour_ = colour;
        width_ = width;
        out_ << "<path ";
        // Index 0 is a colour too and differs from the -1 of a group without a stroke, so the path
        // then names its own.
        if (colour != groupColour_) {
            out_ << "stroke=\"" << hexColour(engine::paletteColour(colour)) << "\" ";
        }
        if (width != groupWidth_) {
            out_ << "stroke-width=\"";
            out_.number(width, 0);
            out_ << "\" ";
        }
        out_ << "d=\"";
        inPath_ = true;
        return true;
    }
    void endPath() {
        if (inPath_) {
            out_ << "\"/>\n";
            inPath_ = false;
        }
    }

    TextOut& out_;
    int groupColour_ = -1;
    int groupWidth_ = 0;
    bool inPath_ = false;
    bool isDot_ = false;
    curves::PaletteIndex colour_ = 0;
    int width_ = 0;
    // Centre of the last dot, not the pen's end; read only while a path of dots is open.
    double x_ = 0.0;
    double y_ = 0.0;
};

// Writes the four attributes alone: the caller opens the tag and closes it, which leaves room for
// a fill.
void rectangle(TextOut& out, double x, double y, double width, double height) {
    out << "x=\"";
    out.number(x, 3);
    out << "\" y=\"";
    out.number(y, 3);
    out << "\" width=\"";
    out.number(width, 3);
    out << "\" height=\"";
    out.number(height, 3);
    out << '"';
}

} // namespace

bool writeSvg(QIODevice& device, const Layout& layout) {
    TextOut out(device);
    const QRect& area = layout.frame.area;
    // The caption below the figure, in the figure's pixels.
    const double perPoint = area.width() / std::max(layout.figure.size.width(), 1e-9);
    const double height =
        layout.size.height() * area.height() / std::max(layout.figure.size.height(), 1e-9);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    // In whole CSS pixels (0.75 pt): a renderer draws a fractional page's last column half
    // clear. The page is rounded, not the figure: the viewBox is stretched onto it.
    const double pageWidth = std::max(1.0, std::round(layout.size.width() / 0.75));
    const double pageHeight = std::max(1.0, std::round(layout.size.height() / 0.75));
    out.number(pageWidth, 0);
    out << "px\" height=\"";
    out.number(pageHeight, 0);
    out << "px\" viewBox=\"";
    out.number(area.left(), 0);
    out << ' ';
    out.number(area.top(), 0);
    out << ' ';
    out.number(area.width(), 0);
    out << ' ';
    out.number(height, 3);
    out << '"';
    const double across = pageWidth / std::max(1, area.width());
    const double down = pageHeight / std::max(height, 1e-9);
    if (std::abs(across - down) > 1e-9 * across) {
        out << " preserveAspectRatio=\"none\"";
    }
    out << " fill=\"none\" stroke-linecap=\"round\">\n<title>MORVENTA</title>\n";
    if (layout.background.isValid()) {
        out << "<rect ";
        rectangle(out, area.left(), area.top(), area.width(), height);
        out << " fill=\"" << hexColour(layout.background.rgb()) << "\"/>\n";
    }
    out << "<clipPath id=\"area\"><rect ";
    rectangle(out, area.left(), area.top(), area.width(), area.height());
    out << "/></clipPath>\n<g clip-path=\"url(#area)\">\n";
    std::vector<QRect> clips;
    SvgSink sink(out);
    const QLocale c = QLocale::c();
    const bool done = replayGrouped(
        layout.records, layout.frame.page.size(), sink, layout.progress,
        [&](const FigureRecord& record) {
            if (record.kind == FigureRecord::Kind::CurveSet) {
                // A comment may not hold two hyphens in a row.
                out << "<!-- "
                    << describeSet(record.set, c, true)
                           .replace(QStringLiteral("--"), QStringLiteral("- -"))
                           .toUtf8()
                    << " -->\n";
            }
            QByteArray clip;
            const QRect client = record.mapping.client();
            if (!client.contains(area)) {
                const auto known = std::find(clips.begin(), clips.end(), client);
                clip = "c" + QByteArray::number(known - clips.begin());
                if (known == clips.end()) {
                    clips.push_back(client);
                    out << "<clipPath id=\"" << clip << "\"><rect ";
                    rectangle(out, client.left(), client.top(), client.width(), client.height());
                    out << "/></clipPath>\n";
                }
            }
            if (record.kind == FigureRecord::Kind::CurveSet) {
                sink.beginGroup(clip, record.set.counterAfter(),
                                std::max(1, static_cast<int>(std::lround(3 * record.mapping.dpr))));
            } else {
                sink.beginGroup(clip, -1, 0);
            }
        },
        [&](const FigureRecord& /*record*/) { sink.endGroup(); });
    if (!done) {
        return false;
    }
    out << "</g>\n";
    if (!layout.names.empty()) {
        // The points' letters, each an ordinary text a drawing program edits.
        out << "<g font-family=\"sans-serif\" font-size=\"";
        out.number(kNamePoints * perPoint, 3);
        out << "\" text-anchor=\"middle\" fill=\""
            << hexColour(engine::paletteColour(curves::kForeground)) << "\" stroke=\"none\">\n";
        for (const auto& [text, box] : layout.names) {
            out << "<text x=\"";
            out.number(box.center().x(), 2);
            out << "\" y=\"";
            out.number(box.bottom(), 2);
            out << "\">" << text.toHtmlEscaped().toUtf8() << "</text>\n";
        }
        out << "</g>\n";
    }
    if (!layout.caption.empty()) {
        out << "<g font-family=\"sans-serif\" font-size=\"";
        out.number(kCaptionPoints * perPoint, 3);
        out << "\">\n";
        double y = area.top() + area.height() + (kCaptionGap + kCaptionPoints) * perPoint;
        for (const CaptionLine& line : layout.caption) {
            out << "<text x=\"";
            out.number(area.left() + 2.0 * perPoint, 2);
            out << "\" y=\"";
            out.number(y, 2);
            out << "\" fill=\"" << hexColour(line.colour) << "\">"
                << line.text.toHtmlEscaped().toUtf8() << "</text>\n";
            y += kCaptionLeading * perPoint;
        }
        out << "</g>\n";
    }
    out << "</svg>\n";
    return out.flush(true);
}

} // namespace figure
