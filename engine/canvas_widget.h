#pragma once

#include "curves/canvas.h"

#include <QImage>
#include <QRect>
#include <QWidget>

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
    void dot(float x, float y, curves::PaletteIndex colour) override;
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override;
    void clear() override;

    // The retained drawing, in device pixels; its top-left part covers the client area.
    const QImage& image() const { return image_; }
    // The device pixel that holds the user point (x, y).
    QPoint devicePixel(float x, float y) const;
    // The area that has been drawn but not yet handed to Qt for repainting, in logical pixels.
    QRect pendingDamage() const { return damage_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureImage();
    double deviceX(double x) const;
    double deviceY(double y) const;
    void addDamage(const QRect& deviceRect);
    void flushDamage();

    QImage image_;
    float scaleWidth_ = 0.0f; // 0 until set: one unit per pixel
    float scaleHeight_ = 0.0f;
    int penWidth_ = 1;
    QRect damage_;
};

} // namespace engine
