#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <optional>

namespace engine {

// The font the forms were laid out in, at a size in points.
QFont msSansSerif(double points, bool bold = false);

// Places a control at left, top, width x height twips inside its parent.
void placeTwips(QWidget& control, int left, int top, int width, int height);

// A push button whose caption wraps at blanks inside its box, as a label's does. Enter and
// Space press it while it has the focus.
class Button : public QPushButton {
    Q_OBJECT

public:
    Button(QWidget* parent, const QString& caption);
    void setBackColor(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TextBox : public QLineEdit {
    Q_OBJECT

public:
    TextBox(QWidget* parent, const QString& text);
    void setBackColor(const QColor& colour);
    QColor backColor() const;

    // NumberOf(text()). A curve set reads the plot inputs at each of its steps, and parsing was
    // most of its time: the text is parsed again only once it differs from the last one parsed
    // (even building a QLocale to compare costs as much as the rest of a step). The default
    // locale is set at start-up, before any box; a change of the box's own locale parses anew.
    std::optional<double> number() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable bool parsed_ = false;
    mutable QString parsedText_;
    mutable std::optional<double> parsedNumber_;
};

// A fixed caption that wraps at blanks and keeps its runs of blanks.
class Label : public QLabel {
    Q_OBJECT

public:
    Label(QWidget* parent, const QString& caption);
    void setForeColor(const QColor& colour);
};

// A captioned box; controls created with it as parent are placed relative to it.
class Frame : public QGroupBox {
    Q_OBJECT

public:
    Frame(QWidget* parent, const QString& caption);
};

// A horizontal scroll bar that steps by one for the arrow keys, the arrow buttons and a click in
// the trough (left or middle button) alike, whatever the style, and takes the focus. A drag of
// the thumb changes the value once, on release.
class HScrollBar : public QScrollBar {
    Q_OBJECT

public:
    HScrollBar(QWidget* parent, int minimum, int maximum, int value);

signals:
    // Once per change of value by the user.
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace engine
