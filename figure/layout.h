#pragma once

#include "document/figure_records.h"
#include "engine/canvas_shapes.h"
#include "figure/export_options.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace figure {

// Told how far a long write has gone (records done of total); returns false to stop it.
using Progress = std::function<bool(int done, int total)>;

// Where the written part of a figure falls on the page (the plot's client area now, in device
// pixels) and how the figure's own units map onto those pixels.
struct Frame {
    QRect page;         // the whole client area
    QRect area;         // the part written, within the page
    QPointF origin;     // O
    double unitX = 1.0; // device pixels per figure unit across
    double unitY = 1.0; // and down
    double dpr = 1.0;

    // Figure units of a device pixel position: O at (0, 0), y upwards.
    double figureX(double px) const { return (px - origin.x()) / unitX; }
    double figureY(double py) const { return (origin.y() - py) / unitY; }
};

// The axes the plot draws at each set-up: they span the client area, so they say nothing of where
// the drawing is.
bool isAxis(const FigureRecord& record);

// O and the units of the latest curve set (else of the latest axes); the area is the bounding box
// of what was drawn with O and a margin, or the whole page.
Frame frameOf(const std::vector<FigureRecord>& records, const engine::PixelMapping& page,
              ExportArea area);

// A vector format's figure in points: its size, and points per device pixel across and down. The
// dots and pens keep their size on the screen (a pixel to 0.75 pt) whatever the figure's size.
struct VectorPage {
    QSizeF size;
    double xScale = 0.75;
    double yScale = 0.75;
    double penScale = 0.75; // points per device pixel of a dot's diameter or a pen
};
VectorPage vectorPage(const Frame& frame, const ExportOptions& options);

// A PNG's size in pixels (the figure's, then the caption's below it), its pixels per device pixel
// and per point of the vector page, and its resolution in dots per metre, which gives it the
// vector page's physical size: placed in a document, it takes the size chosen for the vectors.
struct PngPage {
    QSize size;
    QSize figure;
    double scale = 1.0;
    // Across and down: a unit of the figure may take more screen pixels one way than the other,
    // and the vectors' page keeps the units equal.
    QSizeF pixelsPerPoint{1.0 / 0.75, 1.0 / 0.75};
    int dotsPerMetreX = 3780;
    int dotsPerMetreY = 3780;
};
PngPage pngPage(const Frame& frame, const ExportOptions& options, double captionPoints = 0.0);

// The height a caption of that many lines adds below the figure, in points.
double captionHeight(std::size_t lines);

// Why the options cannot be written at this frame (an Italian sentence), or an empty string.
QString sizeProblem(const Frame& frame, const ExportOptions& options, bool png);

// The largest sizes the writers take: PDF's own limit, and a PNG that stays small in memory.
inline constexpr double kLargestPagePoints = 14400.0;
inline constexpr int kLargestPngSide = 16384;
inline constexpr double kLargestPngPixels = 100.0e6;

// A line of the caption: its text in its colour.
struct CaptionLine {
    QString text;
    QRgb colour = 0;
};
inline constexpr double kCaptionPoints = 8.0;   // its font size
inline constexpr double kCaptionLeading = 10.0; // from one line to the next
inline constexpr double kCaptionGap = 6.0;      // between the figure and the caption

// What every writer is given: the records, where they fall, the page with its caption below the
// figure, the background (invalid: none) and whom to tell the progress.
struct Layout {
    const std::vector<FigureRecord>& records;
    Frame frame;
    VectorPage figure;
    QSizeF size;
    QColor background;
    std::vector<CaptionLine> caption;
    Progress progress;
    // The letters of the points, in the page's device pixels (figure/point_names.h).
    std::vector<std::pair<QString, QRectF>> names;
};

} // namespace figure
