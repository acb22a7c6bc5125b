/*
 * A press inside the frame of the current selection starts a drag; a press elsewhere clears the
 * selection and starts a lasso. While dragging, only an offset changes, which paint() applies to
 * the strokes and their frame; the strokes move once, when release() hands the offset to the host.
 * A finished lasso becomes the new selection. Each step asks the host to repaint just the area it
 * changed.
 */
#include "platform/ink/SelectTool.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <QPainter>

namespace pf::ink {
namespace {
constexpr qreal FrameMargin = 4;
}

QRectF SelectTool::selectionBounds() const {
    QRectF box;
    for (StrokeId id : host_.inkSelection())
        box |= host_.strokes().bounds(id);
    // Without a selection the box stays null. Widened, it would become an 8 by 8 frame around the
    // page origin that a press could hit.
    return box.isNull() ? box : box.adjusted(-FrameMargin, -FrameMargin, FrameMargin, FrameMargin);
}

void SelectTool::press(QPointF point, qreal) {
    if (selectionBounds().contains(point)) {
        dragging_ = true;
        origin_ = point;
        offset_ = {};
        host_.setSelectionFloating(true);
        return;
    }
    host_.selectInk({});
    lasso_ = QPolygonF{point};
}

void SelectTool::move(QPointF point, qreal) {
    if (dragging_) {
        const QRectF before = selectionBounds().translated(offset_);
        offset_ = point - origin_;
        host_.updatePage(before | selectionBounds().translated(offset_));
    } else if (!lasso_.isEmpty()) {
        const QPointF last = lasso_.back();
        lasso_ << point;
        host_.updatePage(QRectF(last, point).normalized().adjusted(-2, -2, 2, 2));
    }
}

void SelectTool::release() {
    if (dragging_) {
        dragging_ = false;
        // The offset is copied and cleared before the call, so a frame painted after the strokes
        // have moved is not shifted a second time.
        const QPointF offset = offset_;
        offset_ = {};
        host_.moveInkSelection(offset);
    } else if (!lasso_.isEmpty()) {
        const QRectF area = lasso_.boundingRect().adjusted(-2, -2, 2, 2);
        // One or two points enclose no area, so a plain click just leaves the selection empty.
        if (lasso_.size() > 2)
            host_.selectInk(host_.strokes().enclosedBy(lasso_));
        lasso_.clear();
        host_.updatePage(area);
    }
}

void SelectTool::cancel() {
    if (dragging_) {
        const QRectF area = selectionBounds().translated(offset_);
        dragging_ = false;
        offset_ = {};
        host_.setSelectionFloating(false);
        host_.updatePage(area);
    }
    if (!lasso_.isEmpty()) {
        host_.updatePage(lasso_.boundingRect().adjusted(-2, -2, 2, 2));
        lasso_.clear();
    }
}

void SelectTool::paint(QPainter& painter, const QRectF& clip) const {
    const QPen frame(QColor(40, 110, 220), 0, Qt::DashLine);
    if (dragging_) {
        painter.save();
        painter.translate(offset_);
        // An id without a stroke has null bounds, which intersect nothing, so find() is
        // dereferenced only for strokes that exist.
        for (StrokeId id : host_.inkSelection())
            if (host_.strokes().bounds(id).translated(offset_).intersects(clip))
                StrokePainter::draw(painter, *host_.strokes().find(id));
        painter.restore();
    }
    const QRectF box = selectionBounds();
    if (!box.isNull()) {
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.translated(offset_));
    }
    if (lasso_.size() > 1) {
        painter.setPen(frame);
        painter.drawPolyline(lasso_);
    }
}

} // namespace pf::ink
