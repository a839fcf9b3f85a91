#include "document/canvas_cache.h"

#include "engine/grid.h"
#include "engine/palette.h"

#include <algorithm>
#include <optional>

namespace document {

void CanvasCache::keep(const Key& key) {
    for (const Image& image : images_) {
        if (image.key.position == key.position) {
            return;
        }
    }
    images_.push_back(snapshot(key));
    added_ = true;
}

void CanvasCache::prune(const std::function<bool(const Key&)>& valid,
                        const std::function<std::uint64_t()>& preferredNow) {
    const std::size_t dropped =
        std::erase_if(images_, [&valid](const Image& image) { return !valid(image.key); });
    if (dropped == 0 && !added_) {
        return;
    }
    const std::uint64_t preferred = preferredNow();
    std::sort(images_.begin(), images_.end(),
              [](const Image& a, const Image& b) { return a.key.position > b.key.position; });
    // In the order they are worth keeping: the newest few, whatever their place, serve the next
    // undos without drawing; the two newest on the spacing the undos after those, the one before
    // the last clearing its undo, one every 64 and one every 512 steps a long run of undos (new
    // ones are made on the way down).
    std::vector<bool> kept(images_.size(), false);
    std::vector<Image> chosen;
    int spaced = 0;
    const auto take = [&](const auto& wanted) {
        for (std::size_t i = 0; i < images_.size(); ++i) {
            if (spaced < kImages && !kept[i] && wanted(images_[i].key.position)) {
                kept[i] = true;
                chosen.push_back(std::move(images_[i]));
                ++spaced;
                return;
            }
        }
    };
    for (std::size_t i = 0; i < images_.size() && i < static_cast<std::size_t>(kRecent); ++i) {
        kept[i] = true;
        chosen.push_back(std::move(images_[i]));
    }
    const auto every = [](std::uint64_t steps) {
        return [steps](std::uint64_t position) { return position % steps == 0; };
    };
    take(every(kEvery));
    take([preferred](std::uint64_t position) { return position == preferred; });
    take(every(kEvery));
    take(every(kEvery * 8));
    take(every(kEvery * 64));
    while (spaced < kImages && chosen.size() < images_.size()) {
        take([](std::uint64_t) { return true; });
    }
    images_ = std::move(chosen);
    if (added_) {
        capBytes();
        added_ = false;
    }
    std::sort(images_.begin(), images_.end(),
              [](const Image& a, const Image& b) { return a.key.position > b.key.position; });
}

qsizetype CanvasCache::bytesBeyond(const Image& image, const std::vector<Image>& held) {
    // A square is shared only at its own place on the grid.
    qsizetype more = 0;
    for (std::size_t i = 0; i < image.shares.size(); ++i) {
        const bool shared = std::any_of(held.begin(), held.end(), [&](const Image& other) {
            return i < other.shares.size() && other.shares[i] == image.shares[i];
        });
        if (!shared) {
            more += image.pieces[i].image.sizeInBytes();
        }
    }
    return more;
}

void CanvasCache::capBytes() {
    // In the order of worth; a later one goes when the squares it adds pass the bound.
    qsizetype bytes = 0;
    std::vector<Image> chosen;
    for (Image& image : images_) {
        const qsizetype more = bytesBeyond(image, chosen);
        if (bytes + more <= kBytes) {
            bytes += more;
            chosen.push_back(std::move(image));
        }
    }
    images_ = std::move(chosen);
}

const CanvasCache::Image* CanvasCache::nearest(std::uint64_t after, std::uint64_t upTo) const {
    const Image* best = nullptr;
    for (const Image& image : images_) {
        if (image.key.position > after && image.key.position <= upTo &&
            (best == nullptr || image.key.position > best->key.position)) {
            best = &image;
        }
    }
    return best;
}

std::vector<std::uint64_t> CanvasCache::positions() const {
    std::vector<std::uint64_t> positions;
    for (const Image& image : images_) {
        positions.push_back(image.key.position);
    }
    return positions;
}

qsizetype CanvasCache::bytes() const {
    qsizetype bytes = 0;
    std::vector<Image> held;
    for (const Image& image : images_) {
        bytes += bytesBeyond(image, held);
        held.push_back(Image{image.key, {}, image.shares, image.size});
    }
    return bytes;
}

void CanvasCache::shows(const Image& image) {
    if (mirrorSize_ != canvas_.image().size() || image.size != mirrorSize_) {
        // Taken at another size: the next image is copied whole.
        return;
    }
    canvas_.takeChangedSquares();
    // Mostly the same squares: only those of the steps between differ.
    for (std::size_t i = 0; i < mirror_.size(); ++i) {
        if (mirrorShares_[i] != image.shares[i]) {
            mirror_[i] = image.pieces[i];
            mirrorShares_[i] = image.shares[i];
        }
    }
}

namespace {

// Whether every pixel of the square is the window colour, as a cleared canvas holds it.
bool blankSquare(const QImage& image, const QRect& square, quint32 blank) {
    for (int y = square.top(); y <= square.bottom(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y)) + square.left();
        if (!std::all_of(row, row + square.width(),
                         [blank](quint32 pixel) { return pixel == blank; })) {
            return false;
        }
    }
    return true;
}

} // namespace

CanvasCache::Image CanvasCache::snapshot(const Key& key) {
    std::vector<unsigned char> changed = canvas_.takeChangedSquares();
    const QImage& image = canvas_.image();
    const int side = engine::CanvasWidget::kChangeSquare;
    const engine::Grid squares = engine::Grid::covering(image.width(), image.height(), side);
    if (mirrorSize_ != image.size() || mirror_.size() != squares.cells()) {
        mirror_.assign(squares.cells(), engine::CanvasWidget::Piece{});
        mirrorShares_.assign(squares.cells(), kNotTaken);
        mirrorSize_ = image.size();
    }
    // Most of a plot is the window colour, which the canvas puts back where a piece holds no
    // image: such a square is kept as none, not copied.
    std::optional<quint32> blank;
    if (image.depth() == 32) {
        QImage one(1, 1, image.format());
        one.fill(engine::windowColour());
        blank = *reinterpret_cast<const quint32*>(one.constScanLine(0));
    }
    for (std::size_t i = 0; i < mirror_.size(); ++i) {
        if ((i < changed.size() && changed[i] != 0) || mirrorShares_[i] == kNotTaken) {
            const auto row = static_cast<int>(i / static_cast<std::size_t>(squares.columns));
            const auto column = static_cast<int>(i % static_cast<std::size_t>(squares.columns));
            const QRect square = QRect(column * side, row * side, side, side) & image.rect();
            if (blank && blankSquare(image, square, *blank)) {
                mirror_[i] = {square.topLeft(), QImage()};
                mirrorShares_[i] = kBlank;
            } else {
                mirror_[i] = {square.topLeft(), image.copy(square)};
                mirrorShares_[i] = mirror_[i].image.cacheKey();
            }
        }
    }
    return Image{key, mirror_, mirrorShares_, mirrorSize_};
}

} // namespace document
