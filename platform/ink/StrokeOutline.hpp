#pragma once

#include "platform/format/NoteContent.hpp"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <span>
#include <vector>

namespace pf::ink {

/// The area a stroke's line covers, as polygons to fill with the winding rule: the line's two
/// edges offset from its flattened curve by half the width at each point, with round joins,
/// caps and width changes, so one fill without a pen paints what a round pen along the
/// curve would. Folds on the inner side of tight turns wind the same way as the rest and fill.
class StrokeOutline {
public:
    /// Builds the outline of the pieces of `stroke` that meet `clip` (page units), flattened
    /// finely enough for `deviceScale` device pixels per page unit. A run of pieces that the
    /// clip cuts gives one polygon; `polygons` is refilled (its storage kept for reuse).
    void build(const Stroke& stroke, qreal deviceScale, const QRectF& clip);
    std::span<const QPolygonF> polygons() const { return {polygons_.data(), used_}; }

private:
    /// A point of the flattened curve and the half width of the segment that ends there
    /// (the first point: of the segment that starts there).
    struct Vertex {
        QPointF at;
        qreal radius;
    };
    void addPiece(QPointF start, QPointF control, QPointF end, qreal radius);
    void addVertex(QPointF at, qreal radius);
    void finishRun();
    void join(std::size_t i, qreal& tightTurn);
    void widthChange(QPointF at, QPointF direction, qreal from, qreal to, qreal side,
                     std::vector<QPointF>& out) const;
    /// Points of the arc about `centre` from the unit vector `from` turned by `angle`; the
    /// end points themselves only when `ends`.
    void sweep(std::vector<QPointF>& out, QPointF centre, qreal radius, QPointF from, qreal angle,
               bool ends) const;

    qreal deviceScale_ = 1;
    qreal minStep_ = 0;
    std::vector<Vertex> run_;
    std::vector<QPointF> left_, right_;
    std::vector<QPolygonF> polygons_;
    std::size_t used_ = 0;
};

} // namespace pf::ink
