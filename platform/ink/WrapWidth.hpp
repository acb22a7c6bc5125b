#pragma once

#include <QStringView>

namespace pf::ink {

/// The width a note's text wraps at. The text layout holds positions as fixed-point numbers
/// that end near 2^25 pixels, and a layout taller than that never finishes; a note within the
/// format's limits can hold far more lines than that at the page's width (2^20 paragraphs of
/// 63 characters wrap into two lines each). Such a note wraps at a width wider than its page,
/// just wide enough for its lines to stay within the layout's height.
class WrapWidth {
public:
    /// The widest a line may be: beyond it the layout's positions would not hold either.
    static constexpr qreal MaxWidth = 1 << 24;

    struct Font {
        qreal charWidth;  ///< the most a character is taken to be wide
        qreal lineHeight; ///< the height of one line
    };

    /// The width to wrap `text` (paragraphs at '\n', long runs cut as TextPieces cuts them) at:
    /// `pageWidth` unless, at that width, its lines would be taller than `height`.
    static qreal of(QStringView text, qreal pageWidth, Font font, qreal height);
};

} // namespace pf::ink
