#include "platform/ink/InkCache.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <QPainter>
#include <cmath>

namespace pf::ink {

QTransform InkCache::pageToViewport() const {
    return QTransform::fromTranslate(-scrollX_, -scrollY_).scale(scale_, scale_);
}

void InkCache::setGeometry(QSize viewportSize, qreal devicePixelRatio, qreal scale,
                           QPointF scroll) {
    const qreal scrollY = scroll.y();
    if (viewportSize == size_ && devicePixelRatio == dpr_ && scale == scale_ &&
        scroll.x() == scrollX_ && scrollY == scrollY_)
        return;
    const qreal shift = (scrollY_ - scrollY) * dpr_;
    const bool scrolledOnly = !pixmap_.isNull() && viewportSize == size_ &&
                              devicePixelRatio == dpr_ && scale == scale_ &&
                              scroll.x() == scrollX_ && shift == std::round(shift) &&
                              std::abs(scrollY - scrollY_) < size_.height();
    scrollX_ = scroll.x();
    scrollY_ = scrollY;
    if (scrolledOnly) {
        // Keep what is still in view and draw only the strip that scrolled in.
        pixmap_.scroll(0, int(shift), pixmap_.rect());
        dirty_.translate(0, int(shift / dpr_));
        const qreal strip = std::abs(shift / dpr_);
        dirty_ |= shift < 0
                      ? QRect(0, int(size_.height() - strip) - 1, size_.width(), int(strip) + 1)
                      : QRect(0, 0, size_.width(), int(strip) + 1);
        return;
    }
    size_ = viewportSize;
    dpr_ = devicePixelRatio;
    scale_ = scale;
    pixmap_ = QPixmap();
    invalidateAll();
}

void InkCache::invalidate(const QRectF& pageRect) {
    if (pageRect.isEmpty())
        return;
    dirty_ |=
        pageToViewport().mapRect(pageRect).toAlignedRect().intersected(QRect(QPoint(0, 0), size_));
}

void InkCache::addOnTop(const Stroke& stroke) {
    if (pixmap_.isNull())
        return;
    QPainter p(&pixmap_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(pageToViewport());
    StrokePainter::draw(p, stroke);
}

void InkCache::paint(QPainter& painter, const QRect& exposed, const StrokeLayer& layer,
                     const std::set<StrokeId>& hidden) {
    if (size_.isEmpty())
        return;
    if (pixmap_.isNull()) {
        pixmap_ = QPixmap(size_ * dpr_);
        pixmap_.setDevicePixelRatio(dpr_);
        pixmap_.fill(Qt::transparent); // gives the pixmap its alpha channel
        invalidateAll();
    }
    if (!dirty_.isEmpty()) {
        QPainter p(&pixmap_);
        const QTransform toPage = pageToViewport().inverted();
        for (const QRect& r : dirty_) {
            p.resetTransform();
            p.setClipRect(r);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(r, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(pageToViewport());
            for (StrokeId id : layer.near(toPage.mapRect(QRectF(r))))
                if (!hidden.count(id))
                    StrokePainter::draw(p, *layer.find(id));
        }
        dirty_ = QRegion();
    }
    painter.drawPixmap(exposed, pixmap_,
                       QRectF(exposed.topLeft() * dpr_, exposed.size() * dpr_).toRect());
}

} // namespace pf::ink
