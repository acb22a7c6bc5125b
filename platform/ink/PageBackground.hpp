#pragma once

#include <QPalette>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace pf::ink {

/// Draws the paper of a page style: margins, ruled, grid and dotted lines, plain or yellow.
/// Everything is in page units, so it scales with the zoom like the text and the ink.
/// The page keeps its own colours whatever the desktop's theme, so text and ink stay
/// readable on the paper.
class PageBackground {
public:
    static constexpr qreal LeftMargin = 44;
    static constexpr qreal TopMargin = 48;

    /// Where the text's layout starts on the page for `style`: right of a left margin,
    /// below a top margin.
    static QPointF textOrigin(int style);
    /// Paints `style` over `area` (page units). Rules are `lineSpacing` apart, the first
    /// one under the first line of text, which starts at `firstLineTop`.
    static void paint(QPainter& painter, int style, const QRectF& area, qreal lineSpacing,
                      qreal firstLineTop);
    /// The paper's colour for `style`.
    static QColor paper(int style);
    /// `desktop` with the text, caret and selection colours of the page in place of the
    /// theme's: dark text on the light paper in a dark theme too.
    static QPalette textColours(QPalette desktop);
};

} // namespace pf::ink
