/*
 * Maps the square cells of the page to the strokes whose bounds cover them. A stroke is listed in
 * each cell it covers, or once in a side list if it covers too many, so remove() needs the same
 * bounds as insert() to find the same lists. Queries match by cell, not by exact bounds, so a
 * result may lie slightly outside the rectangle.
 */
#include "platform/ink/StrokeGrid.hpp"

#include <algorithm>
#include <cmath>

namespace pf::ink {

// Rounding down rather than towards zero keeps cells equal in size across the origin: -10 falls in
// cell -1, 10 in cell 0 and 300 in cell 2.
StrokeGrid::CellRange StrokeGrid::cellsOf(const QRectF& rect) {
    // Coordinates are held within +-1e6 page units by the stroke layer, so these fit an int.
    auto cell = [](qreal v) { return int(std::floor(std::clamp(v, -1e7, 1e7) / CellSize)); };
    return {cell(rect.left()), cell(rect.top()), cell(rect.right()), cell(rect.bottom())};
}

void StrokeGrid::insert(StrokeId id, const QRectF& bounds) {
    const CellRange r = cellsOf(bounds);
    if (area(r) > MaxCells) {
        oversized_.push_back(id);
        return;
    }
    for (int cy = r.top; cy <= r.bottom; ++cy)
        for (int cx = r.left; cx <= r.right; ++cx)
            cells_[key(cx, cy)].push_back(id);
}

void StrokeGrid::remove(StrokeId id, const QRectF& bounds) {
    const CellRange r = cellsOf(bounds);
    if (area(r) > MaxCells) {
        std::erase(oversized_, id);
        return;
    }
    for (int cy = r.top; cy <= r.bottom; ++cy) {
        for (int cx = r.left; cx <= r.right; ++cx) {
            auto it = cells_.find(key(cx, cy));
            if (it == cells_.end())
                continue;
            std::erase(it->second, id);
            // Dropping empty cells keeps the map's size equal to the number of occupied cells,
            // which query() uses to choose its cheaper walk.
            if (it->second.empty())
                cells_.erase(it);
        }
    }
}

std::vector<StrokeId> StrokeGrid::query(const QRectF& rect) const {
    std::vector<StrokeId> ids = oversized_;
    const CellRange r = cellsOf(rect);
    if (area(r) > qint64(cells_.size())) {
        // A rectangle larger than the occupied part of the page: walk the occupied cells.
        for (const auto& [k, list] : cells_) {
            const int cx = int(k >> 32);
            // The low half holds the bits of cy, and the signed cast restores its sign: -1 is
            // stored as 4294967295 and read back as -1.
            const int cy = int(qint32(quint32(k)));
            if (cx >= r.left && cx <= r.right && cy >= r.top && cy <= r.bottom)
                ids.insert(ids.end(), list.begin(), list.end());
        }
    } else {
        for (int cy = r.top; cy <= r.bottom; ++cy) {
            for (int cx = r.left; cx <= r.right; ++cx) {
                auto it = cells_.find(key(cx, cy));
                if (it != cells_.end())
                    ids.insert(ids.end(), it->second.begin(), it->second.end());
            }
        }
    }
    // A stroke over several cells was collected once per cell; sorting brings the repeats together
    // for unique().
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace pf::ink
