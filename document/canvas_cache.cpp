#include "document/canvas_cache.h"

#include "engine/grid.h"

#include <algorithm>
#include <unordered_set>

namespace document {

void CanvasCache::keep(const Key& key) {
    for (const Image& image : images_) {
        if (image.key.position == key.position) {
            return;
        }
    }
    images_.push_back(Image{key, snapshot()});
}

void CanvasCache::prune(const std::function<bool(const Key&)>& valid, std::uint64_t preferred) {
    std::erase_if(images_, [&valid](const Image& image) { return !valid(image.key); });
    std::sort(images_.begin(), images_.end(),
              [](const Image& a, const Image& b) { return a.key.position > b.key.position; });
    // In the order they are worth keeping: the two newest on the spacing serve the next undos,
    // the one before the last clearing serves its undo, one every 64 and one every 512 steps a
    // long run of undos (new ones are made on the way down).
    std::vector<bool> kept(images_.size(), false);
    std::vector<Image> chosen;
    const auto take = [&](const auto& wanted) {
        for (std::size_t i = 0; i < images_.size(); ++i) {
            if (static_cast<int>(chosen.size()) < kImages && !kept[i] &&
                wanted(images_[i].key.position)) {
                kept[i] = true;
                chosen.push_back(std::move(images_[i]));
                return;
            }
        }
    };
    const auto every = [](std::uint64_t steps) {
        return [steps](std::uint64_t position) { return position % steps == 0; };
    };
    take(every(kEvery));
    take([preferred](std::uint64_t position) { return position == preferred; });
    take(every(kEvery));
    take(every(kEvery * 8));
    take(every(kEvery * 64));
    while (static_cast<int>(chosen.size()) < kImages && chosen.size() < images_.size()) {
        take([](std::uint64_t) { return true; });
    }
    images_ = std::move(chosen);
    capBytes();
    std::sort(images_.begin(), images_.end(),
              [](const Image& a, const Image& b) { return a.key.position > b.key.position; });
}

void CanvasCache::capBytes() {
    // In the order of worth; a later one goes when the squares it adds pass the bound.
    std::unordered_set<qint64> held;
    qsizetype bytes = 0;
    std::vector<Image> chosen;
    for (Image& image : images_) {
        qsizetype more = 0;
        for (const engine::CanvasWidget::Piece& piece : image.pieces) {
            if (!held.contains(piece.image.cacheKey())) {
                more += piece.image.sizeInBytes();
            }
        }
        if (bytes + more <= kBytes) {
            bytes += more;
            for (const engine::CanvasWidget::Piece& piece : image.pieces) {
                held.insert(piece.image.cacheKey());
            }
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
    std::unordered_set<qint64> held;
    qsizetype bytes = 0;
    for (const Image& image : images_) {
        for (const engine::CanvasWidget::Piece& piece : image.pieces) {
            if (held.insert(piece.image.cacheKey()).second) {
                bytes += piece.image.sizeInBytes();
            }
        }
    }
    return bytes;
}

std::vector<engine::CanvasWidget::Piece> CanvasCache::snapshot() {
    std::vector<unsigned char> changed = canvas_.takeChangedSquares();
    const QImage& image = canvas_.image();
    const int side = engine::CanvasWidget::kChangeSquare;
    const engine::Grid squares = engine::Grid::covering(image.width(), image.height(), side);
    if (mirrorSize_ != image.size() || mirror_.size() != squares.cells()) {
        mirror_.assign(squares.cells(), engine::CanvasWidget::Piece{});
        mirrorSize_ = image.size();
    }
    for (std::size_t i = 0; i < mirror_.size(); ++i) {
        if ((i < changed.size() && changed[i] != 0) || mirror_[i].image.isNull()) {
            const auto row = static_cast<int>(i / static_cast<std::size_t>(squares.columns));
            const auto column = static_cast<int>(i % static_cast<std::size_t>(squares.columns));
            const QRect square = QRect(column * side, row * side, side, side) & image.rect();
            mirror_[i] = {square.topLeft(), image.copy(square)};
        }
    }
    return mirror_;
}

} // namespace document
