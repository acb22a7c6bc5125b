#pragma once

#include "platform/format/NoteContent.hpp"

#include <QPointF>
#include <QRectF>

class QPainter;

namespace pf::ink {

/// Draws strokes as smooth curves and answers geometric questions about them.
///
/// A stroke of n points is drawn as n pieces: piece i is a quadratic curve from the
/// midpoint before point i, bent by point i, to the midpoint after it (the first and last
/// pieces start and end on the stroke's ends), as wide as point i's pressure makes it, with
/// round ends. Appending a point changes only the last two pieces, which is what lets the
/// live stroke repaint a small region. The line is filled from its outline (StrokeOutline)
/// flattened for the painter's device scale; painters on different threads may draw at once.
class StrokePainter {
public:
    /// Width of the line at `pressure` (0..1) for a stroke of nominal `width`.
    static qreal widthAt(qreal width, qreal pressure);
    /// The area the whole stroke covers on the page, its width included.
    static QRectF bounds(const Stroke& stroke);
    /// The area covered by pieces `first` .. last of the stroke.
    static QRectF piecesBounds(const Stroke& stroke, std::size_t first);
    /// Draws the stroke; `painter` maps page units to the device.
    static void draw(QPainter& painter, const Stroke& stroke);
    /// Draws only the pieces that meet `clip` (page units): the live stroke's repaint.
    static void drawClipped(QPainter& painter, const Stroke& stroke, const QRectF& clip);
    /// True when the stroke's line passes within `radius` of `point`.
    static bool touches(const Stroke& stroke, QPointF point, qreal radius);
};

} // namespace pf::ink
