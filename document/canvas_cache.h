#pragma once

#include "engine/canvas_widget.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace document {

// Images of the plot canvas at a few places of the history, so that an undo redraws from the
// nearest one and not from the plot's last clearing. Only a cache: losing any image makes an undo
// slower, never different.
class CanvasCache {
public:
    // At most this many images on the spacing below, kRecent more of the newest positions, and
    // this many bytes (the squares they share counted once). The recent ones differ from each
    // other by the squares one step drew, so the undos of the last kRecent - 1 steps, one after
    // another, each put those back and draw nothing again.
    static constexpr int kImages = 4;
    static constexpr int kRecent = 5;
    static constexpr qsizetype kBytes = qsizetype{32} * 1024 * 1024;
    // Images are taken every this many steps, and before a clearing.
    static constexpr std::uint64_t kEvery = 8;

    // Which state of the plot an image shows: the steps done before it (forgotten ones counted),
    // the last of them, and how many records that step had drawn by then.
    struct Key {
        std::uint64_t position = 0;
        std::uint64_t stepId = 0;
        std::size_t records = 0;
    };

    struct Image {
        Key key;
        // In squares; a square unchanged since the image before is shared with it.
        std::vector<engine::CanvasWidget::Piece> pieces;
        // Each piece's QImage::cacheKey, equal where a square is shared (kBlank: no image).
        std::vector<qint64> shares;
        // The canvas image's size then.
        QSize size;
    };

    explicit CanvasCache(engine::CanvasWidget& canvas) : canvas_(canvas) {}

    // Takes the canvas as it is now, unless an image at that position is held.
    void keep(const Key& key);
    // Drops the images that no longer show a state of the plot and keeps the few that serve the
    // next undos best: the newest, the one `preferred` names (the plot before its last clearing,
    // whose undo would otherwise draw every set again) and a spread of older ones.
    // Asks for `preferred` only when there is a choice to make: when an image came or went.
    void prune(const std::function<bool(const Key&)>& valid,
               const std::function<std::uint64_t()>& preferred);
    void clear() { images_.clear(); }

    // The newest image at a position in (after, upTo]; null when none.
    const Image* nearest(std::uint64_t after, std::uint64_t upTo) const;
    // Puts the image's pixels back inside the area.
    void restore(const Image& image, const QRect& area) { canvas_.restoreArea(image.pieces, area); }
    // The canvas shows the image wholly again: the next image shares its squares.
    void shows(const Image& image);

    // The positions held, newest first.
    std::vector<std::uint64_t> positions() const;
    qsizetype bytes() const;

private:
    // The canvas image now, in squares, copying only those changed since the last time.
    Image snapshot(const Key& key);
    void capBytes();
    // The bytes of the image's squares that none of the images held shares.
    static qsizetype bytesBeyond(const Image& image, const std::vector<Image>& held);

    engine::CanvasWidget& canvas_;
    std::vector<Image> images_;
    // Whether an image came since the last pruning. Without one, and none dropped, the choice
    // stands: it only ever drops images, and the bounds held already.
    bool added_ = false;
    // The canvas image as the last snapshot took it.
    std::vector<engine::CanvasWidget::Piece> mirror_;
    // Each square's image key; kNotTaken for none yet, kBlank for one all of the window colour,
    // kept without an image. No image has either key.
    static constexpr qint64 kNotTaken = 0;
    static constexpr qint64 kBlank = -1;
    std::vector<qint64> mirrorShares_;
    QSize mirrorSize_;
};

} // namespace document
