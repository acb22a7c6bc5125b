#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <vector>

class QTextBlock;
class QTextCursor;

namespace pf::ink {

/// Long runs of text without a break opportunity, laid out in bounded pieces. The text layout
/// takes time that grows with the square of such a run, so a paragraph is held as several
/// blocks of the document: every block after the first carries the continuation mark and is
/// joined to the one before it when the text is read back.
class TextPieces {
public:
    /// The longest run of characters without white space that one block holds.
    static constexpr qsizetype MaxRunChars = 256;

    /// The offsets in `paragraph` at which a new piece starts (none for most paragraphs);
    /// never inside a surrogate pair or before a combining mark.
    static std::vector<qsizetype> cuts(QStringView paragraph);
    /// True when `block` continues the paragraph of the block before it.
    static bool continues(const QTextBlock& block);
    /// `format` marked as continuing the paragraph before it.
    static QTextBlockFormat continuing(QTextBlockFormat format);
    /// `format` as the start of a paragraph of its own.
    static QTextBlockFormat starting(QTextBlockFormat format);
    /// Inserts `text` at `cursor`: a new paragraph at each '\n', long runs cut into pieces.
    static void insert(QTextCursor& cursor, QStringView text);
};

} // namespace pf::ink
