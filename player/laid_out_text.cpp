#include "player/laid_out_text.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTextLine>

#include <cmath>

namespace player {

namespace {

// Beyond the few hundred angles a play shows: whatever else is shown is laid out afresh.
constexpr qsizetype kMostTexts = 1024;

} // namespace

const QTextLayout& LaidOutTexts::layoutOf(const QString& text, const QFont& font) {
    if (font != font_) {
        layouts_.clear();
        font_ = font;
    }
    if (const auto found = layouts_.constFind(text); found != layouts_.constEnd()) {
        return **found;
    }
    if (layouts_.size() >= kMostTexts) {
        layouts_.clear();
    }
    // One line that does not wrap, from the left, as QPainter::drawText lays out a rectangle's
    // text.
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0.0, 0.0));
    layout->endLayout();
    return *layouts_.insert(text, layout).value();
}

bool LaidOutTexts::paint(QLabel& label) {
    const QString text = label.text();
    const bool plain = label.textFormat() == Qt::PlainText ||
                       (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (label.frameShape() != QFrame::NoFrame || label.margin() != 0 || label.indent() >= 0 ||
        !plain || !label.isEnabled() || label.hasSelectedText() || label.wordWrap() ||
        label.layoutDirection() != Qt::LeftToRight || text.contains(QLatin1Char('&')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t')) ||
        text.isRightToLeft()) {
        return false;
    }
    QPainter painter(&label);
    if (text.isEmpty()) {
        return true;
    }
    painter.setPen(QPen(label.palette().brush(label.foregroundRole()), painter.pen().widthF()));
    const QTextLayout& layout = layoutOf(text, painter.font());
    const QTextLine line = layout.lineAt(0);
    const QRectF r(label.contentsRect());
    const Qt::Alignment align = label.alignment();
    const qreal width = line.naturalTextWidth();
    // The line's own height, not rounded up as QTextLine::height() rounds it.
    const qreal height = line.ascent() + line.descent();
    qreal yoff = 0.0;
    if (align & Qt::AlignBottom) {
        yoff = r.height() - height;
    } else if (align & Qt::AlignVCenter) {
        yoff = (r.height() - height) / 2;
    }
    // The text's box placed by its natural width, the line by its advance.
    const auto offset = [&](qreal extent) {
        if (align & Qt::AlignRight) {
            return r.width() - extent;
        }
        return (align & Qt::AlignHCenter) ? (r.width() - extent) / 2 : 0.0;
    };
    if (!r.contains(QRectF(r.x() + offset(width), r.y() + yoff, width, height))) {
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const qreal xoff = offset(line.horizontalAdvance());
    line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
    return true;
}

} // namespace player
