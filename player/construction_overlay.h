#pragma once

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace player {

// The moving parts of one step in logical pixels: the two segments, the chord, the two
// first-level points and the point on the chord. A part is absent when it falls off the window.
struct MovingParts {
    std::array<std::optional<QLineF>, 3> lines; // OA, AB, the chord
    std::array<QPointF, 3> points;              // on OA, on AB, on the chord
};

// A transparent layer just above the canvas and below the controls: the moving parts of the
// step being played and the curve dots of the steps played so far. It never draws into the
// canvas's retained image, and takes no input.
class ConstructionOverlay : public QWidget {
    Q_OBJECT

public:
    // Pens of the moving parts in logical pixels: the segments and the chord, and the diameter of
    // the moving points. Thicker than the set's own lines and dots, so they read as on top of it.
    static constexpr double kLinePen = 2.0;
    static constexpr double kPointDiameter = 7.0;
    // Room around a part for its pen and the rounding of its ends.
    static constexpr double kLineMargin = kLinePen / 2.0 + 2.0;
    static constexpr double kPointMargin = kPointDiameter / 2.0 + 2.0;

    explicit ConstructionOverlay(QWidget* parent);

    void begin(QRgb colour);
    // Shows the step's parts and adds its curve dot (a device-pixel square centred like the
    // canvas's dot of that size); repaints only the parts that moved and the new dot.
    void showStep(const MovingParts& parts, const QRectF& dot);
    void end();

    // What the last step asked Qt to repaint, in the overlay's coordinates.
    const QRegion& lastDamage() const { return lastDamage_; }
    // The curve dots shown so far, in logical pixels.
    const std::vector<QRectF>& trail() const { return trail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect bounds(const QLineF& line) const;
    QRect bounds(const QPointF& point) const;

    QRgb colour_ = 0;
    std::optional<MovingParts> parts_;
    std::vector<QRectF> trail_;
    QRegion lastDamage_;
};

} // namespace player
