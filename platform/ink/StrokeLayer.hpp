#pragma once

#include "platform/format/NoteContent.hpp"
#include "platform/ink/StrokeGrid.hpp"

#include <QPolygonF>
#include <QRectF>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pf::ink {

/// One undoable change of the ink: strokes taken away and strokes put in, by id.
/// A move takes a stroke and puts it back, moved, under the same id.
struct StrokeChange {
    std::vector<std::pair<StrokeId, Stroke>> removed;
    std::vector<std::pair<StrokeId, Stroke>> added;
    bool empty() const { return removed.empty() && added.empty(); }
};

/// The strokes of a note in drawing order, each under a stable id, with a spatial index.
///
/// Ids only grow, so the order of ids is the drawing order, and a stroke that an undo
/// puts back returns to its place.
class StrokeLayer {
public:
    /// Holds coordinates and widths in a range the painter and the index can handle.
    static Stroke sanitized(Stroke stroke);

    StrokeId add(Stroke stroke);
    /// A fresh id above every id handed out so far.
    StrokeId reserveId() { return next_++; }
    /// Applies `change` (or reverts it) and returns the page area it touched.
    QRectF apply(const StrokeChange& change, bool forward);
    void clear();

    const Stroke* find(StrokeId id) const;
    QRectF bounds(StrokeId id) const;
    std::size_t count() const { return entries_.size(); }
    /// Every id, in drawing order.
    std::vector<StrokeId> ids() const;
    /// Every stroke, in drawing order.
    std::vector<Stroke> strokes() const;
    /// Ids of the strokes whose bounds meet `rect`, in drawing order.
    std::vector<StrokeId> near(const QRectF& rect) const;
    /// Strokes whose line passes within `radius` of `point`.
    std::vector<StrokeId> touching(QPointF point, qreal radius) const;
    /// Strokes with at least half of their points inside `lasso`.
    std::vector<StrokeId> enclosedBy(const QPolygonF& lasso) const;
    /// Strokes whose top edge is at or below `y`.
    std::vector<StrokeId> startingBelow(qreal y) const;
    /// The lowest page coordinate any stroke reaches (0 without strokes).
    qreal bottom() const;

private:
    struct Entry {
        Stroke stroke;
        QRectF bounds;
    };
    void put(StrokeId id, Stroke stroke);
    void take(StrokeId id);

    std::map<StrokeId, Entry> entries_;
    StrokeGrid grid_;
    StrokeId next_ = 1;
    mutable qreal bottom_ = 0;
    mutable bool bottomKnown_ = true;
};

} // namespace pf::ink
