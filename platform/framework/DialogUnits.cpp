#include "platform/framework/DialogUnits.hpp"

#include <QFontMetrics>

namespace pf {
namespace {

// Rounded multiplication and division, as the units are mapped on the handheld.
int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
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

QRect DialogUnits::toPixels(const QRect& units) const {
    return QRect(QPoint(mulDiv(units.x(), baseWidth_, 4), mulDiv(units.y(), baseHeight_, 8)),
                 toPixels(units.size()));
}

QSize DialogUnits::toPixels(const QSize& units) const {
    return QSize(mulDiv(units.width(), baseWidth_, 4), mulDiv(units.height(), baseHeight_, 8));
}

} // namespace pf
