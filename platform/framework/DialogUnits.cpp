#include "platform/framework/DialogUnits.hpp"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace pf {
namespace {

// `value` units of `base` / `parts` pixels each, grown by `scale`, rounded half away from zero
// as the units are mapped on the handheld.
int scaledPixels(int value, int base, int parts, double scale) {
    return static_cast<int>(std::lround(static_cast<double>(value) * base * scale / parts));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the 52 letters, rounded.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = qMax(1, (letters / 26 + 1) / 2);
    baseHeight_ = qMax(1, metrics.height());
}

DialogUnits DialogUnits::grown(double x, double y) const {
    DialogUnits result = *this;
    result.widthScale_ = widthScale_ * std::max(1.0, x);
    result.heightScale_ = heightScale_ * std::max(1.0, y);
    return result;
}

DialogUnits DialogUnits::grownToHold(const QSize& units, const QSize& pixels) const {
    const double width = units.width() * baseWidth_ * widthScale_ / 4;
    const double height = units.height() * baseHeight_ * heightScale_ / 8;
    return grown(width > 0 ? pixels.width() / width : 1, height > 0 ? pixels.height() / height : 1);
}

QRect DialogUnits::toPixels(const QRect& units) const {
    return QRect(QPoint(scaledPixels(units.x(), baseWidth_, 4, widthScale_),
                        scaledPixels(units.y(), baseHeight_, 8, heightScale_)),
                 toPixels(units.size()));
}

QSize DialogUnits::toPixels(const QSize& units) const {
    return QSize(scaledPixels(units.width(), baseWidth_, 4, widthScale_),
                 scaledPixels(units.height(), baseHeight_, 8, heightScale_));
}

} // namespace pf
