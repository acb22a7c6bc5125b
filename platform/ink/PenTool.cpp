/*
 * Turns one pointer drag into either a new stroke or a run of erasing. A press starts it, moves
 * extend it and a release hands the result to the host; moves and releases without a press are
 * ignored. Until the release the stroke lives only here, so the tool paints it itself.
 */
#include "platform/ink/PenTool.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <QLineF>

namespace pf::ink {
namespace {
// Points closer than this to the previous one add nothing visible but cost memory.
constexpr qreal MinStep = 0.5;
} // namespace

void PenTool::press(QPointF point, qreal pressure) {
    active_ = true;
    if (erasing_) {
        eraseAt(point);
        return;
    }
    // View and width are fixed at the press and hold for the whole stroke.
    const int view = host_.currentView();
    live_ = Stroke{};
    live_.view = view;
    live_.width = float(view == ViewDrawing ? DrawingWidth : WritingWidth);
    live_.points.push_back({float(point.x()), float(point.y()), float(pressure)});
    host_.updatePage(StrokePainter::bounds(live_));
}

void PenTool::move(QPointF point, qreal pressure) {
    if (!active_)
        return;
    if (erasing_) {
        eraseAt(point);
        return;
    }
    const InkPoint& last = live_.points.back();
    // Distance counts from the last kept point, so slow movement still adds up: two steps of 0.3
    // in one direction reach 0.6 and are kept.
    if (QLineF(QPointF(last.x, last.y), point).length() < MinStep)
        return;
    // The press left one point, so there are now at least two and `size() - 2` below cannot wrap.
    live_.points.push_back({float(point.x()), float(point.y()), float(pressure)});
    // The new point reshapes the previous piece and adds its own.
    host_.updatePage(StrokePainter::piecesBounds(live_, live_.points.size() - 2));
}

void PenTool::release() {
    if (!active_)
        return;
    active_ = false;
    if (erasing_) {
        host_.endErase();
        return;
    }
    // The bounds must be taken before the move empties the stroke.
    host_.updatePage(StrokePainter::bounds(live_));
    host_.addStroke(std::move(live_));
    live_ = Stroke{};
}

void PenTool::cancel() {
    if (!active_)
        return;
    release();
}

void PenTool::eraseAt(QPointF point) {
    const auto hit = host_.strokes().touching(point, EraserRadius);
    if (!hit.empty())
        host_.eraseStrokes(hit);
}

void PenTool::paint(QPainter& painter, const QRectF& clip) const {
    if (active_ && !erasing_)
        StrokePainter::drawClipped(painter, live_, clip);
}

} // namespace pf::ink
