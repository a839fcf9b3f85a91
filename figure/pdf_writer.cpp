#include "figure/pdf_writer.h"

#include "engine/palette.h"
#include "figure/pdf_stream.h"
#include "figure/point_names.h"
#include "figure/replay_grouped.h"
#include "figure/text_out.h"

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
        endPath();
        text_ += "q ";
        put((client.left() - area_.left()) * page_.xScale);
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
        text += "BT /F1 ";
        appendNumber(text, kNamePoints, 3);
        text += " Tf 0 0 0 rg ";
        appendNumber(text, x, 3);
        text += ' ';
        appendNumber(text, y, 3);
        text += " Td (";
        text += name.toLatin1().constData();
        text += ") Tj ET\n";
    }
    if (!layout.caption.empty()) {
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
            plain.replace(QChar(0x2026), QStringLiteral("..."));
            for (const char c : plain.toLatin1()) {
                if (c == '(' || c == ')' || c == '\\') {
                    text += '\\';
                }
                text += c;
            }
            text += ") Tj ET\n";
            y -= kCaptionLeading;
        }
    }
    return pdf.finish(sink.dotRadii());
}

} // namespace figure
