#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

// The pixels along a line, as boxes: the line cut into pieces no longer than side along either
// axis, each piece's bounding box grown by reach on every side and aligned outward to whole
// pixels. A long slanted line so covers the squares of a grid of that side it crosses, not its
// whole bounding box.
template <typename Visit>
void forEachPiece(double ax, double ay, double bx, double by, double side, double reach,
                  Visit visit) {
    // A line is clipped to about its window, so far fewer pieces than this.
    constexpr double kMostPieces = 4096.0;
    const double length = std::max(std::abs(bx - ax), std::abs(by - ay));
    const int pieces = static_cast<int>(std::clamp(std::ceil(length / side), 1.0, kMostPieces));
    for (int piece = 0; piece < pieces; ++piece) {
        const double t0 = static_cast<double>(piece) / pieces;
        const double t1 = static_cast<double>(piece + 1) / pieces;
        visit(QRectF(QPointF(ax + t0 * (bx - ax), ay + t0 * (by - ay)),
                     QPointF(ax + t1 * (bx - ax), ay + t1 * (by - ay)))
                  .normalized()
                  .adjusted(-reach, -reach, reach, reach)
                  .toAlignedRect());
    }
}

// A grid of columns x rows squares of one side over an area from (0, 0), held row by row.
struct Grid {
    int side = 1;
    int columns = 0;
    int rows = 0;

    // The grid of squares of that side that covers the size.
    static Grid covering(int width, int height, int side) {
        return {side, (std::max(width, 0) + side - 1) / side,
                (std::max(height, 0) + side - 1) / side};
    }
    std::size_t cells() const {
        return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    }

    // The index of every square the box touches, row by row; a box beyond the grid's edge
    // touches the squares at that edge.
    template <typename Visit> void forEachCell(const QRect& box, Visit visit) const {
        if (columns <= 0 || rows <= 0) {
            return;
        }
        const int left = std::clamp(box.left() / side, 0, columns - 1);
        const int right = std::clamp(box.right() / side, 0, columns - 1);
        const int top = std::clamp(box.top() / side, 0, rows - 1);
        const int bottom = std::clamp(box.bottom() / side, 0, rows - 1);
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                visit(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column));
            }
        }
    }
};

} // namespace engine
