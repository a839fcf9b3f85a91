/*
 * Words curve sets in Italian, as a single description or as the coloured lines of a caption. Both
 * are put together from the same two parts, the segments with their angles and the inputs, so
 * their wording agrees. captionLines first scans the records to learn whether the segments can be
 * stated once, then builds the lines in a second pass.
 */
#include "figure/caption.h"

#include "engine/palette.h"

namespace figure {

namespace {

QString number(const QLocale& locale, double value) {
    return locale.toString(value, 'g', 10);
}

QString segmentsText(const curves::CurveSet& set, const QLocale& locale, bool degreesAsWords) {
    const QString degree = degreesAsWords ? QStringLiteral(" gradi") : QStringLiteral("\u00b0");
    // The degree text fills %3 in both places, so it is passed once.
    return QStringLiteral("OA %1, angolo %2%3; AB %4, angolo %5%3")
        .arg(number(locale, set.VALa), number(locale, set.VALb), degree, number(locale, set.VALc),
             number(locale, set.VALd));
}

QString inputsText(const curves::CurveSet& set, const QLocale& locale) {
    QString text =
        QStringLiteral("t1 %1, t2 %2; ").arg(number(locale, set.V1e), number(locale, set.V2e));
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
    const curves::CurveSet* first = nullptr;
    bool shared = true;
    std::size_t sets = 0;
    for (const FigureRecord& r : records) {
        if (r.kind == FigureRecord::Kind::CurveSet) {
            first = first != nullptr ? first : &r.set;
            // The first set is compared with itself, so a lone set counts as shared.
            shared = shared && sameSegments(r.set, *first);
            ++sets;
        }
    }
    if (first == nullptr) {
        return lines;
    }
    if (shared) {
        lines.push_back(
            {segmentsText(*first, locale, false), engine::paletteColour(curves::kForeground)});
    }
    std::size_t listed = 0;
    for (const FigureRecord& r : records) {
        // The count goes up only for curve sets, because the kind is tested first; other records
        // use up none of the limit.
        if (r.kind != FigureRecord::Kind::CurveSet || ++listed > kCaptionSets) {
            continue;
        }
        lines.push_back({shared ? inputsText(r.set, locale) : describeSet(r.set, locale, false),
                         engine::paletteColour(r.set.counterAfter())});
    }
    if (sets > kCaptionSets) {
        // With 43 sets, 40 are listed and this line counts the other 3.
        lines.push_back({QStringLiteral("\u2026 e altri %1 insiemi").arg(sets - kCaptionSets),
                         engine::paletteColour(curves::kForeground)});
    }
    return lines;
}

} // namespace figure
