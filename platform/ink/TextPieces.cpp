#include "platform/ink/TextPieces.hpp"

#include <QTextBlock>
#include <QTextCursor>

namespace pf::ink {
namespace {

constexpr int ContinuesProperty = QTextFormat::UserProperty + 1;

// A cut may fall before `c` without splitting a character or parting a mark from its base.
bool mayCutBefore(QChar c) {
    return !c.isLowSurrogate() && !c.isMark();
}

} // namespace

std::vector<qsizetype> TextPieces::cuts(QStringView paragraph) {
    std::vector<qsizetype> out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph[i];
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        if (run >= MaxRunChars && mayCutBefore(c)) {
            out.push_back(i);
            run = 0;
        }
        ++run;
    }
    return out;
}

bool TextPieces::continues(const QTextBlock& block) {
    return block.blockFormat().boolProperty(ContinuesProperty);
}

QTextBlockFormat TextPieces::continuing(QTextBlockFormat format) {
    format.setProperty(ContinuesProperty, true);
    return format;
}

QTextBlockFormat TextPieces::starting(QTextBlockFormat format) {
    format.clearProperty(ContinuesProperty);
    return format;
}

void TextPieces::insert(QTextCursor& cursor, QStringView text) {
    cursor.beginEditBlock();
    bool first = true;
    for (QStringView paragraph : text.split(u'\n')) {
        // A new block would take the mark of the block it is split from.
        if (!first)
            cursor.insertBlock(starting(cursor.blockFormat()));
        first = false;
        qsizetype from = 0;
        for (qsizetype cut : cuts(paragraph)) {
            cursor.insertText(paragraph.mid(from, cut - from).toString());
            // A piece starts on a plain format: the space before the paragraph stays before it.
            cursor.insertBlock(continuing(QTextBlockFormat()));
            from = cut;
        }
        cursor.insertText(paragraph.mid(from).toString());
    }
    cursor.endEditBlock();
}

} // namespace pf::ink
