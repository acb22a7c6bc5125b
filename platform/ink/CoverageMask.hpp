#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <span>
#include <vector>

namespace pf::ink {

/// Antialiased filling of polygons by the non-zero winding rule into an image of one tile:
/// each edge adds the area it covers, signed by its direction, to the pixels of its rows, and
/// a sweep along each row sums them into the coverage of every pixel. Exact for straight
/// edges, and far cheaper per small polygon than a general painter.
class CoverageMask {
public:
    explicit CoverageMask(QSize size);

    /// Adds `polygon` (closed), mapped by x * scale + offset.x(), y * scale + offset.y().
    void add(std::span<const QPointF> polygon, qreal scale, QPointF offset);
    /// Blends `premultiplied` (an ARGB colour) over `image` by the coverage of what was
    /// added, within `clip`, and empties the mask for the next fill.
    void fillInto(QImage& image, QRgb premultiplied, const QRect& clip);

private:
    void edge(float x0, float y0, float x1, float y1);
    void line(float x0, float y0, float x1, float y1);

    int width_;
    int height_;
    std::vector<float> area_;         ///< a row of width_ + 2 per pixel row
    int top_, bottom_, left_, right_; ///< what the added edges touched
};

} // namespace pf::ink
