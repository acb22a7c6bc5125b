/*
 * Turns a vertical drag into a request to change the height of the page at one place. press()
 * fixes the start, move() follows the pen, and release() passes the signed distance to the host;
 * until then only a tinted band shows.
 */
#include "platform/ink/SpaceTool.hpp"

#include <QPainter>
#include <cmath>

namespace pf::ink {
namespace {
// Wider than any page: the band spans the whole width, whatever it is.
constexpr qreal Span = 1e6;
} // namespace

QRectF SpaceTool::band() const {
    // Ordering the two heights keeps the rectangle valid when the drag goes up. The 2 extra units
    // cover the dashed line, so a repaint leaves no trace of it.
    return QRectF(QPointF(-Span, std::min(start_, current_)),
                  QPointF(Span, std::max(start_, current_)))
        .adjusted(0, -2, 0, 2);
}

void SpaceTool::press(QPointF point, qreal) {
    active_ = true;
    start_ = current_ = point.y();
    host_.updatePage(band());
}

void SpaceTool::move(QPointF point, qreal) {
    if (!active_)
        return;
    const QRectF before = band();
    current_ = point.y();
    host_.updatePage(before | band());
}

void SpaceTool::release() {
    if (!active_)
        return;
    // This ends the gesture but keeps start_ and current_, which are still read below: a drag from
    // 300 to 250 asks for -50 at 300.
    cancel();
    if (std::abs(current_ - start_) >= 1)
        host_.changeSpace(start_, current_ - start_);
}

void SpaceTool::cancel() {
    if (!active_)
        return;
    active_ = false;
    host_.updatePage(band());
}

void SpaceTool::paint(QPainter& painter, const QRectF& clip) const {
    if (!active_)
        return;
    const QRectF area = band().intersected(clip);
    const bool opening = current_ >= start_;
    painter.fillRect(area, opening ? QColor(90, 160, 255, 60) : QColor(255, 120, 90, 60));
    painter.setPen(QPen(QColor(40, 110, 220), 0, Qt::DashLine));
    painter.drawLine(QPointF(clip.left(), start_), QPointF(clip.right(), start_));
}

} // namespace pf::ink
