#include "figure/tikz_writer.h"

#include "curves/calcola.h"
#include "curves/curve_set.h"
#include "engine/palette.h"
#include "figure/caption.h"
#include "figure/replay_grouped.h"
#include "figure/text_out.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace figure {

namespace {

// Names a teacher can read, in the palette's order.
constexpr std::array<const char*, engine::kPaletteSize> kColourNames = {
    "Nero",        "Blu",           "Verde",       "Ciano",     "Rosso",       "Magenta",
    "Marrone",     "GrigioChiaro",  "GrigioScuro", "BluChiaro", "VerdeChiaro", "CianoChiaro",
    "RossoChiaro", "MagentaChiaro", "Giallo",      "Bianco"};

QByteArray colourName(curves::PaletteIndex index) {
    return QByteArray("morventa") +
           kColourNames[static_cast<std::size_t>(engine::paletteEntry(index))];
}

// TikZ in the figure's own units (O at the origin, y upwards): each run of dots of one colour a
// \fill path of circles, each run of chords a \draw path, a few shapes to a line.
class TikzSink : public ShapeSink {
public:
    TikzSink(TextOut& out, const Frame& frame, double penPoints)
        : out_(out), frame_(frame), penPoints_(penPoints),
          decimals_(std::clamp(
              static_cast<int>(std::ceil(std::log10(std::max(frame.unitX, frame.unitY) * 20.0))), 1,
              6)) {}

    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        begin(true, dot.colour, dot.diameter);
        point(dot.cx, dot.cy);
        out_ << " circle(";
        out_.number(dot.diameter * penPoints_ / 2.0, 4);
        out_ << "bp)";
    }

    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        begin(false, line.colour, line.pen);
        point(line.ax, line.ay);
        out_ << "--";
        point(line.bx, line.by);
    }

    void point(double px, double py) {
        out_ << '(';
        out_.number(frame_.figureX(px), decimals_);
        out_ << ',';
        out_.number(frame_.figureY(py), decimals_);
        out_ << ')';
    }

    void endPath() {
        if (inPath_) {
            out_ << ";\n";
            inPath_ = false;
        }
        out_.flush();
    }

private:
    static constexpr int kPerLine = 3;

    void begin(bool isDot, curves::PaletteIndex colour, int width) {
        if (inPath_ && isDot == isDot_ && colour == colour_ && width == width_) {
            out_ << (++onLine_ % kPerLine == 0 ? "\n  " : " ");
            return;
        }
        endPath();
        isDot_ = isDot;
        colour_ = colour;
        width_ = width;
        if (isDot) {
            out_ << "\\fill[fill=" << colourName(colour) << "]\n  ";
        } else {
            out_ << "\\draw[draw=" << colourName(colour) << ",line width=";
            out_.number(width * penPoints_, 4);
            out_ << "bp]\n  ";
        }
        inPath_ = true;
        onLine_ = 0;
    }

    TextOut& out_;
    const Frame& frame_;
    double penPoints_;
    int decimals_;
    bool inPath_ = false;
    bool isDot_ = false;
    curves::PaletteIndex colour_ = 0;
    int width_ = 0;
    int onLine_ = 0;
};

QByteArray texEscaped(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += "\\textbackslash{}";
            break;
        case u'{':
        case u'}':
        case u'$':
        case u'&':
        case u'#':
        case u'_':
        case u'%':
            out += '\\';
            out += static_cast<char>(c.unicode());
            break;
        case u'^':
            out += "\\^{}";
            break;
        case u'~':
            out += "\\~{}";
            break;
        case 0x00b0:
            out += "$^\\circ$";
            break;
        case 0x00d7:
            out += "$\\times$";
            break;
        case 0x03b8:
            out += "$\\theta$";
            break;
        case 0x2026:
            out += "\\dots{}";
            break;
        default:
            if (c.unicode() < 128) {
                out += static_cast<char>(c.unicode());
            } else {
                out += QString(c).toUtf8();
            }
        }
    }
    return out;
}

// A caption's line in source lines under 100 characters: broken at a blank where there is one
// (TeX reads the line's end as the blank), else with a comment at the end, which joins the two.
QByteArray wrappedTex(const QString& text) {
    constexpr qsizetype kWidth = 90;
    QByteArray out;
    QByteArray line;
    for (const QChar c : text) {
        const QByteArray piece = texEscaped(QString(c));
        if (line.size() + piece.size() > kWidth) {
            const qsizetype blank = line.lastIndexOf(' ');
            if (blank > 0) {
                out += line.left(blank) + '\n';
                line = line.mid(blank + 1);
            } else {
                out += line + "%\n";
                line.clear();
            }
        }
        line += piece;
    }
    return out + line;
}

} // namespace

bool writeTikz(QIODevice& device, const Layout& layout) {
    TextOut out(device);
    const VectorPage& page = layout.figure;
    const Frame& f = layout.frame;
    const QColor& background = layout.background;
    // One figure unit in bp across and down: changing these two lengths rescales the picture.
    const double unitX = page.xScale * f.unitX;
    const double unitY = page.yScale * f.unitY;
    out << "% MORVENTA: coordinates in the figure's own units, O at the origin.\n";
    out << "% A curve set is boxed as a PDF form with pdfTeX, so that TeX's memory holds one at a\n"
           "% time; other engines draw it directly.\n";
    out << "\\ifdefined\\morventaBox\\else\\newbox\\morventaBox\\fi%\n"
           "\\ifdefined\\pdfxform%\n"
           "\\def\\morventaSet#1{\\setbox\\morventaBox\\hbox{\\kern8000pt#1}%\n"
           "  \\wd\\morventaBox=16000pt \\ht\\morventaBox=8000pt \\dp\\morventaBox=8000pt\n"
           "  \\immediate\\pdfxform\\morventaBox\n"
           "  \\hbox to0pt{\\kern-8000pt\\pdfrefxform\\pdflastxform\\hss}}%\n"
           "\\else\\def\\morventaSet#1{#1}\\fi%\n";
    out << "\\begin{tikzpicture}[x=";
    out.number(unitX, 6);
    out << "bp,y=";
    out.number(unitY, 6);
    out << "bp]\n";
    // The whole palette: any index a set may carry names a defined colour.
    for (int i = 0; i < engine::kPaletteSize; ++i) {
        const QRgb rgb = engine::paletteColour(static_cast<curves::PaletteIndex>(i));
        out << "\\definecolor{" << colourName(static_cast<curves::PaletteIndex>(i)) << "}{RGB}{"
            << QByteArray::number(qRed(rgb)) << ',' << QByteArray::number(qGreen(rgb)) << ','
            << QByteArray::number(qBlue(rgb)) << "}\n";
    }
    TikzSink sink(out, f, page.penScale);
    const auto corner = [&](double px, double py) { sink.point(px, py); };
    // O, and A and B of the first set, for labels.
    out << "\\coordinate (O) at (0,0);\n";
    for (const FigureRecord& record : layout.records) {
        if (record.kind != FigureRecord::Kind::CurveSet) {
            continue;
        }
        // The segments as entered: the construction's own ends of a set that swings neither.
        curves::PlotMembers members = curves::SetReplay(record.set).members;
        members.V1e = 0.0;
        members.V2e = 0.0;
        const curves::StepPoints ends = curves::constructStep(members, 0);
        out << "\\coordinate (A) at (";
        out.number(ends.A.x, 4);
        out << ',';
        out.number(ends.A.y, 4);
        out << ");\n\\coordinate (B) at (";
        out.number(ends.B.x, 4);
        out << ',';
        out.number(ends.B.y, 4);
        out << ");\n";
        break;
    }
    out << "\\path ";
    corner(f.area.left(), f.area.bottom() + 1);
    out << " rectangle ";
    corner(f.area.right() + 1, f.area.top());
    out << ";\n";
    if (background.isValid()) {
        out << "\\definecolor{morventaSfondo}{RGB}{" << QByteArray::number(background.red()) << ','
            << QByteArray::number(background.green()) << ','
            << QByteArray::number(background.blue()) << "}\n\\fill[morventaSfondo] ";
        corner(f.area.left(), f.area.bottom() + 1);
        out << " rectangle ";
        corner(f.area.right() + 1, f.area.top());
        out << ";\n";
    }
    out << "\\begin{scope}[overlay]\n\\clip ";
    corner(f.area.left(), f.area.bottom() + 1);
    out << " rectangle ";
    corner(f.area.right() + 1, f.area.top());
    out << ";\n";
    const QLocale c = QLocale::c();
    bool clipped = false;
    // Dots that a later dot hides wholly are not written (a third of a figure's dots or more).
    const CoveredDots covered(layout.records, f.area);
    const bool done = replayGrouped(
        layout.records, f.page.size(), sink, layout.progress,
        [&](const FigureRecord& record) {
            if (record.kind == FigureRecord::Kind::CurveSet) {
                out << "% " << describeSet(record.set, c, true).toUtf8() << '\n';
            }
            out << "\\morventaSet{";
            const QRect client = record.mapping.client();
            clipped = !client.contains(f.area);
            if (clipped) {
                out << "\\begin{scope}\\clip ";
                corner(client.left(), client.bottom() + 1);
                out << " rectangle ";
                corner(client.right() + 1, client.top());
                out << ";\n";
            } else {
                out << '\n';
            }
        },
        [&](const FigureRecord&) {
            sink.endPath();
            out << (clipped ? "\\end{scope}}\n" : "}\n");
            out.flush();
        },
        &covered);
    if (!done) {
        return false;
    }
    out << "\\end{scope}\n";
    {
        const std::vector<CaptionLine>& caption = layout.caption;
        if (!caption.empty()) {
            out << "\\node[anchor=north west,inner sep=0pt,align=left,font=\\footnotesize,\n"
                   "  yshift=-6bp] at ";
            corner(f.area.left(), f.area.bottom() + 1);
            out << " {%\n";
            for (std::size_t i = 0; i < caption.size(); ++i) {
                const QRgb rgb = caption[i].colour;
                const int index = static_cast<int>(
                    std::find_if(kColourNames.begin(), kColourNames.end(),
                                 [&, n = 0](const char*) mutable {
                                     return engine::paletteColour(
                                                static_cast<curves::PaletteIndex>(n++)) == rgb;
                                 }) -
                    kColourNames.begin());
                out << (i == 0 ? "" : "\\\\\n") << "\\textcolor{"
                    << colourName(static_cast<curves::PaletteIndex>(index)) << "}{%\n"
                    << wrappedTex(caption[i].text) << '}';
            }
            out << "};\n";
        }
    }
    // The points' letters: ordinary nodes, their baseline where the program places them.
    for (const auto& [name, box] : layout.names) {
        out << "\\node[anchor=base,inner sep=0pt] at ";
        sink.point(box.center().x(), box.bottom());
        out << " {" << name.toUtf8() << "};\n";
    }
    // One's own drawing in the picture's units, without editing this file: a document that
    // defines \morventaExtra before \input gets it drawn here, last, inside the picture.
    out << "% \\newcommand{\\morventaExtra}{\\node[above] at (A) {A};} before \\input adds to the "
           "picture.\n\\ifdefined\\morventaExtra\\morventaExtra\\fi\n";
    // No space after the picture: it would widen the box it is set in.
    out << "\\end{tikzpicture}%\n";
    return out.flush(true);
}

} // namespace figure
