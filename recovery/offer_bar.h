#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace recovery {

// The bar over the foot of the plot that offers the work an earlier run kept: its words,
// "Riapri" and "Scarta". It only shows and reports.
class OfferBar : public QFrame {
    Q_OBJECT

public:
    explicit OfferBar(QWidget* parent);

    void setText(const QString& text);
    QLabel* label() const { return label_; }
    QPushButton* reopenButton() const { return reopen_; }
    QPushButton* discardButton() const { return discard_; }

signals:
    void reopenPressed();
    void discardPressed();

private:
    QLabel* label_;
    QPushButton* reopen_;
    QPushButton* discard_;
};

} // namespace recovery
