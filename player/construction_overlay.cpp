#include "player/construction_overlay.h"

#include "engine/grid.h"
#include "engine/palette.h"
#include "player/contrast.h"

#include "curves/labels.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace player {

namespace {

// The repaint of a frame is gathered on squares of this side, in logical pixels: a slanted segment
// marks the squares it crosses rather than its bounding box.
constexpr int kTile = 32;
// Room around a line for its pen and the rounding of its ends, and around a point.
constexpr double kLineMargin = ConstructionOverlay::kSegmentPen / 2.0 + 2.0;
// With a diameter of 9 this is 6.5, enough for the radius of 4.5 and the half of the outline that
// paintEvent() strokes outside the circle.
constexpr double kPointMargin = ConstructionOverlay::kPointDiameter / 2.0 + 2.0;

const std::array<QString, ConstructionOverlay::kLetters> kLetterTexts = {
    QStringLiteral("O"),       QStringLiteral("A"),       QStringLiteral("B"), QStringLiteral("S"),
    QStringLiteral("P\u2081"), QStringLiteral("P\u2082"), QStringLiteral("P")};
static_assert(ConstructionOverlay::kLetters == curves::kConstructionLetters);
static_assert(ConstructionOverlay::LetterS == static_cast<int>(curves::ConstructionLetter::S));
static_assert(ConstructionOverlay::LetterP1 == static_cast<int>(curves::ConstructionLetter::P1));

// Rounds outwards, so a partly covered logical pixel still gets repainted. QRect's right() and
// bottom() are inclusive, hence the + 1: at a ratio of 1.5, device columns 10 to 19 give
// floor(6.67) = 6 and ceil(13.33) = 14, a width of 8. An empty intersection stays empty.
QRect logicalOf(const QRect& device, double dpr) {
    const int left = static_cast<int>(std::floor(device.left() / dpr));
    const int top = static_cast<int>(std::floor(device.top() / dpr));
    const int right = static_cast<int>(std::ceil((device.right() + 1) / dpr));
    const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / dpr));
    return {left, top, right - left, bottom - top};
}

// A line as the squares along it.
void lineBounds(QPointF a, QPointF b, double margin, std::vector<QRect>& into) {
    engine::forEachPiece(a.x(), a.y(), b.x(), b.y(), kTile, margin,
                         [&into](const QRect& piece) { into.push_back(piece); });
}

} // namespace

ConstructionOverlay::ConstructionOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every pixel is painted (the veiled copy or the window colour), so Qt need not paint the
    // canvas under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Costruzione della curva"));
    hide();
}

void ConstructionOverlay::begin(const QImage& finished, std::vector<StepTrail> trails,
                                std::array<QRgb, 3> colours) {
    // The veil: every colour of the figure lightened only as far as it still reads, so that no
    // finished set vanishes on a projector. The figure holds few colours: each is worked out once.
    veiled_ = finished.convertToFormat(QImage::Format_RGB32);
    const QRgb window = engine::windowColour().rgb();
    std::unordered_map<QRgb, QRgb> known;
    for (int y = 0; y < veiled_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(veiled_.scanLine(y));
        QRgb last = window;
        QRgb lastVeiled = veiledColour(window, window);
        for (int x = 0; x < veiled_.width(); ++x) {
            const QRgb pixel = line[x] | 0xFF000000u;
            if (pixel != last) {
                const auto found = known.find(pixel);
                last = pixel;
                lastVeiled = found != known.end()
                                 ? found->second
                                 : known.emplace(pixel, veiledColour(pixel, window)).first->second;
            }
            line[x] = lastVeiled;
        }
    }
    trails_ = std::move(trails);
    colours_ = colours;
    const double dpr = devicePixelRatioF();
    layer_ = QImage(QSize(static_cast<int>(std::ceil(width() * dpr)),
                          static_cast<int>(std::ceil(height() * dpr))),
                    QImage::Format_ARGB32_Premultiplied);
    clearLayer();
    step_ = -1;
    parts_.reset();
    placed_ = {};
    lastDamage_ = QRegion(rect());
    // Where the layer can hold anything: a repaint of the whole window blends only that.
    std::vector<QRect> drawn;
    for (int k = 0; k < static_cast<int>(trails_.size()); ++k) {
        trailBounds(k, drawn);
    }
    trailArea_ = QRect();
    for (const QRect& r : drawn) {
        trailArea_ |= r;
    }
    makeLabels();
    update();
}

void ConstructionOverlay::end() {
    trails_.clear();
    trails_.shrink_to_fit();
    layer_ = QImage();
    veiled_ = QImage();
    layerSquares_.clear();
    layerSquares_.shrink_to_fit();
    layerStep_ = -1;
    step_ = -1;
    parts_.reset();
    placed_ = {};
    lastDamage_ = QRegion();
}

void ConstructionOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!layer_.isNull()) {
        // The player closes on a resize of the window; the layer is still never of the wrong size.
        const double dpr = devicePixelRatioF();
        layer_ = QImage(QSize(static_cast<int>(std::ceil(width() * dpr)),
                              static_cast<int>(std::ceil(height() * dpr))),
                        QImage::Format_ARGB32_Premultiplied);
        const int shown = layerStep_;
        clearLayer();
        drawTrail(shown);
        update();
    }
}

void ConstructionOverlay::makeLabels() {
    const double dpr = devicePixelRatioF();
    QFont font = this->font();
    font.setBold(true);
    // Large enough to read from the back of a room.
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const QColor halo = engine::windowColour();
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const QString& letter = kLetterTexts[i];
        // O, A, B, S and the points on the segments in the segments' colour, P in its own.
        const QColor colour(i == LetterP ? colours_[2] : colours_[0]);
        const QSize size(metrics.horizontalAdvance(letter) + 4, metrics.height() + 2);
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        const QPointF base(2.0, 1.0 + metrics.ascent());
        // A halo of the window colour keeps the letter readable over lines and dots.
        painter.setPen(halo);
        for (const QPointF offset :
             {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(-1, -1),
              QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1)}) {
            painter.drawText(base + offset, letter);
        }
        painter.setPen(colour);
        painter.drawText(base, letter);
        labels_[i] = std::move(image);
    }
}

std::optional<QRect> ConstructionOverlay::labelRect(Letter letter) const {
    return placed_[letter];
}

std::array<std::optional<QRect>, ConstructionOverlay::kLetters>
ConstructionOverlay::placeLabels(const MovingParts& parts) const {
    const auto plane = [](QPointF p) { return curves::PlanePoint{p.x(), p.y()}; };
    const QRectF field(rect());
    curves::ConstructionFigure figure;
    const auto put = [&](Letter letter, const std::optional<QPointF>& at) {
        // A letter whose point is off the overlay has nowhere to stand.
        if (at && field.contains(*at)) {
            figure.at[letter] = plane(*at);
        }
        // A pixel more each way: the letter's whole-pixel place lies within the box placed.
        const QSizeF size = labels_[letter].deviceIndependentSize();
        figure.widths[letter] = size.width() + 1.0;
        figure.heights[letter] = size.height() + 1.0;
    };
    for (std::size_t i = 0; i < parts.ends.size(); ++i) {
        put(static_cast<Letter>(LetterO + i), parts.ends[i]);
    }
    for (std::size_t i = 0; i < parts.points.size(); ++i) {
        put(static_cast<Letter>(LetterP1 + i), parts.points[i]);
    }
    for (const std::optional<QLineF>& line : parts.lines) {
        if (line) {
            figure.segments.push_back({plane(line->p1()), plane(line->p2())});
        }
    }
    // The disc and its rim; the letter a pixel beyond them.
    figure.pointRadius = kPointDiameter / 2.0 + 1.0;
    figure.gap = figure.pointRadius + 1.0;
    figure.segmentHalfWidth = kSegmentPen / 2.0;
    for (const QRect& area : keepClear_) {
        figure.obstacles.push_back({static_cast<double>(area.x()), static_cast<double>(area.y()),
                                    static_cast<double>(area.width()),
                                    static_cast<double>(area.height())});
    }
    figure.field = curves::PlaneBox{0.0, 0.0, field.width(), field.height()};
    const auto placed = curves::placeConstructionLabels(figure);
    std::array<std::optional<QRect>, kLetters> rects;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (const std::optional<curves::PlacedLabel>& label = placed[i]) {
            // Whole pixels, so that the letter's image is drawn unscaled.
            rects[i] = QRect(QPoint(static_cast<int>(std::ceil(label->box.left)),
                                    static_cast<int>(std::ceil(label->box.top))),
                             labels_[i].deviceIndependentSize().toSize());
        }
    }
    return rects;
}

void ConstructionOverlay::clearLayer() {
    layer_.fill(Qt::transparent);
    layerSquares_.assign(engine::Grid::covering(width(), height(), kTile).cells(), 0);
    layerStep_ = -1;
}

void ConstructionOverlay::drawTrail(int step) {
    if (step < layerStep_) {
        clearLayer();
    }
    const engine::Grid grid = engine::Grid::covering(width(), height(), kTile);
    std::vector<QRect> bounds;
    for (int k = layerStep_ + 1; k <= step && k < static_cast<int>(trails_.size()); ++k) {
        // What the step draws lies within the bounds its repaint is asked for.
        bounds.clear();
        trailBounds(k, bounds);
        for (const QRect& r : bounds) {
            grid.forEachCell(r, [this](std::size_t cell) { layerSquares_[cell] = 1; });
        }
        for (const TrailShape& shape : trails_[static_cast<std::size_t>(k)]) {
            if (shape.dot) {
                engine::rasterDot(layer_, *shape.dot, shape.client);
            } else if (shape.line) {
                engine::rasterLine(layer_, *shape.line, shape.client);
            }
        }
    }
    layerStep_ = step;
}

void ConstructionOverlay::trailBounds(int step, std::vector<QRect>& into) const {
    if (step < 0 || step >= static_cast<int>(trails_.size())) {
        return;
    }
    const double dpr = devicePixelRatioF();
    for (const TrailShape& shape : trails_[static_cast<std::size_t>(step)]) {
        if (shape.dot) {
            into.push_back(logicalOf(shape.dot->box & shape.client, dpr));
        } else if (shape.line) {
            // The pen is in device pixels and is scaled down with the ends; the whole pen width is
            // allowed on either side, plus one pixel for rounding.
            const double margin = shape.line->pen / dpr + 1.0;
            lineBounds(QPointF(shape.line->ax, shape.line->ay) / dpr,
                       QPointF(shape.line->bx, shape.line->by) / dpr, margin, into);
        }
    }
}

void ConstructionOverlay::partBounds(const MovingParts& parts, std::vector<QRect>& into) const {
    for (const std::optional<QLineF>& line : parts.lines) {
        if (line) {
            lineBounds(line->p1(), line->p2(), kLineMargin, into);
        }
    }
    for (std::size_t i = 0; i < parts.points.size(); ++i) {
        if (const std::optional<QPointF>& point = parts.points[i]) {
            into.push_back(QRectF(*point - QPointF(kPointMargin, kPointMargin),
                                  QSizeF(2 * kPointMargin, 2 * kPointMargin))
                               .toAlignedRect());
        }
    }
}

QRegion ConstructionOverlay::tiles(const std::vector<QRect>& rects) const {
    const engine::Grid grid = engine::Grid::covering(width(), height(), kTile);
    std::vector<unsigned char> dirty(grid.cells(), 0);
    // Only the rows the rectangles reach are looked through.
    int firstRow = grid.rows;
    int lastRow = -1;
    const auto columns = static_cast<std::size_t>(std::max(grid.columns, 1));
    for (const QRect& r : rects) {
        if (r.intersects(rect())) {
            grid.forEachCell(r, [&](std::size_t cell) {
                dirty[cell] = 1;
                const int row = static_cast<int>(cell / columns);
                firstRow = std::min(firstRow, row);
                lastRow = std::max(lastRow, row);
            });
        }
    }
    // Row by row and left to right, each clipped to the overlay: already the bands a region is
    // made of, handed over whole rather than merged in one by one.
    std::vector<QRect> runs;
    for (int row = firstRow; row <= lastRow; ++row) {
        int column = 0;
        const auto at = [&](int c) {
            return dirty[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                         static_cast<std::size_t>(c)];
        };
        while (column < grid.columns) {
            if (at(column) == 0) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < grid.columns && at(column) != 0) {
                ++column;
            }
            runs.push_back(QRect(first * kTile, row * kTile, (column - first) * kTile, kTile) &
                           rect());
        }
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

void ConstructionOverlay::showStep(int step, const MovingParts& parts) {
    std::vector<QRect> changed;
    // The steps between the one in the layer and this one appear or go.
    const int low = std::min(step, layerStep_);
    const int high = std::max(step, layerStep_);
    for (int k = low + 1; k <= high; ++k) {
        trailBounds(k, changed);
    }
    drawTrail(step);
    const std::array<std::optional<QRect>, kLetters> placed = placeLabels(parts);
    if (!parts_ || !(*parts_ == parts) || placed != placed_) {
        if (parts_) {
            partBounds(*parts_, changed);
        }
        partBounds(parts, changed);
        for (const auto& letters : {placed_, placed}) {
            for (const std::optional<QRect>& r : letters) {
                if (r) {
                    changed.push_back(*r);
                }
            }
        }
    }
    step_ = step;
    parts_ = parts;
    placed_ = placed;
    lastDamage_ = tiles(changed);
    update(lastDamage_);
}

void ConstructionOverlay::blendLayer(QPainter& painter, const QRect& area) const {
    const engine::Grid grid = engine::Grid::covering(width(), height(), kTile);
    if (layer_.isNull() || area.isEmpty() || layerSquares_.size() != grid.cells()) {
        return;
    }
    const double dpr = devicePixelRatioF();
    const auto blend = [&](const QRect& piece) {
        if (!piece.isEmpty()) {
            painter.drawImage(QRectF(piece), layer_,
                              QRectF(piece.x() * dpr, piece.y() * dpr, piece.width() * dpr,
                                     piece.height() * dpr));
        }
    };
    const int left = std::clamp(area.left() / kTile, 0, grid.columns - 1);
    const int right = std::clamp(area.right() / kTile, 0, grid.columns - 1);
    const int top = std::clamp(area.top() / kTile, 0, grid.rows - 1);
    const int bottom = std::clamp(area.bottom() / kTile, 0, grid.rows - 1);
    for (int row = top; row <= bottom; ++row) {
        const auto held = [&](int column) {
            return layerSquares_[static_cast<std::size_t>(row) *
                                     static_cast<std::size_t>(grid.columns) +
                                 static_cast<std::size_t>(column)] != 0;
        };
        int column = left;
        while (column <= right) {
            if (!held(column)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= right && held(column)) {
                ++column;
            }
            blend(area & QRect(first * kTile, row * kTile, (column - first) * kTile, kTile));
        }
    }
}

void ConstructionOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const double dpr = devicePixelRatioF();
    // Each rectangle of the region clipped to itself: the raster engine then copies and blends the
    // images row by row (no span clipping against the region, no hand-over of a large blend to its
    // thread pool), and nothing is drawn outside the rectangle either way.
    for (const QRect& r : event->region()) {
        painter.setClipRect(r);
        const QRectF device(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        if (veiled_.rect().contains(device.toAlignedRect())) {
            painter.drawImage(QRectF(r), veiled_, device);
        } else {
            painter.fillRect(r, engine::windowColour());
        }
        blendLayer(painter, r & trailArea_);
    }
    painter.setClipping(false);
    if (!parts_) {
        return;
    }
    // The points and the letters are drawn clipped to their own boxes, where the region holds
    // them: the raster engine clips a small shape to one rectangle far faster than to the region's
    // squares, and the box holds every pixel the shape touches (the smoothed rim included), so the
    // pixels are the same. A long line's box would cost more to clip to than it saves.
    const QRegion& region = event->region();
    const auto within = [&painter, &region](const QRect& box) {
        if (!region.intersects(box)) {
            return false;
        }
        painter.setClipRect(box);
        return true;
    };
    // Lines unsmoothed, like the canvas's own: crisp at these widths and cheaper.
    const std::array<QPen, 3> pens = {
        QPen(QColor(colours_[0]), kSegmentPen, Qt::SolidLine, Qt::RoundCap),
        QPen(QColor(colours_[0]), kSegmentPen, Qt::SolidLine, Qt::RoundCap),
        QPen(QColor(colours_[1]), kChordPen, Qt::SolidLine, Qt::RoundCap)};
    for (std::size_t i = 0; i < parts_->lines.size(); ++i) {
        if (const std::optional<QLineF>& line = parts_->lines[i]) {
            painter.setPen(pens[i]);
            painter.drawLine(*line);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(engine::windowColour(), 1.0));
    for (std::size_t i = 0; i < parts_->points.size(); ++i) {
        if (const std::optional<QPointF>& point = parts_->points[i];
            point && within(QRectF(*point - QPointF(kPointMargin, kPointMargin),
                                   QSizeF(2 * kPointMargin, 2 * kPointMargin))
                                .toAlignedRect())) {
            painter.setBrush(QColor(i == MovingParts::P ? colours_[2] : colours_[0]));
            painter.drawEllipse(*point, kPointDiameter / 2.0, kPointDiameter / 2.0);
        }
    }
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        if (placed_[i] && within(*placed_[i])) {
            painter.drawImage(placed_[i]->topLeft(), labels_[i]);
        }
    }
}

} // namespace player
