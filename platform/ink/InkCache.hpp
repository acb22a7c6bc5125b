#pragma once

#include "platform/ink/StrokeLayer.hpp"

#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <set>

class QPainter;

namespace pf::ink {

/// The finished ink of the visible part of the page, drawn once into a pixmap at the
/// screen's device pixel ratio and redrawn only where strokes changed.
class InkCache {
public:
    /// Places the cache over the viewport, scrolled by `scroll` (viewport pixels); a vertical
    /// scroll keeps what stays in view, anything else different from before drops it whole.
    void setGeometry(QSize viewportSize, qreal devicePixelRatio, qreal scale, QPointF scroll);
    void invalidate(const QRectF& pageRect);
    void invalidateAll() { dirty_ = QRect(QPoint(0, 0), size_); }
    /// Draws `stroke` on top of the cached ink: a stroke added above all others.
    void addOnTop(const Stroke& stroke);
    /// Paints the cached ink into `painter` (viewport coordinates) within `exposed`, first
    /// bringing the cache up to date from `layer`, without the strokes in `hidden`.
    void paint(QPainter& painter, const QRect& exposed, const StrokeLayer& layer,
               const std::set<StrokeId>& hidden);

private:
    QTransform pageToViewport() const;

    QPixmap pixmap_;
    QRegion dirty_;
    QSize size_;
    qreal dpr_ = 1;
    qreal scale_ = 1;
    qreal scrollX_ = 0;
    qreal scrollY_ = 0;
};

} // namespace pf::ink
