#pragma once

#include <QFont>
#include <QRect>

namespace pf {

/// Converts dialog units to pixels for one font: a horizontal unit is a quarter of the font's
/// average character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }
    /// The pixel rectangle of a rectangle given in dialog units.
    QRect toPixels(const QRect& units) const;
    QSize toPixels(const QSize& units) const;

private:
    int baseWidth_ = 1;
    int baseHeight_ = 1;
};

} // namespace pf
