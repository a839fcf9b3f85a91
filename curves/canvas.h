#pragma once

#include <cstdint>

namespace curves {

// Palette index: 0 black ... 15 white, in the CGA text-mode order.
using PaletteIndex = std::int16_t;

// The window's foreground colour, black.
inline constexpr PaletteIndex kForeground = 0;

// The drawing verbs a window's canvas offers. Coordinates are user units with the origin at the
// top-left corner and y growing downward; they arrive in single precision.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void setScaleWidth(float width) = 0;
    virtual void setScaleHeight(float height) = 0;
    virtual float scaleWidth() const = 0;
    virtual float scaleHeight() const = 0;

    virtual void setPenWidth(int pixels) = 0;
    virtual void dot(float x, float y, PaletteIndex colour) = 0;
    virtual void line(float x1, float y1, float x2, float y2, PaletteIndex colour) = 0;
    virtual void clear() = 0;
};

} // namespace curves
