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

// The definitions and the paths both take their names from here, so they agree. The prefix keeps a
// document's own Blu apart from this one.
QByteArray colourName(curves::PaletteIndex index) {
    return QByteArray("morventa") +
           kColourNames[static_cast<std::size_t>(engine::paletteEntry(index))];
}

// TikZ in the figure's own units (O at the origin, y upwards): each run of dots of one colour a
// \fill path of circles, each run of chords a \draw path, a few shapes to a line.
class TikzSink : public ShapeSink {
public:
    // Picks enough decimals for rounding to move a point by at most 1/40 of a pixel, within the
    // limits of 1 and 6; the larger unit decides. With 100 pixels to the unit, log10(2000) is 3.3,
    // so 4 decimals are written, a step of 0.01 pixel.
    TikzSink(TextOut& out, const Frame& frame, double penPoints)
        : out_(out), frame_(frame), penPoints_(penPoints),
          decimals_(std::clamp(
              static_cast<int>(std::ceil(std::log10(std::max(frame.unitX, frame.unitY) * 20.0))), 1,
              6)) {}

    void dot(const engine::DotShape& dot, const QRect& /*client*/) override {
        begin(true, dot.colour, dot.diameter);
        point(dot.cx, dot.cy);
        out_ << " circle(";
        // The radius is in bp, not in figure units: a length with its own unit ignores the
        // picture's x and y, so a dot stays round when those differ. At 0.75 bp to the pixel, a
        // dot 4 pixels wide gets 1.5bp.
        out_.number(dot.diameter * penPoints_ / 2.0, 4);
        out_ << "bp)";
    }

    void line(const engine::LineShape& line, const QRect& /*client*/) override {
        begin(false, line.colour, line.pen);
        point(line.ax, line.ay);
        out_ << "--";
        point(line.bx, line.by);
    }

    // Public because writeTikz uses it for the corners of its rectangles, which are thus converted
    // and rounded just like the shapes.
    void point(double px, double py) {
        out_ << '(';
        out_.number(frame_.figureX(px), decimals_);
        out_ << ',';
        out_.number(frame_.figureY(py), decimals_);
        out_ << ')';
    }

    void endPath() {
        // TikZ needs the semicolon to end a path; with none open, only the flush is left to do.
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
            // onLine_ is 0 at the path's first shape, so the fourth brings it to 3 and goes on a
            // new line, as does the seventh.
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
    // Held by reference, like out_: both have to outlive the sink.
    const Frame& frame_;
    // Points (bp) to a pixel of pen width or dot diameter; positions go through frame_ instead.
    double penPoints_;
    int decimals_;
    bool inPath_ = false;
    bool isDot_ = false;
    curves::PaletteIndex colour_ = 0;
    int width_ = 0;
    int onLine_ = 0;
};

// Greek letters and mathematical signs, which LaTeX's own UTF-8 input does not take (pdflatex
// stops at them): written as the mathematics it sets them in, with any engine.
const char* texMathematics(char16_t c) {
    struct Sign {
        char16_t c;
        const char* tex;
    };
    static constexpr std::array<Sign, 88> kSigns = {{
        {0x0391, "\\mathrm{A}"},
        {0x0392, "\\mathrm{B}"},
        {0x0393, "\\Gamma"},
        {0x0394, "\\Delta"},
        {0x0395, "\\mathrm{E}"},
        {0x0396, "\\mathrm{Z}"},
        {0x0397, "\\mathrm{H}"},
        {0x0398, "\\Theta"},
        {0x0399, "\\mathrm{I}"},
        {0x039a, "\\mathrm{K}"},
        {0x039b, "\\Lambda"},
        {0x039c, "\\mathrm{M}"},
        {0x039d, "\\mathrm{N}"},
        {0x039e, "\\Xi"},
        {0x039f, "\\mathrm{O}"},
        {0x03a0, "\\Pi"},
        {0x03a1, "\\mathrm{P}"},
        {0x03a3, "\\Sigma"},
        {0x03a4, "\\mathrm{T}"},
        {0x03a5, "\\Upsilon"},
        {0x03a6, "\\Phi"},
        {0x03a7, "\\mathrm{X}"},
        {0x03a8, "\\Psi"},
        {0x03a9, "\\Omega"},
        {0x03b1, "\\alpha"},
        {0x03b2, "\\beta"},
        {0x03b3, "\\gamma"},
        {0x03b4, "\\delta"},
        {0x03b5, "\\varepsilon"},
        {0x03b6, "\\zeta"},
        {0x03b7, "\\eta"},
        {0x03b8, "\\theta"},
        {0x03b9, "\\iota"},
        {0x03ba, "\\kappa"},
        {0x03bb, "\\lambda"},
        {0x03bc, "\\mu"},
        {0x03bd, "\\nu"},
        {0x03be, "\\xi"},
        {0x03bf, "o"},
        {0x03c0, "\\pi"},
        {0x03c1, "\\rho"},
        {0x03c2, "\\varsigma"},
        {0x03c3, "\\sigma"},
        {0x03c4, "\\tau"},
        {0x03c5, "\\upsilon"},
        {0x03c6, "\\varphi"},
        {0x03c7, "\\chi"},
        {0x03c8, "\\psi"},
        {0x03c9, "\\omega"},
        {0x03d1, "\\vartheta"},
        {0x03d5, "\\phi"},
        {0x2032, "\\prime"},
        {0x2033, "\\prime\\prime"},
        {0x2190, "\\leftarrow"},
        {0x2192, "\\rightarrow"},
        {0x2194, "\\leftrightarrow"},
        {0x21d2, "\\Rightarrow"},
        {0x21d4, "\\Leftrightarrow"},
        {0x2200, "\\forall"},
        {0x2202, "\\partial"},
        {0x2203, "\\exists"},
        {0x2205, "\\emptyset"},
        {0x2206, "\\Delta"},
        {0x2207, "\\nabla"},
        {0x2208, "\\in"},
        {0x2209, "\\notin"},
        {0x220f, "\\prod"},
        {0x2211, "\\sum"},
        {0x2212, "-"},
        {0x2213, "\\mp"},
        {0x2217, "\\ast"},
        {0x2218, "\\circ"},
        {0x221a, "\\surd"},
        {0x221d, "\\propto"},
        {0x221e, "\\infty"},
        {0x2220, "\\angle"},
        {0x2225, "\\parallel"},
        {0x2229, "\\cap"},
        {0x222a, "\\cup"},
        {0x222b, "\\int"},
        {0x223c, "\\sim"},
        {0x2245, "\\cong"},
        {0x2248, "\\approx"},
        {0x2260, "\\neq"},
        {0x2261, "\\equiv"},
        {0x2264, "\\leq"},
        {0x2265, "\\geq"},
        {0x22a5, "\\perp"},
    }};
    const auto found = std::lower_bound(kSigns.begin(), kSigns.end(), c,
                                        [](const Sign& s, char16_t k) { return s.c < k; });
    return found != kSigns.end() && found->c == c ? found->tex : nullptr;
}

// A character past Latin-1 that is not mathematics: pdflatex knows some (the euro, dashes,
// quotes) and stops at the rest, XeLaTeX and LuaLaTeX set any the font has. Written through
// \morventaChar, which sets it where the engine can and otherwise its code in a box, so the file
// compiles whatever the engine.
bool isGuarded(char32_t c) {
    return c > 0xff && c != 0x2026 &&
           (c > 0xffff || texMathematics(static_cast<char16_t>(c)) == nullptr);
}

QByteArray texEscaped(char32_t c) {
    if (c <= 0xffff) {
        if (const char* tex = texMathematics(static_cast<char16_t>(c))) {
            return QByteArray("$") + tex + '$';
        }
    }
    switch (c) {
    case U'\\':
        return "\\textbackslash{}";
    case U'{':
    case U'}':
    case U'$':
    case U'&':
    case U'#':
    case U'_':
    case U'%':
        return QByteArray("\\") + static_cast<char>(c);
    case U'^':
        return "\\^{}";
    case U'~':
        return "\\~{}";
    case 0x00b0:
        return "$^\\circ$";
    case 0x00d7:
        return "$\\times$";
    case 0x2026:
        return "\\dots{}";
    default:
        break;
    }
    if (c < 128) {
        return QByteArray(1, static_cast<char>(c));
    }
    QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
    if (!isGuarded(c)) {
        return utf8;
    }
    return "\\morventaChar{" + utf8 + "}{" +
           QByteArray::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, '0') + '}';
}

// The text's characters, a pair of surrogates as one.
template <typename Each> void eachCharacter(const QString& text, Each each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            each(static_cast<char32_t>(c.unicode()));
        }
    }
}

bool hasGuarded(const std::vector<CaptionLine>& caption) {
    bool found = false;
    for (const CaptionLine& line : caption) {
        eachCharacter(line.text, [&found](char32_t c) { found = found || isGuarded(c); });
    }
    return found;
}

// A caption's line in source lines under 100 characters: broken at a blank where there is one
// (TeX reads the line's end as the blank), else with a comment at the end, which joins the two.
QByteArray wrappedTex(const QString& text) {
    constexpr qsizetype kWidth = 90;
    QByteArray out;
    QByteArray line;
    eachCharacter(text, [&](char32_t c) {
        const QByteArray piece = texEscaped(c);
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
    });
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
    if (hasGuarded(layout.caption)) {
        out << "\\ifdefined\\morventaChar\\else\\def\\morventaChar#1#2{\\ifdefined\\XeTeXversion#1"
               "\\else\\ifdefined\\directlua#1\\else\n"
               "  \\ifcsname u8:\\detokenize{#1}\\endcsname#1\\else\\fbox{\\tiny "
               "U+#2}\\fi\\fi\\fi}\\fi%\n";
    }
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
