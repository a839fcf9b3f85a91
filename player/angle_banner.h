#pragma once

#include "player/laid_out_text.h"

#include <QLabel>

namespace player {

// The angle of the step in large print over the plot, above the bar, for a room to read from
// afar: the bar's own text, its letters more than twice as tall as the controls'. It takes no
// input.
class AngleBanner : public QLabel {
    Q_OBJECT

public:
    // The letters' pixel size against the controls' line height.
    static constexpr double kScale = 2.4;

    explicit AngleBanner(QWidget* parent);

    // The angle as the bar shows it (ControlBar::angleText).
    void showAngle(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LaidOutTexts texts_;
};

} // namespace player
