/*
 * Paints a search result over the background the style draws, and reports the height its three
 * lines need. The texts come from the item's roles in SearchResultsList, and drawMarked splits
 * each at the marks and switches fonts between the runs. paint and sizeHint both build on the
 * plain font's height and Padding, so a change to one needs the same change in the other.
 */
#include "find/SearchResultDelegate.hpp"

#include "find/SearchResultsList.hpp"
#include "search/SearchHit.hpp"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int Padding = 3;

// Draws `text` on one line from `rect`'s left, the marked runs in `marked`; what does not
// fit is cut with an ellipsis.
void drawMarked(QPainter& painter, const QRect& rect, const QString& text, const QFont& plain,
                const QFont& marked) {
    int x = rect.left();
    bool inMark = false;
    qsizetype start = 0;
    const auto drawRun = [&](qsizetype end) {
        // Skips empty runs, as between two adjacent marks, and whatever follows once a cut has
        // moved x to the right edge.
        if (end <= start || x >= rect.right())
            return;
        const QFont& font = inMark ? marked : plain;
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const QString run = text.mid(start, end - start);
        const QString shown = metrics.elidedText(run, Qt::ElideRight, rect.right() - x);
        painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        x += metrics.horizontalAdvance(shown);
        if (shown != run)
            x = rect.right(); // cut: nothing more fits
    };
    // With brackets standing for the marks, "a[b]c" draws "a" plain and "b" marked here, and "c"
    // plain in the call after the loop. The marks themselves are not drawn.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == SearchHit::MarkBegin || c == SearchHit::MarkEnd) {
            drawRun(i);
            inMark = c == SearchHit::MarkBegin;
            start = i + 1;
        }
    }
    drawRun(text.size());
}

} // namespace

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption filled in the item's text. Without clearing it, the style would draw the
    // name a second time beneath the lines below.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    // The view uses the same painter for its other items, so the pen and font set below must be
    // undone at the end.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole text = selected ? QPalette::HighlightedText : QPalette::Text;
    QFont plain = option.font;
    QFont bold = plain;
    bold.setBold(true);
    QFont small = plain;
    small.setPointSizeF(plain.pointSizeF() * 0.85);
    // The small middle line takes this height too, which keeps the rows in step with sizeHint.
    const int line = QFontMetrics(plain).height();
    QRect row = option.rect.adjusted(Padding, Padding, -Padding, 0);
    row.setHeight(line);

    painter->setPen(option.palette.color(text));
    // Bold is passed for both fonts, so the marks are dropped but matched words look like the rest
    // of the name.
    drawMarked(*painter, row, index.data(SearchResultsList::NameRole).toString(), bold, bold);
    row.translate(0, line);
    painter->setPen(
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    drawMarked(*painter, row, index.data(SearchResultsList::PlaceRole).toString(), small, small);
    row.translate(0, line);
    painter->setPen(option.palette.color(text));
    drawMarked(*painter, row, index.data(SearchResultsList::ContextRole).toString(), plain, bold);
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A font 16 pixels high gives 3 * 16 + 2 * 3 = 54: three lines with Padding above and below.
    return {option.rect.width(), 3 * QFontMetrics(option.font).height() + 2 * Padding};
}
