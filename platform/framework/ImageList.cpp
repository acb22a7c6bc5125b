/*
 * Cuts a vector strip into equal cells and renders one cell at a time. The constructor reads the
 * picture's size to derive the cell size and count; an unusable picture or width leaves the count
 * at 0, so pixmap() then answers null for any index. pixmap() parses the resource again at each
 * call, and icon() hands a copy of the list to an engine that calls pixmap() at the scale it
 * needs.
 */
#include "platform/framework/ImageList.hpp"

#include "platform/framework/ImageListIconEngine.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace pf {

ImageList::ImageList(const QString& resource, int cellWidth, QColor transparent)
    : resource_(resource), transparent_(transparent) {
    QSvgRenderer renderer(resource_);
    if (!renderer.isValid() || cellWidth <= 0)
        return;
    const QSize strip = renderer.defaultSize();
    cell_ = QSize(cellWidth, strip.height());
    // Whole cells only: a strip 100 wide with cells of 16 has 6, and the last 4 columns are
    // ignored.
    count_ = strip.width() / cellWidth;
}

QPixmap ImageList::pixmap(int index, qreal devicePixelRatio) const {
    if (index < 0 || index >= count_)
        return {};
    QSvgRenderer renderer(resource_);
    const QSize pixels = (QSizeF(cell_) * devicePixelRatio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSize strip = renderer.defaultSize();
        const qreal scale = devicePixelRatio;
        // The whole strip is drawn, shifted left so that the wanted cell starts at 0, and the
        // image's edges clip the rest. Cell 2 of width 16 at ratio 1.5 shifts it by 48 pixels.
        renderer.render(&painter, QRectF(-index * cell_.width() * scale, 0, strip.width() * scale,
                                         strip.height() * scale));
    }
    // The pictures keep the old convention of a colour that stands for "nothing here".
    if (transparent_.isValid()) {
        const QRgb key = transparent_.rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // At alpha 255 a premultiplied pixel equals its plain colour, so it can be compared
            // with the key directly. Partly transparent edge pixels are left alone.
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) == 255 && (line[x] | 0xff000000) == key)
                    line[x] = 0;
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon ImageList::icon(int index) const {
    return QIcon(new ImageListIconEngine(*this, index));
}

} // namespace pf
