#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace pf {

/// A strip of equally wide pictures, drawn from a vector picture so that every cell is
/// crisp at any device pixel ratio.
class ImageList {
public:
    /// Loads the strip at `resource` (an SVG, e.g. ":/res/bitmap133.svg") cut into cells of
    /// `cellWidth` by the strip's height. `transparent` is the colour that shows nothing.
    ImageList(const QString& resource, int cellWidth, QColor transparent = Qt::white);

    bool isValid() const { return count_ > 0; }
    int count() const { return count_; }
    QSize cellSize() const { return cell_; }
    /// Cell `index` rendered for `devicePixelRatio`; a null pixmap outside the strip.
    QPixmap pixmap(int index, qreal devicePixelRatio = 1.0) const;
    /// Cell `index` as an icon drawn at whatever size and device pixel ratio it is shown.
    QIcon icon(int index) const;

private:
    QString resource_;
    QSize cell_;
    QColor transparent_;
    int count_ = 0;
};

} // namespace pf
