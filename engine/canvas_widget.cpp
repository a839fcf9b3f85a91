#include "engine/canvas_widget.h"

#include "engine/canvas_shapes.h"
#include "engine/grid.h"
#include "engine/palette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Side of the squares the damage is tracked in, in logical pixels. A figure spread over the
// window (a circle and its axes, a curve set) repaints the squares it touched rather than its
// bounding box; fewer, larger squares make cheaper bookkeeping and a coarser repaint.
constexpr int kDamageTile = 32;

// The place of a tile in the row-by-row flags, widened before multiplying.
std::size_t tileIndex(int row, int columns, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // Qt no longer erases the background, so paintEvent must fill every rectangle it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // On growth Qt asks only for the newly exposed parts; this holds because the drawing stays
    // anchored at the top left and is never rescaled.
    setAttribute(Qt::WA_StaticContents);
    setFocusPolicy(Qt::NoFocus);
}

// May allocate the image although const. The reference follows later drawing; a QImage copied from
// it keeps the pixels of that moment.
const QImage& CanvasWidget::image() const {
    ensureImage(devicePixelRatioF());
    return image_;
}

void CanvasWidget::setScaleWidth(float width) {
    scaleWidth_ = width;
    dropSurface();
}
void CanvasWidget::setScaleHeight(float height) {
    scaleHeight_ = height;
    dropSurface();
}

const CanvasWidget::Surface& CanvasWidget::surface() {
    if (surfaceHeld_ && surface_.width == width() && surface_.height == height()) {
        return surface_;
    }
    surface_.dpr = devicePixelRatioF();
    ensureImage(surface_.dpr);
    surface_.mapping = mapping(surface_.dpr);
    surface_.client = surface_.mapping.client();
    surface_.width = width();
    surface_.height = height();
    surfaceHeld_ = true;
    if (!surfaceTimer_) {
        surfaceTimer_ = true;
        QTimer::singleShot(0, this, [this] {
            surfaceTimer_ = false;
            dropSurface();
        });
    }
    return surface_;
}

bool CanvasWidget::event(QEvent* event) {
    dropSurface();
    return QWidget::event(event);
}

// While unset, the scale follows the widget's width, so one unit remains one logical pixel after a
// resize.
float CanvasWidget::scaleWidth() const {
    return scaleWidth_ != 0.0f ? scaleWidth_ : static_cast<float>(width());
}

float CanvasWidget::scaleHeight() const {
    return scaleHeight_ != 0.0f ? scaleHeight_ : static_cast<float>(height());
}

void CanvasWidget::setPenWidth(int pixels) {
    penWidth_ = clampPen(pixels);
}

PixelMapping CanvasWidget::mapping() const {
    return mapping(devicePixelRatioF());
}

PixelMapping CanvasWidget::mapping(double dpr) const {
    return {scaleWidth(), scaleHeight(), width(), height(), dpr};
}

// The device pixel ratio is read once per drawing call and passed down: reading it walks from
// the widget to its screen, which costs more than the drawing of a small dot.
QPoint CanvasWidget::devicePixel(float x, float y) const {
    const PixelMapping now = mapping();
    // Floor and not a plain cast, which would round -0.5 to pixel 0 instead of -1. The result may
    // lie outside the image.
    return {static_cast<int>(std::floor(now.deviceX(static_cast<double>(x)))),
            static_cast<int>(std::floor(now.deviceY(static_cast<double>(y))))};
}

void CanvasWidget::dot(float x, float y, curves::PaletteIndex colour) {
    const Surface& now = surface();
    if (const std::optional<DotShape> shape = dotShape(now.mapping, penWidth_, x, y, colour)) {
        drawDot(*shape, now.client, now.dpr);
    }
}

// For shapes built elsewhere: it prepares the image, which the overload taking the ratio expects
// to be ready.
void CanvasWidget::drawDot(const DotShape& dot, const QRect& client) {
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    drawDot(dot, client, dpr);
}

void CanvasWidget::drawDot(const DotShape& dot, const QRect& client, double dpr) {
    const QRect touched = rasterDot(image_, dot, client);
    if (!touched.isEmpty()) {
        addDamage(touched, dpr);
        emit drawn();
    }
}

void CanvasWidget::line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) {
    const Surface& now = surface();
    if (const std::optional<LineShape> shape =
            lineShape(now.mapping, penWidth_, x1, y1, x2, y2, colour)) {
        drawLine(*shape, now.client, now.dpr);
    }
}

void CanvasWidget::drawLine(const LineShape& line, const QRect& client) {
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    drawLine(line, client, dpr);
}

void CanvasWidget::drawLine(const LineShape& shape, const QRect& client, double dpr) {
    // The piece length is the tile side turned into device pixels, for example 48 at ratio 1.5.
    rasterLine(image_, shape, client);
    // Damaged piece by piece, each no longer than a damage square, so that a long axis or a
    // slanted chord marks the squares it crosses and not its whole bounding box.
    forEachPiece(shape.ax, shape.ay, shape.bx, shape.by, kDamageTile * dpr, shape.pen,
                 [&](const QRect& piece) {
                     // The line may run into the margin around the client, so its pieces are cut
                     // back to the pixels that could be drawn.
                     const QRect touched = piece & client;
                     if (!touched.isEmpty()) {
                         addDamage(touched, dpr);
                     }
                 });
    emit drawn();
}

void CanvasWidget::restoreArea(const QImage& earlier, const QRect& area) {
    restoreArea(std::vector<Piece>{{QPoint(0, 0), earlier}}, area);
}

void CanvasWidget::restoreArea(const std::vector<Piece>& earlier, const QRect& area) {
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    const QRect target = area & image_.rect();
    if (target.isEmpty()) {
        return;
    }
    {
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QRegion uncovered(target);
        for (const Piece& piece : earlier) {
            const QRect placed(piece.at, piece.image.size());
            if (placed.intersects(target)) {
                uncovered -= placed;
            }
        }
        for (const QRect& rect : uncovered) {
            painter.fillRect(rect, windowColour());
        }
        for (const Piece& piece : earlier) {
            const QRect kept = target & QRect(piece.at, piece.image.size());
            if (!kept.isEmpty()) {
                painter.drawImage(kept.topLeft(), piece.image, kept.translated(-piece.at));
            }
        }
    }
    addDamage(target, dpr);
    emit drawn();
}

// Reading resets the record, so it serves a single reader: a second one would see only the changes
// since the first one's call.
std::vector<unsigned char> CanvasWidget::takeChangedSquares() {
    ensureImage(devicePixelRatioF());
    const Grid squares = Grid::covering(image_.width(), image_.height(), kChangeSquare);
    // Begins with every square marked; the tracked flags replace this answer only when they fit
    // the image's present grid.
    std::vector<unsigned char> changed(squares.cells(), 1);
    if (!allChanged_ && changedSquares_.size() == squares.cells()) {
        changed.swap(changedSquares_);
    }
    allChanged_ = false;
    changedSquares_.assign(squares.cells(), 0);
    return changed;
}

// Scales and pen width survive a clearing, and the image keeps its size.
void CanvasWidget::clear() {
    ensureImage(devicePixelRatioF());
    image_.fill(windowColour());
    allChanged_ = true;
    // The full update below covers all pending damage, so it is dropped. A timer already started
    // still fires, and finds nothing unless new drawing has followed.
    damage_ = QRect();
    std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), 0);
    heldDamage_ = QRegion();
    update();
    emit cleared();
}

void CanvasWidget::packImage() {
    if (image_.isNull() || imagePacked()) {
        return;
    }
    // Level 1: the figures are runs of a few colours, which the fastest level already shrinks
    // a hundredfold, in tens of milliseconds at most.
    QByteArray packed = qCompress(image_.constBits(), image_.sizeInBytes(), 1);
    if (packed.isEmpty() || packed.size() >= image_.sizeInBytes()) {
        return;
    }
    packed_ = std::move(packed);
    packedSize_ = image_.size();
    image_ = QImage();
    dropSurface();
}

void CanvasWidget::unpackImage() const {
    const QByteArray bytes = qUncompress(packed_);
    QImage image(packedSize_, QImage::Format_RGB32);
    // Unpacked only into an image of the very size it was taken from; otherwise (no memory) the
    // packed bytes stay, and the next use tries again.
    if (image.isNull() || bytes.size() != image.sizeInBytes()) {
        return;
    }
    std::memcpy(image.bits(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    image_ = std::move(image);
    packed_ = QByteArray();
    packedSize_ = QSize();
}

void CanvasWidget::ensureImage(double dpr) const {
    if (imagePacked()) {
        unpackImage();
        if (imagePacked()) {
            return; // never a fresh image over the packed drawing
        }
    }
    const int needWidth = std::max(1, static_cast<int>(std::ceil(width() * dpr)));
    const int needHeight = std::max(1, static_cast<int>(std::ceil(height() * dpr)));
    if (!image_.isNull() && image_.width() >= needWidth && image_.height() >= needHeight) {
        return;
    }
    QImage grown(std::max(needWidth, image_.width()), std::max(needHeight, image_.height()),
                 QImage::Format_RGB32);
    grown.fill(windowColour());
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
    allChanged_ = true;
}

void CanvasWidget::addDamage(const QRect& deviceRect, double dpr) {
    // At a ratio of 1 the same rectangle as the general case, without its divisions.
    const QRect logical = dpr == 1.0
                              ? deviceRect.adjusted(0, 0, 1, 1)
                              : QRect(static_cast<int>(std::floor(deviceRect.left() / dpr)),
                                      static_cast<int>(std::floor(deviceRect.top() / dpr)),
                                      static_cast<int>(std::ceil(deviceRect.width() / dpr)) + 1,
                                      static_cast<int>(std::ceil(deviceRect.height() / dpr)) + 1);
    // One repaint request for a whole burst of drawing, covering just what it touched.
    if (damage_.isNull()) {
        QTimer::singleShot(0, this, &CanvasWidget::flushDamage);
        damage_ = logical;
    } else {
        // The union of two valid rectangles, as QRect's, without its call at every dot.
        damage_.setCoords(std::min(damage_.left(), logical.left()),
                          std::min(damage_.top(), logical.top()),
                          std::max(damage_.right(), logical.right()),
                          std::max(damage_.bottom(), logical.bottom()));
    }

    const Grid tiles = Grid::covering(width(), height(), kDamageTile);
    if (tiles.columns != tileColumns_ || tiles.rows != tileRows_) {
        // The client changed size: what was marked on the old grid is kept as it was.
        heldDamage_ += pendingDamageRegion();
        tileColumns_ = tiles.columns;
        tileRows_ = tiles.rows;
        dirtyTiles_.assign(tiles.cells(), 0);
    }
    tiles.forEachCell(logical, [this](std::size_t tile) { dirtyTiles_[tile] = 1; });
    if (!allChanged_) {
        const Grid squares = Grid::covering(image_.width(), image_.height(), kChangeSquare);
        if (changedSquares_.size() == squares.cells()) {
            squares.forEachCell(deviceRect & image_.rect(),
                                [this](std::size_t square) { changedSquares_[square] = 1; });
        } else {
            allChanged_ = true;
        }
    }
}

QRegion CanvasWidget::pendingDamageRegion() const {
    QRegion region = heldDamage_;
    const QRect client = rect();
    for (int row = 0; row < tileRows_; ++row) {
        int column = 0;
        while (column < tileColumns_) {
            if (dirtyTiles_[tileIndex(row, tileColumns_, column)] == 0) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < tileColumns_ &&
                   dirtyTiles_[tileIndex(row, tileColumns_, column)] != 0) {
                ++column;
            }
            // A run of marked tiles becomes one rectangle: tiles 2 to 4 of row 1 give x 64, y 32,
            // width 96, height 32. The client cuts off what edge tiles have beyond it.
            region += QRect(first * kDamageTile, row * kDamageTile, (column - first) * kDamageTile,
                            kDamageTile) &
                      client;
        }
    }
    // The bounding rectangle trims the tiles, so a lone small dot repaints little more than itself
    // and not a whole tile.
    return region & damage_;
}

void CanvasWidget::flushDamage() {
    if (!damage_.isNull()) {
        // The region is computed from the marks, so it must be taken before they are reset.
        update(pendingDamageRegion());
        damage_ = QRect();
        std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), 0);
        heldDamage_ = QRegion();
    }
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (image_.isNull() && !imagePacked()) {
        // Nothing drawn yet: the window colour that the image would be filled with.
        for (const QRect& rect : event->region()) {
            painter.fillRect(rect, windowColour());
        }
        return;
    }
    const double dpr = devicePixelRatioF();
    ensureImage(dpr);
    for (const QRect& rect : event->region()) {
        const QRectF source(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr,
                            rect.height() * dpr);
        painter.drawImage(QRectF(rect), image_, source);
    }
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    // Without an image there is nothing to enlarge; the first drawing or reading makes one of the
    // size then needed.
    if (!image_.isNull()) {
        ensureImage(devicePixelRatioF());
    }
    QWidget::resizeEvent(event);
}

} // namespace engine
