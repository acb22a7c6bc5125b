/*
 * Paints the paper behind a note and supplies the colours and text offset that go with it.
 * Painting fills the area, draws the pattern of the style, then the margin lines, so these lie on
 * top. Line positions are counted from fixed places on the page, not from the area being painted,
 * so a partial repaint meets the lines already there. The colours are constants, independent of
 * the desktop palette.
 */
#include "platform/ink/PageBackground.hpp"

#include "platform/format/NoteContent.hpp"

#include <QPainter>
#include <cmath>

namespace pf::ink {
namespace {

const QColor Paper(255, 255, 255);
const QColor YellowPaper(255, 247, 153);
const QColor Rule(150, 185, 230);
const QColor GridRule(195, 212, 236);
const QColor MarginRule(226, 110, 110);
// Typed text in the colour of the pen's ink, and a selection as a light theme shows it.
const QColor TextInk(20, 20, 20);
const QColor SelectionBackground(48, 112, 208);
const QColor SelectionText(255, 255, 255);
const QColor Placeholder(110, 110, 110);

bool hasLeftMargin(int style) {
    return style == PageLeftMargin || style == PageTopLeftMargin;
}
bool hasTopMargin(int style) {
    return style == PageTopMargin || style == PageTopLeftMargin;
}
// Margin styles count as ruled, so they get horizontal rules as well as their margin line.
bool isRuled(int style) {
    return style == PageRuledLines || hasLeftMargin(style) || hasTopMargin(style);
}

// The first multiple of `step` past `origin` at or above `from`.
qreal firstAt(qreal from, qreal origin, qreal step) {
    // With origin 30, step 20 and from 75, 45 / 20 rounds up to 3 steps, giving 90. `step` must
    // not be zero.
    return origin + std::ceil((from - origin) / step) * step;
}

void horizontalRules(QPainter& p, const QRectF& area, qreal top, qreal step, const QColor& c) {
    // Width 0 makes a cosmetic pen: the line stays one device pixel wide at any zoom.
    p.setPen(QPen(c, 0));
    // Taking the larger of the two tops keeps rules from appearing above the first one when the
    // area starts higher.
    for (qreal y = firstAt(std::max(area.top(), top), top, step); y <= area.bottom(); y += step)
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
}

} // namespace

QPointF PageBackground::textOrigin(int style) {
    return {hasLeftMargin(style) ? LeftMargin : 0, hasTopMargin(style) ? TopMargin : 0};
}

QColor PageBackground::paper(int style) {
    return style == PageYellowBackground ? YellowPaper : Paper;
}

QPalette PageBackground::textColours(QPalette desktop) {
    // Qt picks the group by window activity and enabled state, so a group left out would bring the
    // theme's colours back in that state.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        desktop.setColor(group, QPalette::Text, TextInk);
        desktop.setColor(group, QPalette::Base, Paper);
        desktop.setColor(group, QPalette::Highlight, SelectionBackground);
        desktop.setColor(group, QPalette::HighlightedText, SelectionText);
        desktop.setColor(group, QPalette::PlaceholderText, Placeholder);
    }
    return desktop;
}

void PageBackground::paint(QPainter& p, int style, const QRectF& area, qreal lineSpacing,
                           qreal firstLineTop) {
    p.fillRect(area, paper(style));
    // The lower limit keeps the loops below moving forward; a spacing of 0 would never reach the
    // end of the area.
    const qreal step = std::max<qreal>(lineSpacing, 4);
    const qreal firstRule = firstLineTop + step;
    p.save();
    if (isRuled(style)) {
        horizontalRules(p, area, firstRule, step, Rule);
    } else if (style == PageGridLines) {
        // Moves the first rule up by whole steps to the top of the page: 68 with step 20 becomes
        // 8. The grid then also fills the space above the text and still runs under each line.
        horizontalRules(p, area, firstRule - step * std::floor(firstRule / step), step, GridRule);
        for (qreal x = firstAt(area.left(), 0, step); x <= area.right(); x += step)
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    } else if (style == PageDottedLines) {
        // Six dots to a line spacing, but at least 2 units apart: step 24 gives 4, step 6 gives 2
        // instead of 1.
        const qreal dot = std::max<qreal>(step / 6, 2);
        p.setPen(QPen(Rule, 1.5, Qt::SolidLine, Qt::RoundCap));
        for (qreal y = firstAt(std::max(area.top(), firstRule), firstRule, step);
             y <= area.bottom(); y += step)
            for (qreal x = firstAt(area.left(), 0, dot); x <= area.right(); x += dot)
                p.drawPoint(QPointF(x, y));
    }
    p.setPen(QPen(MarginRule, 0));
    // The line stands 4 units before the text, at 40 for a margin of 44, and is skipped when the
    // area starts to the right of it.
    if (hasLeftMargin(style) && area.left() <= LeftMargin - 4)
        p.drawLine(QPointF(LeftMargin - 4, area.top()), QPointF(LeftMargin - 4, area.bottom()));
    if (hasTopMargin(style) && area.top() <= TopMargin - 4)
        p.drawLine(QPointF(area.left(), TopMargin - 4), QPointF(area.right(), TopMargin - 4));
    p.restore();
}

} // namespace pf::ink
