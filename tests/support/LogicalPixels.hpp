#pragma once

#include <QImage>
#include <QWidget>
#include <cmath>

namespace testing_support {

/// `image` with one pixel per logical pixel, so a test reads a grab in the widget's own
/// coordinates whatever the screen's device pixel ratio. Each is the darkest of the device
/// pixels it covers: a line one device pixel wide (a cosmetic pen's) still shows in its colour.
inline QImage inLogicalPixels(const QImage& image) {
    const qreal ratio = image.devicePixelRatio();
    if (ratio == 1.0)
        return image;
    const QSize size = image.deviceIndependentSize().toSize();
    QImage logical(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            QRgb darkest = qRgb(255, 255, 255);
            for (int dy = int(y * ratio); dy < std::min(image.height(), int((y + 1) * ratio)); ++dy)
                for (int dx = int(x * ratio); dx < std::min(image.width(), int((x + 1) * ratio));
                     ++dx)
                    if (const QRgb c = image.pixel(dx, dy); qGray(c) < qGray(darkest))
                        darkest = c;
            logical.setPixel(x, y, darkest);
        }
    return logical;
}

/// What `widget` shows, in its logical pixels.
inline QImage logicalGrab(QWidget* widget) {
    return inLogicalPixels(widget->grab().toImage());
}

} // namespace testing_support
