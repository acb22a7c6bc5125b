#pragma once

#include <QFont>
#include <QRect>

namespace pf {

/// Converts dialog units to pixels for one font: a horizontal unit is a quarter of the font's
/// average character width, a vertical unit an eighth of its height. Units may be widened and
/// heightened beyond that, for a dialog whose texts need more room than the font's units give.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    /// These units made `x` times wider and `y` times taller (neither below 1).
    DialogUnits grown(double x, double y) const;
    /// These units grown just enough that `units` map to at least `pixels` (never shrunk).
    DialogUnits grownToHold(const QSize& units, const QSize& pixels) const;
    double widthScale() const { return widthScale_; }
    double heightScale() const { return heightScale_; }

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }
    /// The pixel rectangle of a rectangle given in dialog units.
    QRect toPixels(const QRect& units) const;
    QSize toPixels(const QSize& units) const;

private:
    int baseWidth_ = 1;
    int baseHeight_ = 1;
    double widthScale_ = 1;
    double heightScale_ = 1;
};

} // namespace pf
