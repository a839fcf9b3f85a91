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

    void showAngle(double theta, double sine);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LaidOutTexts texts_;
};

} // namespace player
