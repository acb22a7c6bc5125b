#pragma once

#include <QRectF>
#include <QtGlobal>
#include <unordered_map>
#include <vector>

namespace pf::ink {

using StrokeId = quint64;

/// A uniform grid over the page that finds the strokes near a rectangle without looking
/// at the others, so hit tests cost the same on a short note and a long one.
class StrokeGrid {
public:
    static constexpr qreal CellSize = 128;
    /// A stroke spanning more cells than this is kept aside and offered to every query.
    static constexpr qint64 MaxCells = 4096;

    void insert(StrokeId id, const QRectF& bounds);
    void remove(StrokeId id, const QRectF& bounds);
    /// Ids whose cells meet `rect`, ascending and without repeats.
    std::vector<StrokeId> query(const QRectF& rect) const;
    void clear() {
        cells_.clear();
        oversized_.clear();
    }

private:
    struct CellRange {
        int left, top, right, bottom;
    };
    static CellRange cellsOf(const QRectF& rect);
    static qint64 key(int cx, int cy) { return (qint64(cx) << 32) | quint32(cy); }
    static qint64 area(const CellRange& r) {
        return qint64(r.right - r.left + 1) * qint64(r.bottom - r.top + 1);
    }

    std::unordered_map<qint64, std::vector<StrokeId>> cells_;
    std::vector<StrokeId> oversized_;
};

} // namespace pf::ink
