/*
 * Translates a layout into one page's content: the background, the clipped figure, then the
 * caption. writePdf() and PdfSink append to the same string, owned by the PdfStream, so operators
 * come out in call order. The sink leaves a path open while shapes share a style and paints it
 * when the style changes, a clip begins or a record ends. When the result is false, the device may
 * hold an incomplete file.
 */
#include "figure/pdf_writer.h"

#include "engine/palette.h"
#include "figure/pdf_stream.h"
#include "figure/replay_grouped.h"
#include "figure/text_out.h"

#include <array>
#include <string>

namespace figure {

namespace {

// PDF content in points, y upwards: each run of dots of one colour one filled path of circles
// (drawn alike by MuPDF, poppler and Ghostscript, unlike a zero-length stroke), each run of
// chords one stroked path.
class PdfSink : public ShapeSink {
public:
    PdfSink(PdfStream& pdf, const QRect& area, const VectorPage& page, double height)
        : text_(pdf.content()), pdf_(pdf), area_(area), page_(page), height_(height) {}

    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        style(Mode::Fill, dot.colour, 0);
        const double x = (dot.cx - area_.left()) * page_.xScale;
        // height_ is the height of the whole page, caption included, so the figure's top meets the
        // page's top. With height 326, area top 40 and scale 0.75, a dot at 80 lands at 326 - 30 =
        // 296.
        const double y = height_ - (dot.cy - area_.top()) * page_.yScale;
        const double r = dot.diameter * page_.penScale / 2.0;
        // Four cubic curves stand for the circle, their control points at this usual fraction of
        // the radius: r 4 gives k 2.21. The array holds the start point, then six numbers per
        // curve: 2 + 4 * 6 = 26.
        const double k = r * 0.5522847498;
        const std::array<double, 26> p = {x + r, y,     x + r, y + k, x + k, y + r, x,
                                          y + r, x - k, y + r, x - r, y + k, x - r, y,
                                          x - r, y - k, x - k, y - r, x,     y - r, x + k,
                                          y - r, x + r, y - k, x + r, y};
        put(p[0]);
        put(p[1]);
        text_ += "m ";
        for (std::size_t i = 2; i < p.size(); i += 6) {
            for (std::size_t j = 0; j < 6; ++j) {
                put(p[i + j]);
            }
            text_ += "c ";
        }
        // Closed but not painted, so the next dot of this colour can join the path. The circles
        // all run the same way round, so overlapping ones fill as a union under the nonzero rule
        // of the f operator.
        text_ += "h\n";
        pdf_.flushContent();
    }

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
        // Palette entries are compared rather than indices, so indices with the same entry share a
        // run.
        const int wanted = engine::paletteEntry(index);
        if (mode == mode_ &&
            (mode == Mode::Fill ? fill_ == wanted : stroke_ == wanted && width_ == pen)) {
            return;
        }
        // Colour and width operators may not stand between a path's construction and its painting.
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
                // Round caps and joins are written along with the width, so they too come back
                // once width_ is forgotten.
                text_ += "w 1 J 1 j\n";
                width_ = pen;
            }
        }
    }
    void endPath() {
        if (mode_ == Mode::Fill) {
            text_ += "f\n";
        } else if (mode_ == Mode::Stroke) {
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
};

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
    // On a page 326 pt high, a figure of 300 has its lower edge at 26.
    appendNumber(text, size.height() - page.size.height(), 3);
    text += ' ';
    appendNumber(text, page.size.width(), 3);
    text += ' ';
    appendNumber(text, page.size.height(), 3);
    text += " re W n\n";
    PdfSink sink(pdf, layout.frame.area, page, size.height());
    const bool done = replayGrouped(
        layout.records, layout.frame.page.size(), sink, layout.progress,
        [&](const FigureRecord& record) {
            const QRect client = record.mapping.client();
            if (!client.contains(layout.frame.area)) {
                sink.beginClip(client);
            }
        },
        [&](const FigureRecord&) { sink.endRecord(); });
    if (!done) {
        return false;
    }
    // Ends the figure's clip, which would otherwise hide the caption below it.
    text += "Q\n";
    if (!layout.caption.empty()) {
        // The first baseline: 326 - 300 - 6 - 8 = 12 for the page above, and 2 for a second line.
        double y = size.height() - page.size.height() - kCaptionGap - kCaptionPoints;
        for (const CaptionLine& line : layout.caption) {
            text += "BT /F1 ";
            appendNumber(text, kCaptionPoints, 3);
            text += " Tf ";
            appendNumber(text, qRed(line.colour) / 255.0, 3);
            text += ' ';
            appendNumber(text, qGreen(line.colour) / 255.0, 3);
            text += ' ';
            appendNumber(text, qBlue(line.colour) / 255.0, 3);
            text += " rg 2 ";
            appendNumber(text, y, 3);
            text += " Td (";
            QString plain = line.text;
            // The ellipsis has no Latin-1 code and would be lost in toLatin1().
            plain.replace(QChar(0x2026), QStringLiteral("..."));
            for (const char c : plain.toLatin1()) {
                // Parentheses delimit a PDF string and the backslash escapes, so f(x) is written
                // as f\(x\).
                if (c == '(' || c == ')' || c == '\\') {
                    text += '\\';
                }
                text += c;
            }
            text += ") Tj ET\n";
            y -= kCaptionLeading;
        }
    }
    // Text added since the last flushContent(), such as the caption, is compressed here.
    return pdf.finish();
}

} // namespace figure
