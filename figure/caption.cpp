/*
 * Builds coloured caption lines for the curve sets among the figure's records, and turns edited
 * caption text back into such lines. A set's text has two halves, segments and inputs, so that
 * captionLines can print the segments once as a heading when the sets share them, and otherwise
 * put both halves on each set's line. captionText joins the lines for editing; typedCaption splits
 * the edited text and finds a line's colour again by comparing it with the lines offered.
 */
#include "figure/caption.h"

#include "engine/palette.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace figure {

namespace {

// Ten significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. captionLines tells sets
// apart by this text, so the precision also decides which sets count as the same.
QString number(const QLocale& locale, double value) {
    return locale.toString(value, 'g', 10);
}

QString segmentsText(const curves::CurveSet& set, const QLocale& locale, bool degreesAsWords) {
    const QString degree = degreesAsWords ? QStringLiteral(" gradi") : QStringLiteral("\u00b0");
    return QStringLiteral("OA %1, angolo %2%3; AB %4, angolo %5%3")
        .arg(number(locale, set.VALa), number(locale, set.VALb), degree, number(locale, set.VALc),
             number(locale, set.VALd));
}

QString inputsText(const curves::CurveSet& set, const QLocale& locale) {
    QString text =
        QStringLiteral("t1 %1, t2 %2; ").arg(number(locale, set.V1e), number(locale, set.V2e));
    // The semicolon keeps the coordinates apart where the locale writes a decimal comma, as in
    // (1,5; 2).
    text +=
        set.PX == 0.0 && set.PY == 0.0
            ? QStringLiteral("AB da A")
            : QStringLiteral("AB da (%1; %2)").arg(number(locale, set.PX), number(locale, set.PY));
    if (set.chords) {
        text += QStringLiteral("; corde");
    }
    return text;
}

bool sameSegments(const curves::CurveSet& a, const curves::CurveSet& b) {
    return a.VALa == b.VALa && a.VALb == b.VALb && a.VALc == b.VALc && a.VALd == b.VALd;
}

} // namespace

QString describeSet(const curves::CurveSet& set, const QLocale& locale, bool degreesAsWords) {
    return segmentsText(set, locale, degreesAsWords) + QStringLiteral("; ") +
           inputsText(set, locale);
}

std::vector<CaptionLine> captionLines(const std::vector<FigureRecord>& records) {
    std::vector<CaptionLine> lines;
    const QLocale locale;
    // A set drawn again with the same values, in another colour or at another window size, is
    // the same set to the reader.
    std::vector<const curves::CurveSet*> distinct;
    QSet<QString> seen;
    bool shared = true;
    for (const FigureRecord& r : records) {
        if (r.kind != FigureRecord::Kind::CurveSet) {
            continue;
        }
        const QString values = describeSet(r.set, locale, false);
        if (!seen.contains(values)) {
            seen.insert(values);
            // Comparing with the first set is enough, since equality carries over from set to set.
            // The first has nothing to differ from, so a single set also gets a heading.
            shared = shared && (distinct.empty() || sameSegments(r.set, *distinct.front()));
            distinct.push_back(&r.set);
        }
    }
    if (distinct.empty()) {
        return lines;
    }
    const std::size_t sets = distinct.size();
    if (shared) {
        lines.push_back({segmentsText(*distinct.front(), locale, false),
                         engine::paletteColour(curves::kForeground)});
    }
    // For 43 distinct sets with shared segments: a heading, 40 set lines and one line for the
    // other 3, 42 in all.
    for (std::size_t i = 0; i < std::min(sets, kCaptionSets); ++i) {
        const curves::CurveSet& set = *distinct[i];
        lines.push_back({shared ? inputsText(set, locale) : describeSet(set, locale, false),
                         engine::paletteColour(set.counterAfter())});
    }
    if (sets > kCaptionSets) {
        lines.push_back({QStringLiteral("\u2026 e altri %1 insiemi").arg(sets - kCaptionSets),
                         engine::paletteColour(curves::kForeground)});
    }
    return lines;
}

QString captionText(const std::vector<CaptionLine>& lines) {
    QStringList texts;
    for (const CaptionLine& line : lines) {
        texts << line.text;
    }
    return texts.join(QLatin1Char('\n'));
}

std::vector<CaptionLine> typedCaption(const QString& text,
                                      const std::vector<CaptionLine>& offered) {
    QStringList typed = text.split(QLatin1Char('\n'));
    for (QString& line : typed) {
        // A line break typed on another system, a tab: drawn as nothing or as a box.
        line.remove(QLatin1Char('\r'));
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    // An all-blank text is emptied here already and yields no lines; blank lines between others
    // stay.
    while (!typed.isEmpty() && typed.back().trimmed().isEmpty()) {
        typed.removeLast();
    }
    while (!typed.isEmpty() && typed.front().trimmed().isEmpty()) {
        typed.removeFirst();
    }
    std::vector<CaptionLine> lines;
    for (const QString& line : typed) {
        // The match is exact, so even one added space turns a line to the foreground colour.
        const auto same = std::find_if(offered.begin(), offered.end(),
                                       [&line](const CaptionLine& o) { return o.text == line; });
        lines.push_back({line, same != offered.end() ? same->colour
                                                     : engine::paletteColour(curves::kForeground)});
    }
    return lines;
}

} // namespace figure
