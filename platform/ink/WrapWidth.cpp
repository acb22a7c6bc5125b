#include "platform/ink/WrapWidth.hpp"

#include "platform/ink/TextPieces.hpp"

#include <cmath>
#include <vector>

namespace pf::ink {
namespace {

// The lines `blocks` (their lengths in characters) take at most when wrapped at `width`.
qreal linesAt(const std::vector<qsizetype>& blocks, qreal width, qreal charWidth) {
    qreal lines = 0;
    for (qsizetype chars : blocks)
        lines += std::max<qreal>(1, std::ceil(qreal(chars) * charWidth / width));
    return lines;
}

} // namespace

qreal WrapWidth::of(QStringView text, qreal pageWidth, Font font, qreal height) {
    const qreal maxLines = height / font.lineHeight;
    // Most notes are far from the bound: one line a character is still within it.
    if (qreal(text.size()) <= maxLines)
        return pageWidth;
    std::vector<qsizetype> blocks;
    for (QStringView paragraph : text.split(u'\n')) {
        qsizetype from = 0;
        for (qsizetype cut : TextPieces::cuts(paragraph)) {
            blocks.push_back(cut - from);
            from = cut;
        }
        blocks.push_back(paragraph.size() - from);
    }
    if (linesAt(blocks, pageWidth, font.charWidth) <= maxLines)
        return pageWidth;
    // The least width (to within a pixel) at which the lines fit; when even one line a block
    // is too tall, the widest a line may be, which is as close as the layout can come.
    qreal low = pageWidth;
    qreal high = MaxWidth;
    while (high - low > 1) {
        const qreal mid = (low + high) / 2;
        (linesAt(blocks, mid, font.charWidth) <= maxLines ? high : low) = mid;
    }
    return high;
}

} // namespace pf::ink
