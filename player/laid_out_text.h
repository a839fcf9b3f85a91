#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <memory>

class QLabel;
class QPainter;

namespace player {

// A plain one-line label's text painted as QLabel paints it, from layouts kept by text: the
// angles a play shows are the same few hundred at every play, and shaping them anew at every step
// was most of a frame's text work.
class LaidOutTexts {
public:
    // Paints the label's text as QLabel::paintEvent does; false, painting nothing, where the
    // label is one this does not paint the same (a frame, a margin, an indent, rich text, a
    // mnemonic, disabled or not left to right).
    bool paint(QLabel& label);

private:
    const QTextLayout& layoutOf(const QString& text, const QFont& font);

    QFont font_;
    QHash<QString, std::shared_ptr<QTextLayout>> layouts_;
};

} // namespace player
