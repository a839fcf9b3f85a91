#include "figure/pdf_writer.h"

#include "engine/palette.h"
#include "figure/pdf_stream.h"
#include "figure/point_names.h"
#include "figure/replay_grouped.h"
#include "figure/text_out.h"

#include <QFont>
#include <QPainterPath>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace figure {

namespace {

// PDF content in points, y upwards. A dot is a form, a filled disc drawn once for each diameter
// (drawn alike by MuPDF, poppler and Ghostscript, unlike a zero-length stroke), placed where the
// dot is in the fill colour in force: a placement is a sixth of the bytes of the disc's own path.
// Each run of chords of one colour is one stroked path.
class PdfSink : public ShapeSink {
public:
    PdfSink(PdfStream& pdf, const QRect& area, const VectorPage& page, double height)
        : text_(pdf.content()), pdf_(pdf), area_(area), page_(page), height_(height) {}

    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        style(Mode::Fill, dot.colour, 0);
        text_ += "q 1 0 0 1 ";
        put((dot.cx - area_.left()) * page_.xScale);
        put(height_ - (dot.cy - area_.top()) * page_.yScale);
        text_ += "cm /D";
        appendNumber(text_, form(dot.diameter), 0);
        text_ += " Do Q\n";
        pdf_.flushContent();
    }

    // The radius in points of each dot form, in the order of their names D0, D1, ...
    const std::vector<double>& dotRadii() const { return radii_; }

    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        style(Mode::Stroke, line.colour, line.pen);
        put((line.ax - area_.left()) * page_.xScale);
        put(height_ - (line.ay - area_.top()) * page_.yScale);
        text_ += "m ";
        put((line.bx - area_.left()) * page_.xScale);
        put(height_ - (line.by - area_.top()) * page_.yScale);
        text_ += "l\n";
        pdf_.flushContent();
    }

    // A record's shapes clipped to its client area, when that is smaller than the area.
    void beginClip(const QRect& client) {
        // An open path must be painted first, as q may not stand inside one.
        endPath();
        text_ += "q ";
        put((client.left() - area_.left()) * page_.xScale);
        // QRect::bottom() is the last row inside, so the lower edge is one further down. The
        // rectangle starts from its lower left corner because y runs upwards.
        put(height_ - (client.bottom() + 1 - area_.top()) * page_.yScale);
        put(client.width() * page_.xScale);
        put(client.height() * page_.yScale);
        text_ += "re W n\n";
        clipped_ = true;
    }
    void endRecord() {
        endPath();
        if (clipped_) {
            // The state before the clip comes back, colours and pen included.
            text_ += "Q\n";
            clipped_ = false;
            // These values describe the state inside the clip; keeping them would leave out a
            // colour or width that Q has just undone.
            fill_ = -1;
            stroke_ = -1;
            width_ = -1;
        }
        pdf_.flushContent();
    }

private:
    enum class Mode { None, Fill, Stroke };

    int form(int diameter) {
        for (std::size_t i = 0; i < diameters_.size(); ++i) {
            if (diameters_[i] == diameter) {
                return static_cast<int>(i);
            }
        }
        diameters_.push_back(diameter);
        radii_.push_back(diameter * page_.penScale / 2.0);
        return static_cast<int>(diameters_.size() - 1);
    }

    // A hundredth of a point is a seventy-fifth of a screen pixel.
    void put(double value) {
        appendNumber(text_, value, 2);
        text_ += ' ';
    }
    void colour(curves::PaletteIndex index) {
        const QRgb rgb = engine::paletteColour(index);
        appendNumber(text_, qRed(rgb) / 255.0, 3);
        text_ += ' ';
        appendNumber(text_, qGreen(rgb) / 255.0, 3);
        text_ += ' ';
        appendNumber(text_, qBlue(rgb) / 255.0, 3);
    }
    void style(Mode mode, curves::PaletteIndex index, int pen) {
        const int wanted = engine::paletteEntry(index);
        if (mode == mode_ &&
            (mode == Mode::Fill ? fill_ == wanted : stroke_ == wanted && width_ == pen)) {
            return;
        }
        endPath();
        mode_ = mode;
        if (mode == Mode::Fill && fill_ != wanted) {
            colour(index);
            text_ += " rg\n";
            fill_ = wanted;
        }
        if (mode == Mode::Stroke) {
            if (stroke_ != wanted) {
                colour(index);
                text_ += " RG\n";
                stroke_ = wanted;
            }
            if (width_ != pen) {
                put(pen * page_.penScale);
                text_ += "w 1 J 1 j\n";
                width_ = pen;
            }
        }
    }
    void endPath() {
        if (mode_ == Mode::Stroke) {
            text_ += "S\n";
        }
        mode_ = Mode::None;
    }

    std::string& text_;
    PdfStream& pdf_;
    QRect area_;
    VectorPage page_;
    double height_;
    Mode mode_ = Mode::None;
    int fill_ = -1;
    int stroke_ = -1;
    int width_ = -1;
    bool clipped_ = false;
    std::vector<int> diameters_;
    std::vector<double> radii_;
};

// The WinAnsi code of a character the standard font shows, or 0 when the encoding has none.
unsigned char winAnsiCode(char16_t c) {
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff)) {
        return static_cast<unsigned char>(c);
    }
    // The codes from 128 to 159, which Latin-1 leaves to control characters.
    static constexpr std::array<char16_t, 32> kHigh = {
        0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return 0;
}

// The text as a PDF string in WinAnsi, or nothing when a character is not in it.
std::optional<std::string> winAnsiString(const QString& text) {
    std::string out = "(";
    for (const QChar c : text) {
        const unsigned char code = winAnsiCode(c.unicode());
        if (code == 0) {
            return std::nullopt;
        }
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
        }
        out += static_cast<char>(code);
    }
    return out + ')';
}

void appendColour(std::string& text, QRgb colour) {
    appendNumber(text, qRed(colour) / 255.0, 3);
    text += ' ';
    appendNumber(text, qGreen(colour) / 255.0, 3);
    text += ' ';
    appendNumber(text, qBlue(colour) / 255.0, 3);
    text += " rg ";
}

// A line of text at (x, y), its baseline's start in the page's points. In the standard font
// when WinAnsi has all its characters; otherwise as the glyphs' outlines, filled, from the font
// (and its fallbacks) the PNG draws with, at a size where the outlines are the font's own: Greek
// letters and mathematical signs look as they do on the screen, where the standard font would
// show none of them.
void appendText(std::string& text, const QString& line, double points, QRgb colour, double x,
                double y) {
    if (const std::optional<std::string> encoded = winAnsiString(line)) {
        text += "BT /F1 ";
        appendNumber(text, points, 3);
        text += " Tf ";
        appendColour(text, colour);
        appendNumber(text, x, 3);
        text += ' ';
        appendNumber(text, y, 3);
        text += " Td ";
        text += *encoded;
        text += " Tj ET\n";
        return;
    }
    constexpr int kOutlinePixels = 100;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kOutlinePixels);
    QPainterPath path;
    path.addText(QPointF(0.0, 0.0), font, line);
    if (path.isEmpty()) {
        return;
    }
    const double scale = points / kOutlinePixels;
    const auto put = [&](const QPainterPath::Element& e) {
        appendNumber(text, x + e.x * scale, 3);
        text += ' ';
        appendNumber(text, y - e.y * scale, 3);
        text += ' ';
    };
    appendColour(text, colour);
    text += '\n';
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) {
            put(e);
            text += "m\n";
        } else if (e.isLineTo()) {
            put(e);
            text += "l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            put(e);
            put(path.elementAt(i + 1));
            put(path.elementAt(i + 2));
            text += "c\n";
            i += 2;
        }
    }
    text += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
}

} // namespace

bool writePdf(QIODevice& device, const Layout& layout) {
    PdfStream pdf(device);
    const QSizeF size = layout.size;
    const VectorPage& page = layout.figure;
    const QColor& background = layout.background;
    if (!pdf.begin(size.width(), size.height())) {
        return false;
    }
    std::string& text = pdf.content();
    if (background.isValid()) {
        appendNumber(text, background.redF(), 3);
        text += ' ';
        appendNumber(text, background.greenF(), 3);
        text += ' ';
        appendNumber(text, background.blueF(), 3);
        text += " rg 0 0 ";
        appendNumber(text, size.width(), 3);
        text += ' ';
        appendNumber(text, size.height(), 3);
        text += " re f\n";
    }
    // The figure's area, at the top of the page.
    text += "q 0 ";
    appendNumber(text, size.height() - page.size.height(), 3);
    text += ' ';
    appendNumber(text, page.size.width(), 3);
    text += ' ';
    appendNumber(text, page.size.height(), 3);
    text += " re W n\n";
    PdfSink sink(pdf, layout.frame.area, page, size.height());
    const CoveredDots covered(layout.records, layout.frame.area);
    const bool done = replayGrouped(
        layout.records, layout.frame.page.size(), sink, layout.progress,
        [&](const FigureRecord& record) {
            const QRect client = record.mapping.client();
            if (!client.contains(layout.frame.area)) {
                sink.beginClip(client);
            }
        },
        [&](const FigureRecord&) { sink.endRecord(); }, &covered);
    if (!done) {
        return false;
    }
    text += "Q\n";
    const QRect& area = layout.frame.area;
    for (const auto& [name, box] : layout.names) {
        const double x = (box.center().x() - area.left()) * page.xScale - nameWidth(name) / 2.0;
        const double y = size.height() - (box.bottom() - area.top()) * page.yScale;
        appendText(text, name, kNamePoints, engine::paletteColour(curves::kForeground), x, y);
    }
    if (!layout.caption.empty()) {
        double y = size.height() - page.size.height() - kCaptionGap - kCaptionPoints;
        for (const CaptionLine& line : layout.caption) {
            QString plain = line.text;
            plain.replace(QChar(0x2026), QStringLiteral("..."));
            appendText(text, plain, kCaptionPoints, line.colour, 2.0, y);
            y -= kCaptionLeading;
        }
    }
    return pdf.finish(sink.dotRadii());
}

} // namespace figure
