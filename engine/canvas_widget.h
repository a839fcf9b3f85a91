#pragma once

#include "curves/canvas.h"
#include "engine/canvas_shapes.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace engine {

// A window's client area as a drawing surface. The drawing is retained in an image in device
// pixels, so it survives being covered, uncovered, restored and maximised; the image only grows.
class CanvasWidget : public QWidget, public curves::Canvas {
    Q_OBJECT

public:
    explicit CanvasWidget(QWidget* parent);

    void setScaleWidth(float width) override;
    void setScaleHeight(float height) override;
    float scaleWidth() const override;
    float scaleHeight() const override;
    void setPenWidth(int pixels) override;
    int penWidth() const { return penWidth_; }
    void dot(float x, float y, curves::PaletteIndex colour) override;
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override;
    void clear() override;

    // Shapes drawn as the verbs draw them, clipped to the client area they were made for.
    void drawDot(const DotShape& dot, const QRect& client);
    void drawLine(const LineShape& line, const QRect& client);
    // Puts the pixels of an earlier image of the drawing back within the area (device pixels);
    // where that image was smaller, the window colour it held there. The earlier image may come
    // in pieces, each at its place; where none lies, the window colour.
    struct Piece {
        QPoint at;
        QImage image;
    };
    void restoreArea(const QImage& earlier, const QRect& area);
    void restoreArea(const std::vector<Piece>& earlier, const QRect& area);

    // Side of the squares of the image, in device pixels, whose changes are told.
    static constexpr int kChangeSquare = 64;
    // Which squares of the image (row by row, over the image's size now) changed since the last
    // call: every one the first time, and after the image grew or was cleared.
    std::vector<unsigned char> takeChangedSquares();

    // The retained drawing, in device pixels; its top-left part covers the client area.
    const QImage& image() const;
    // Where user units fall on the image's pixels now.
    PixelMapping mapping() const;
    // The device pixel that holds the user point (x, y).
    QPoint devicePixel(float x, float y) const;
    // The area that has been drawn but not yet handed to Qt for repainting, in logical pixels:
    // its bounding rectangle, and the tiles of the client it touched, which is what gets repainted.
    QRect pendingDamage() const { return damage_; }
    QRegion pendingDamageRegion() const;

    // While the window is behind another, holds the retained drawing compressed (losslessly: the
    // image's own bytes) and frees the image; drawing, reading or painting makes it whole again
    // first, so every pixel comes back as it was. A drawing of a few colours packs into a
    // small fraction of its megabytes.
    void packImage();
    bool imagePacked() const { return !packed_.isEmpty(); }

signals:
    // After retained pixels were drawn or put back, and after a clearing.
    void drawn();
    void cleared();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The ratio, the mapping and the client of a drawing call. Reading the ratio walks from the
    // widget to its screen, which costs more than drawing a small dot, so a run of calls with no
    // event between them (a curve set's 543 dots) reads it once: what is held is dropped at the
    // widget's next event, at the next turn of any event loop (a message box's too), and when
    // the size or the scale changes.
    struct Surface {
        double dpr = 1.0;
        PixelMapping mapping;
        QRect client;
        int width = -1;
        int height = -1;
    };
    const Surface& surface();
    void dropSurface() { surfaceHeld_ = false; }

    void ensureImage(double dpr) const;
    void unpackImage() const;
    PixelMapping mapping(double dpr) const;
    void drawDot(const DotShape& dot, const QRect& client, double dpr);
    void drawLine(const LineShape& shape, const QRect& client, double dpr);
    void addDamage(const QRect& deviceRect, double dpr);
    void flushDamage();

    // Made at the first drawing or reading, not at construction: a window shown maximised is
    // painted at its restored size first, and an image of that size, made, copied into the
    // larger one and freed, would leave the allocator holding about a megabyte.
    mutable QImage image_;
    // The image's bytes compressed while packed, with its size; empty otherwise.
    mutable QByteArray packed_;
    mutable QSize packedSize_;
    float scaleWidth_ = 0.0f; // 0 until set: one unit per pixel
    float scaleHeight_ = 0.0f;
    int penWidth_ = 1;
    QRect damage_;
    // Dirty flags of kDamageTile-sized squares of the client, row by row.
    std::vector<unsigned char> dirtyTiles_;
    int tileColumns_ = 0;
    int tileRows_ = 0;
    // Damage marked on a tile grid of an earlier client size.
    QRegion heldDamage_;
    // Squares of the image changed since takeChangedSquares, on the image's grid; all when set.
    mutable bool allChanged_ = true;
    std::vector<unsigned char> changedSquares_;
    Surface surface_;
    bool surfaceHeld_ = false;
    bool surfaceTimer_ = false;
};

} // namespace engine
