#pragma once

#include "engine/canvas_shapes.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QPainter;

#include <array>
#include <optional>
#include <vector>

namespace player {

// The construction at one step in logical pixels. A part is absent where the set drew nothing of it
// (a point cut by the field) or where it lies off the window.
struct MovingParts {
    enum Line { OA, AB, Chord };
    enum Point { P1, P2, P }; // on OA, on AB, on the chord
    enum End { O, A, B, S };  // A and B as swung at the step; S, the start of AB, where not at A
    std::array<std::optional<QLineF>, 3> lines;
    std::array<std::optional<QPointF>, 3> points;
    std::array<std::optional<QPointF>, 4> ends;

    bool operator==(const MovingParts&) const = default;
};

// What the set drew at one step, as the canvas drew it, in device pixels.
struct TrailShape {
    std::optional<engine::DotShape> dot;
    std::optional<engine::LineShape> line;
    QRect client;
};
using StepTrail = std::vector<TrailShape>;

// A layer just above the canvas and below the controls: a veil of the window colour that dims the
// finished figure, over it the played set's own drawing of the steps played so far, and over that
// the construction of the step shown with its letters. It never draws into the canvas's retained
// image, and takes no input.
class ConstructionOverlay : public QWidget {
    Q_OBJECT

public:
    // Pens and sizes in logical pixels: the segments thicker than the chord, the points larger than
    // the set's dots (3).
    static constexpr double kSegmentPen = 3.0;
    static constexpr double kChordPen = 2.0;
    static constexpr double kPointDiameter = 9.0;

    explicit ConstructionOverlay(QWidget* parent);

    // Starts over with the finished figure (the canvas's image, in device pixels), shown veiled
    // (each colour as veiledColour() makes it), the set's drawing, step by step, and the parts'
    // colours (segments, chord, point on the chord).
    void begin(const QImage& finished, std::vector<StepTrail> trails, std::array<QRgb, 3> colours);
    // The finished figure as the veil shows it, in device pixels.
    const QImage& veiledImage() const { return veiled_; }
    // Shows the step: the set's drawing up to it and its parts. Repaints what changed only.
    void showStep(int step, const MovingParts& parts);
    void end();

    int step() const { return step_; }
    const std::optional<MovingParts>& parts() const { return parts_; }
    // The set's drawing of the steps shown, in device pixels; transparent elsewhere.
    const QImage& trailImage() const { return layer_; }
    // What the last step asked Qt to repaint, in the overlay's coordinates.
    const QRegion& lastDamage() const { return lastDamage_; }
    // The letters: at the ends of the segments, then at the moving points.
    enum Letter { LetterO, LetterA, LetterB, LetterS, LetterP1, LetterP2, LetterP, kLetters };
    // Where the letter stands at the step shown, in logical pixels; none where its point is not
    // on the overlay.
    std::optional<QRect> labelRect(Letter letter) const;
    // Areas over the overlay that hide it (the bar, the window's controls): no letter goes under
    // them. In the overlay's coordinates; taken at the next step shown.
    void setKeepClear(std::vector<QRect> areas) { keepClear_ = std::move(areas); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeLabels();
    void drawTrail(int step);
    void clearLayer();
    // Blends the layer's squares that hold anything within the area, in logical pixels.
    void blendLayer(QPainter& painter, const QRect& area) const;
    // What the set drew at the step and what the parts cover, in logical pixels.
    void trailBounds(int step, std::vector<QRect>& into) const;
    void partBounds(const MovingParts& parts, std::vector<QRect>& into) const;
    std::array<std::optional<QRect>, kLetters> placeLabels(const MovingParts& parts) const;
    QRegion tiles(const std::vector<QRect>& rects) const;

    std::vector<StepTrail> trails_;
    std::array<QRgb, 3> colours_{};
    QImage layer_;
    QImage veiled_;
    // The bounds of everything the set drew, in logical pixels.
    QRect trailArea_;
    // The last step whose drawing is in the layer; -1 for none.
    int layerStep_ = -1;
    // Which of the squares the repaint is gathered on hold anything of the layer, row by row: the
    // others are not blended at all.
    std::vector<unsigned char> layerSquares_;
    int step_ = -1;
    std::optional<MovingParts> parts_;
    std::array<QImage, kLetters> labels_;
    std::array<std::optional<QRect>, kLetters> placed_;
    std::vector<QRect> keepClear_;
    QRegion lastDamage_;
};

} // namespace player
