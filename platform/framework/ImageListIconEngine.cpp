/*
 * Draws one cell of an image list at the pixel size an icon is asked for. paint() and pixmap()
 * both go through scaledPixmap(), which fits the cell into the request with actualSize(), then
 * answers from drawn_ or renders through the list and stores the result. The icon state is passed
 * along but does not change the picture.
 */
#include "platform/framework/ImageListIconEngine.hpp"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace pf {

ImageListIconEngine::ImageListIconEngine(const ImageList& list, int index)
    : list_(list), index_(index) {}

void ImageListIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                QIcon::State state) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The logical rectangle becomes device pixels: 16x16 at ratio 1.5 asks for 24x24, and the
    // result, marked with 1.5, measures 16x16 again when it is centred below.
    const QPixmap drawn = scaledPixmap(rect.size() * ratio, mode, state, ratio);
    const QSizeF shown = drawn.deviceIndependentSize();
    painter->drawPixmap(QRectF(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                       rect.y() + (rect.height() - shown.height()) / 2),
                               shown),
                        drawn, QRectF(drawn.rect()));
}

QSize ImageListIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const QSize cell = list_.cellSize();
    if (cell.isEmpty())
        return {};
    // The largest size of the cell's shape that fits: a 16x15 cell asked for 32x32 gives 32x30.
    return cell.scaled(size, Qt::KeepAspectRatio);
}

QPixmap ImageListIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap ImageListIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                          qreal scale) {
    // `size` is in device pixels: the cell is drawn to fill it, its shape kept.
    const QSize pixels = actualSize(size, mode, state);
    if (pixels.isEmpty())
        return {};
    // The scale is not part of the key: it changes only the ratio marked on the pixmap, not its
    // pixels.
    const auto key = std::make_tuple(pixels.width(), pixels.height(), int(mode));
    if (const auto found = drawn_.find(key); found != drawn_.end()) {
        QPixmap copy = found->second;
        // Pixmaps share their data until written, so marking the copy leaves the stored one as it
        // was.
        copy.setDevicePixelRatio(scale);
        return copy;
    }
    // The list renders by ratio, so the pixel size is turned back into one: 32x30 from a 16x15
    // cell is 2. The empty check above also rules out a division by zero.
    const qreal cellScale = std::min(qreal(pixels.width()) / list_.cellSize().width(),
                                     qreal(pixels.height()) / list_.cellSize().height());
    QPixmap drawn = list_.pixmap(index_, cellScale);
    // A disabled or selected button shows the picture as the style turns it grey or lit.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        // Asking for the style needs a QApplication; without one the plain picture serves for
        // every mode.
        const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        if (!styled.isNull())
            drawn = styled;
    }
    drawn_.emplace(key, drawn);
    drawn.setDevicePixelRatio(scale);
    return drawn;
}

QList<QSize> ImageListIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    const QSize cell = list_.cellSize();
    return {cell, cell * 2, cell * 3};
}

QIconEngine* ImageListIconEngine::clone() const {
    // The copy starts with an empty cache and renders its sizes anew.
    return new ImageListIconEngine(list_, index_);
}

QString ImageListIconEngine::key() const {
    return QStringLiteral("ImageListIconEngine");
}

} // namespace pf
