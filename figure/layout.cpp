/*
 * Works out where a figure's records fall on the page and how large the exported page or image is.
 * frameOf comes first: it finds O, the units and the written area from the records, and the other
 * functions take the frame it returns. vectorPage turns that frame and the options into a page in
 * points, and pngPage calls it so that a PNG gets the same physical size. sizeProblem tells
 * beforehand, from the same frame and options, whether the request can be written.
 */
#include "figure/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace figure {

namespace {

constexpr double kPointsPerPixel = 0.75;
constexpr double kPointsPerCm = 72.0 / 2.54;
// Room around the drawing, in logical pixels: half a dot's width more than a chord's pen.
constexpr int kMargin = 12;

// Device pixels per figure unit: 800 logical pixels at a ratio of 2 over a scale 20 units wide
// give 80. The division is in doubles, so a scale of zero gives an infinity or a NaN, which
// usable() turns down.
double unitsAcross(const engine::PixelMapping& mapping) {
    return mapping.width * mapping.dpr / static_cast<double>(mapping.scaleWidth);
}
double unitsDown(const engine::PixelMapping& mapping) {
    return mapping.height * mapping.dpr / static_cast<double>(mapping.scaleHeight);
}

bool usable(double value) {
    return std::isfinite(value) && value > 0.0;
}

} // namespace

bool isAxis(const FigureRecord& r) {
    if (r.kind != FigureRecord::Kind::Line) {
        return false;
    }
    // The comparisons are exact and depend on the order of the ends: only a line from 0 to the
    // full scale counts, not the same line drawn backwards.
    return (r.x1 == r.x2 && r.y1 == 0.0f && r.y2 == r.mapping.scaleHeight) ||
           (r.y1 == r.y2 && r.x1 == 0.0f && r.x2 == r.mapping.scaleWidth);
}

Frame frameOf(const std::vector<FigureRecord>& records, const engine::PixelMapping& page,
              ExportArea area) {
    Frame frame;
    frame.page = page.client();
    frame.dpr = page.dpr;
    // O and the units of the latest set; without one, of the latest axes; else the page's centre.
    engine::PixelMapping reference = page;
    // With neither a set nor an axis this centre stays; with only one axis, it still supplies the
    // other coordinate.
    QPointF origin(frame.page.width() / 2.0, frame.page.height() / 2.0);
    bool found = false;
    for (auto r = records.rbegin(); r != records.rend() && !found; ++r) {
        if (r->kind == FigureRecord::Kind::CurveSet) {
            reference = r->mapping;
            origin = QPointF(reference.deviceX(static_cast<double>(r->set.CX)),
                             reference.deviceY(static_cast<double>(r->set.CY)));
            found = true;
        }
    }
    if (!found) {
        bool across = false;
        bool down = false;
        for (auto r = records.rbegin(); r != records.rend() && !(across && down); ++r) {
            if (!isAxis(*r)) {
                continue;
            }
            // A vertical axis gives O's x and a horizontal one its y, so the walk goes on until
            // both are found or the records end.
            if (r->x1 == r->x2 && !across) {
                origin.setX(r->mapping.deviceX(static_cast<double>(r->x1)));
                reference = r->mapping;
                across = true;
            } else if (r->y1 == r->y2 && !down) {
                origin.setY(r->mapping.deviceY(static_cast<double>(r->y1)));
                reference = r->mapping;
                down = true;
            }
        }
    }
    frame.origin = origin;
    // The fallback of 1 keeps a zero or a NaN out of the divisions by the units, here and in
    // vectorPage.
    frame.unitX = usable(unitsAcross(reference)) ? unitsAcross(reference) : 1.0;
    frame.unitY = usable(unitsDown(reference)) ? unitsDown(reference) : 1.0;

    // An empty page must leave here: onPage below clamps to size - 1, which needs a size of at
    // least 1.
    if (area == ExportArea::Whole || frame.page.isEmpty()) {
        frame.area = frame.page;
        return frame;
    }
    // The records are replayed into a sink that only gathers their extent, so the area follows the
    // shapes as they are drawn.
    BoundsSink bounds;
    for (const FigureRecord& record : records) {
        if (!isAxis(record)) {
            replay(record, bounds);
        }
    }
    const int margin = static_cast<int>(std::lround(kMargin * page.dpr));
    QRect drawn = bounds.bounds();
    // O as far as it lies on the page: a set's inputs may put it anywhere.
    const auto onPage = [](double value, int size) {
        // The upper limit is the last pixel: on a page 800 wide, 950 becomes 799. A value that is
        // not finite must not reach the cast to int, and becomes 0.
        return std::isfinite(value)
                   ? static_cast<int>(std::floor(std::clamp(value, 0.0, size - 1.0)))
                   : 0;
    };
    const QPoint o(onPage(origin.x(), frame.page.width()), onPage(origin.y(), frame.page.height()));
    drawn |= QRect(o, QSize(1, 1));
    frame.area = drawn.adjusted(-margin, -margin, margin, margin).intersected(frame.page);
    if (frame.area.isEmpty()) {
        frame.area = frame.page;
    }
    // A little more margin where it makes the page a whole number of points at a pixel to 0.75
    // pt: a PDF page is in whole points.
    const double points = kPointsPerPixel / page.dpr;
    // The pixels to add, up to 16, or 0 when none of them gives a whole size. At a ratio of 1, 401
    // pixels are 300.75 pt; three more make 404 pixels, 303 pt. The tolerance absorbs the rounding
    // of the product.
    const auto whole = [points](int pixels) {
        for (int more = 0; more <= 16; ++more) {
            const double size = (pixels + more) * points;
            if (std::abs(size - std::round(size)) < 1e-9) {
                return more;
            }
        }
        return 0;
    };
    const int wider = whole(frame.area.width());
    const int higher = whole(frame.area.height());
    // The extra pixels go to the right and below, then the rectangle slides back if it passes the
    // page's edge. On a page 800 wide, 699 to 799 grows to 802 and slides to 696 to 799, its width
    // of 104 kept. The last intersection cuts it only where it is larger than the page.
    QRect grown = frame.area.adjusted(0, 0, wider, higher);
    grown.moveRight(std::min(grown.right(), frame.page.right()));
    grown.moveBottom(std::min(grown.bottom(), frame.page.bottom()));
    grown.moveLeft(std::max(grown.left(), 0));
    grown.moveTop(std::max(grown.top(), 0));
    frame.area = grown.intersected(frame.page);
    return frame;
}

VectorPage vectorPage(const Frame& frame, const ExportOptions& options) {
    VectorPage page;
    page.penScale = kPointsPerPixel / frame.dpr;
    page.xScale = page.penScale;
    page.yScale = page.penScale;
    double cmPerUnit = options.cmPerUnit;
    if (!usable(cmPerUnit) && usable(options.widthCm) && frame.area.width() > 0) {
        // The area's width in figure units divides the width asked for: 800 pixels at 40 a unit
        // are 20 units, so 10 cm give 0.5 cm a unit. An explicit cmPerUnit takes precedence.
        cmPerUnit = options.widthCm / (frame.area.width() / frame.unitX);
    }
    if (usable(cmPerUnit)) {
        // Each direction is divided by its own unit, so a unit measures the same across and down
        // even where the screen stretches one of them.
        page.xScale = cmPerUnit * kPointsPerCm / frame.unitX;
        page.yScale = cmPerUnit * kPointsPerCm / frame.unitY;
    }
    // Within PDF's limit, the proportions kept.
    const double largest =
        std::max(frame.area.width() * page.xScale, frame.area.height() * page.yScale);
    // One factor for both directions: 20000 by 10000 points become 14400 by 7200. penScale is left
    // as it is.
    if (largest > kLargestPagePoints) {
        const double shrink = kLargestPagePoints / largest;
        page.xScale *= shrink;
        page.yScale *= shrink;
    }
    page.size = QSizeF(frame.area.width() * page.xScale, frame.area.height() * page.yScale);
    return page;
}

PngPage pngPage(const Frame& frame, const ExportOptions& options, double captionPoints) {
    PngPage png;
    const int width = std::max(1, frame.area.width());
    // A width in pixels takes precedence over a scale; with neither, the default scale stays.
    if (options.pngWidth > 0) {
        png.scale = static_cast<double>(options.pngWidth) / width;
    } else if (usable(options.pngScale)) {
        png.scale = options.pngScale;
    }
    png.scale = std::clamp(png.scale, 1.0 / 64.0, 64.0);
    const double pixels =
        static_cast<double>(width) * std::max(1, frame.area.height()) * png.scale * png.scale;
    if (pixels > kLargestPngPixels) {
        // The pixel count grows with the square of the scale, hence the root: 200 million pixels
        // need the scale times 0.707 to come down to 100 million.
        png.scale *= std::sqrt(kLargestPngPixels / pixels);
    }
    const double w = std::clamp(std::round(width * png.scale), 1.0, double{kLargestPngSide});
    const double h = std::clamp(std::round(std::max(1, frame.area.height()) * png.scale), 1.0,
                                double{kLargestPngSide});
    png.figure = QSize(static_cast<int>(w), static_cast<int>(h));
    // The pixel count follows the scale, the physical size the vectors' page.
    const VectorPage page = vectorPage(frame, options);
    // A degenerate page (no area, or a unit of no size) gives the screen's resolution rather than
    // a NaN that would reach the image's size.
    const auto pixelsPer = [](double across, double points) {
        const double value = across / points;
        return usable(value) ? value : 1.0 / kPointsPerPixel;
    };
    // Taken from the rounded sides, so the resolution fits the image as written: 1600 pixels over
    // 600 points are 2.667 a point, or 7559 dots a metre.
    png.pixelsPerPoint = QSizeF(pixelsPer(w, page.size.width()), pixelsPer(h, page.size.height()));
    // The caption is measured in points, so it becomes pixels at the resolution down the page: 26
    // points at 2.667 add 69 pixels.
    const double below = std::max(0.0, captionPoints) * png.pixelsPerPoint.height();
    const double whole = std::clamp(h + std::round(below), 1.0, double{kLargestPngSide});
    png.size = QSize(png.figure.width(), static_cast<int>(whole));
    const auto perMetre = [](double perPoint) {
        // Points to inches to metres; the clamp comes before the rounding so that the result fits
        // an int.
        return static_cast<int>(
            std::lround(std::clamp(perPoint * 72.0 / 0.0254, 1.0, double{INT_MAX})));
    };
    png.dotsPerMetreX = perMetre(png.pixelsPerPoint.width());
    png.dotsPerMetreY = perMetre(png.pixelsPerPoint.height());
    return png;
}

double captionHeight(std::size_t lines) {
    // The gap counts only when there is a caption: three lines take 36 points, none take 0.
    return lines == 0 ? 0.0 : kCaptionGap + static_cast<double>(lines) * kCaptionLeading;
}

QString sizeProblem(const Frame& frame, const ExportOptions& options, bool png) {
    // Zero passes, because the sizing functions take it as a value that was not given.
    const auto bad = [](double v) { return !std::isfinite(v) || v < 0.0; };
    if (bad(options.cmPerUnit) || bad(options.widthCm) || bad(options.pngScale) ||
        options.pngWidth < 0) {
        return QStringLiteral("La dimensione deve essere un numero positivo.");
    }
    if (!png) {
        const VectorPage page = vectorPage(frame, options);
        if (page.size.width() > kLargestPagePoints || page.size.height() > kLargestPagePoints) {
            return QStringLiteral(
                       "La figura sarebbe larga %1 cm e alta %2 cm: il massimo è 508 cm.")
                .arg(page.size.width() * 2.54 / 72.0, 0, 'f', 0)
                .arg(page.size.height() * 2.54 / 72.0, 0, 'f', 0);
        }
        return {};
    }
    // The same precedence as in pngPage but without its clamps, so that the size asked for is
    // judged, not the reduced one.
    const double scale = options.pngWidth > 0
                             ? options.pngWidth / std::max(1.0, double(frame.area.width()))
                             : (options.pngScale > 0 ? options.pngScale : 1.0);
    const double w = frame.area.width() * scale;
    const double h = frame.area.height() * scale;
    // Both limits are needed: 12000 by 9000 keeps within the side but has 108 million pixels.
    if (w > kLargestPngSide || h > kLargestPngSide || w * h > kLargestPngPixels) {
        return QStringLiteral("L'immagine sarebbe di %1 × %2 pixel: troppo grande.")
            .arg(std::lround(w))
            .arg(std::lround(h));
    }
    return {};
}

} // namespace figure
