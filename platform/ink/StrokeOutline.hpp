#pragma once

#include "platform/format/NoteContent.hpp"

#include <QPointF>
#include <QRectF>
#include <span>
#include <vector>

namespace pf::ink {

/// The area a stroke's line covers, as polygons to fill with the winding rule: the line's two
/// edges offset from its flattened curve by half the width at each point, with round joins,
/// caps and width changes, so one fill without a pen paints what a round pen along the
/// curve would. Every part of the outline winds the same way, so where parts overlap (folds
/// on the inner side of tight turns, a line crossing itself) their windings add up and fill.
class StrokeOutline {
public:
    /// Builds the outline of the pieces of `stroke` that meet `clip` (page units), flattened
    /// finely enough for `deviceScale` device pixels per page unit. A run of pieces that the
    /// clip cuts gives one polygon; the polygons are refilled (their storage kept for reuse).
    void build(const Stroke& stroke, qreal deviceScale, const QRectF& clip);
    /// How many polygons the last build gave.
    std::size_t count() const { return ends_.size(); }
    /// Polygon `i` (closed: its last point joins its first), in page units.
    std::span<const QPointF> polygon(std::size_t i) const;

private:
    /// A point of the flattened curve and the half width of the segment that ends there
    /// (the first point: of the segment that starts there).
    struct Vertex {
        QPointF at;
        qreal radius;
    };
    /// The segment from one vertex of the run to the next.
    struct Segment {
        QPointF direction; ///< of unit length
        qreal length;
    };
    void addPiece(const QPointF& start, const QPointF& control, const QPointF& end, qreal radius);
    void addVertex(const QPointF& at, qreal radius);
    void finishRun();
    /// The join at vertex `i` of the run, between the segments before and after it.
    void join(std::size_t i);
    /// The join at `at` of two segments of half width `radius`, with normals `na` and `nb`,
    /// the cosine and sine of the turn between them and their lengths.
    void evenJoin(const QPointF& at, const QPointF& na, const QPointF& nb, qreal radius, qreal sine,
                  qreal cosine, qreal lengthA, qreal lengthB);
    /// The square of the least cosine of half the turn at a corner of a polygon round a circle
    /// of `radius` that keeps within the tolerance.
    qreal leastCosine2(qreal radius);
    /// Adds the outer side of a round join of `radius` about `at`, from the unit vector `from`
    /// to `to` (the turn's sine and cosine given) in two or more points; returns how far before
    /// the next segment's start its last point lies.
    qreal roundCorner(std::vector<QPointF>& out, const QPointF& at, const QPointF& from,
                      const QPointF& to, qreal radius, qreal sine, qreal cosine);
    void widthChange(const QPointF& at, const QPointF& direction, qreal from, qreal to, qreal side,
                     std::vector<QPointF>& out) const;
    /// Points of the arc about `centre` from the unit vector `from` turned by `angle`; the
    /// end points themselves only when `ends`.
    void sweep(std::vector<QPointF>& out, const QPointF& centre, qreal radius, const QPointF& from,
               qreal angle, bool ends) const;

    qreal deviceScale_ = 1;
    qreal minStep_ = 0;
    qreal leastCosineRadius_ = -1;
    qreal leastCosine2_ = 0;
    std::vector<Vertex> run_;
    std::vector<Segment> segments_;
    enum Side { Left, Right };
    /// The polygons one after another, the run's left edge growing at the end; `ends_` where
    /// each polygon ends.
    std::vector<QPointF> points_;
    std::vector<std::size_t> ends_;
    /// The run's right edge, added to the polygon backwards when the run ends.
    std::vector<QPointF> right_;
    /// How far along the segment the last join began each edge's line, on each side.
    qreal taken_[2] = {0, 0};
};

} // namespace pf::ink
