#pragma once

#include "platform/ink/InkTool.hpp"

#include <QPolygonF>

namespace pf::ink {

/// Selects strokes with a lasso and drags the selection to move it.
class SelectTool : public InkTool {
public:
    explicit SelectTool(InkHost& host) : host_(host) {}

    void press(QPointF point, qreal pressure) override;
    void move(QPointF point, qreal pressure) override;
    void release() override;
    void cancel() override;
    /// Paints the lasso, the selection's frame and the dragged strokes.
    void paint(QPainter& painter, const QRectF& clip) const override;

private:
    QRectF selectionBounds() const;

    InkHost& host_;
    QPolygonF lasso_;
    bool dragging_ = false;
    QPointF origin_;
    QPointF offset_;
};

} // namespace pf::ink
