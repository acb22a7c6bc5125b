#pragma once

#include "platform/format/NoteContent.hpp"
#include "platform/format/SealedStroke.hpp"
#include "platform/ink/StrokeGrid.hpp"

#include <QPolygonF>
#include <QRectF>
#include <memory>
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
/// puts back returns to its place. Strokes sit in a table indexed by id, and the highest id
/// and the lowest point are kept as strokes come and go, so no edit walks every stroke.
/// A stroke is never changed in place: painters on other threads may hold it (share()) while
/// the layer moves on. Each is sealed as it comes in, so writing the note does not check its
/// points again.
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
    /// The stroke under `id`, kept alive for as long as the caller holds it.
    std::shared_ptr<const Stroke> share(StrokeId id) const;
    /// The stroke under `id` with the format its points are written in.
    const SealedStroke* sealed(StrokeId id) const;
    QRectF bounds(StrokeId id) const;
    std::size_t count() const { return count_; }
    /// The last stroke in drawing order (0 without strokes).
    StrokeId topId() const { return top_; }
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
        std::shared_ptr<const SealedStroke> stroke;
        QRectF bounds;
    };
    void put(StrokeId id, Stroke stroke);
    void take(StrokeId id);
    const Entry* entry(StrokeId id) const;
    /// Sets the lowest point of the stroke in slot `slot` (-infinity: none) in bottoms_.
    void setBottom(std::size_t slot, float bottom);

    std::vector<Entry> slots_; ///< by id - 1; an empty entry where no stroke is
    std::size_t count_ = 0;
    StrokeId top_ = 0;
    /// A tree of maxima over the slots' lowest points: leaves from its middle on, each node
    /// the larger of its two children, so the lowest point of all is at index 1.
    std::vector<float> bottoms_;
    StrokeGrid grid_;
    StrokeId next_ = 1;
};

} // namespace pf::ink
