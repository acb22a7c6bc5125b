/*
 * Turns key, input method and mouse events into operations on one text cursor, and paints the
 * document with that cursor's caret and selection. Keys are tried as movement first and as edits
 * second, and a key that fits neither is reported as unhandled. Text being composed lives in the
 * layout of the caret's block, outside the document's text, so the block is remembered until the
 * composition is taken out again. Mouse and page movement share one hit test that maps a point to
 * a text position.
 */
#include "platform/ink/TextController.hpp"

#include "platform/ink/TextPieces.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextLayout>

namespace pf::ink {
namespace {

// One row of the key table: the cursor operation a standard key stands for, and whether the anchor
// follows the caret or stays to span a selection.
struct KeyMove {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation op;
    QTextCursor::MoveMode mode;
};

constexpr auto Move = QTextCursor::MoveAnchor;
constexpr auto Keep = QTextCursor::KeepAnchor;

// Page keys are not here because their distance depends on the caller's page height; move()
// handles them after this table.
const KeyMove KeyMoves[] = {
    {QKeySequence::MoveToNextChar, QTextCursor::NextCharacter, Move},
    {QKeySequence::MoveToPreviousChar, QTextCursor::PreviousCharacter, Move},
    {QKeySequence::MoveToNextWord, QTextCursor::NextWord, Move},
    {QKeySequence::MoveToPreviousWord, QTextCursor::PreviousWord, Move},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, Move},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, Move},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, Move},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, Move},
    {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, Move},
    {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, Move},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, Move},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, Move},
    {QKeySequence::SelectNextChar, QTextCursor::NextCharacter, Keep},
    {QKeySequence::SelectPreviousChar, QTextCursor::PreviousCharacter, Keep},
    {QKeySequence::SelectNextWord, QTextCursor::NextWord, Keep},
    {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord, Keep},
    {QKeySequence::SelectNextLine, QTextCursor::Down, Keep},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, Keep},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, Keep},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, Keep},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, Keep},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, Keep},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, Keep},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, Keep},
};

} // namespace

// The document is held by plain pointer and not owned, so it must outlive the controller.
TextController::TextController(QTextDocument* document) : document_(document), cursor_(document) {}

bool TextController::keyPress(QKeyEvent* event, qreal pageHeight) {
    return move(event, pageHeight) || edit(event);
}

bool TextController::move(QKeyEvent* event, qreal pageHeight) {
    for (const auto& m : KeyMoves) {
        if (event->matches(m.key)) {
            cursor_.movePosition(m.op, m.mode);
            return true;
        }
    }
    const bool down = event->matches(QKeySequence::MoveToNextPage) ||
                      event->matches(QKeySequence::SelectNextPage);
    const bool up = event->matches(QKeySequence::MoveToPreviousPage) ||
                    event->matches(QKeySequence::SelectPreviousPage);
    if (!down && !up)
        return false;
    const bool select = event->matches(QKeySequence::SelectNextPage) ||
                        event->matches(QKeySequence::SelectPreviousPage);
    const QRectF caret = cursorRect();
    // A page is a distance, not a number of lines: with the caret's centre at y 100 and a page of
    // 600, Page Down looks for the text nearest y 700. Starting from the centre keeps the target
    // away from the border between two lines.
    const QPointF target(caret.left(), caret.center().y() + (down ? pageHeight : -pageHeight));
    cursor_.setPosition(positionAt(target), select ? Keep : Move);
    return true;
}

// Returns true for a recognised editing key even when it changes nothing, such as Delete at the
// end of the text. False leaves the event to the caller.
bool TextController::edit(QKeyEvent* event) {
    if (event->matches(QKeySequence::Delete)) {
        cursor_.deleteChar();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        // Matched by key rather than by standard sequence, so Shift+Backspace deletes as well;
        // with Ctrl held the key goes on to the word deletions below.
        cursor_.deletePreviousChar();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // An existing selection is what gets deleted; the word is selected only when there is
        // none.
        if (!cursor_.hasSelection())
            cursor_.movePosition(QTextCursor::PreviousWord, Keep);
        cursor_.removeSelectedText();
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (!cursor_.hasSelection())
            cursor_.movePosition(QTextCursor::NextWord, Keep);
        cursor_.removeSelectedText();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        // Notes hold paragraphs only, so a soft break is a paragraph break too.
        cursor_.insertBlock(TextPieces::starting(cursor_.blockFormat()));
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Needs its own branch because a tab is not a printable character and the test below would
        // turn it away.
        cursor_.insertText(QStringLiteral("\t"));
    } else {
        // Alt, Ctrl and Meta make a key a command (Alt+E opens a menu), never typing.
        const QString text = event->text();
        if (text.isEmpty() || !text.at(0).isPrint() ||
            event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        cursor_.insertText(text);
    }
    return true;
}

// Works in a fixed order: the committed text enters the document, the old composition is removed,
// then the new one is shown at the caret's new place. An event without preedit text therefore ends
// the composition.
void TextController::inputMethod(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // Groups the replacement and the insertion into a single undo step.
        cursor_.beginEditBlock();
        if (event->replacementLength() > 0) {
            // The start is relative to the caret and may be negative: at caret 10, start -3 and
            // length 3 select 7 to 10, which the insertion then replaces.
            const int from = cursor_.position() + event->replacementStart();
            cursor_.setPosition(qMax(0, from));
            // The character count includes the final paragraph separator, so the last valid caret
            // position is one less. The end is reckoned from the unclamped start, so clamping the
            // start to 0 does not shift it.
            cursor_.setPosition(
                qMin(document_->characterCount() - 1, from + event->replacementLength()), Keep);
        }
        cursor_.insertText(event->commitString());
        cursor_.endEditBlock();
    }
    resetComposition();
    const QTextBlock block = cursor_.block();
    QTextLayout* layout = block.layout();
    if (!layout || event->preeditString().isEmpty())
        return;
    // Layout positions count from the start of the block, not of the document.
    const int at = cursor_.position() - block.position();
    layout->setPreeditArea(at, event->preeditString());
    QList<QTextLayout::FormatRange> formats;
    for (const auto& a : event->attributes()) {
        if (a.type != QInputMethodEvent::TextFormat)
            continue;
        const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
        // Attribute ranges count from the start of the preedit text: with the caret at 5, one
        // starting at 2 with length 3 formats positions 7 to 9.
        if (f.isValid())
            formats.append({at + a.start, a.length, f});
    }
    layout->setFormats(formats);
    // Must be set before the relayout, which reads it, and lets the next reset find this block
    // even if the caret has moved.
    preeditBlock_ = block;
    relayoutComposition();
}

void TextController::resetComposition() {
    // No valid block means nothing is being composed, so repeated calls do no harm.
    if (!preeditBlock_.isValid())
        return;
    if (QTextLayout* layout = preeditBlock_.layout()) {
        layout->setPreeditArea(-1, QString());
        layout->clearFormats();
    }
    relayoutComposition();
    // Forgotten last, because the relayout above still needs the block's position and length.
    preeditBlock_ = QTextBlock();
}

void TextController::relayoutComposition() {
    // The composition is not part of the text: keep its relayout from looking like an edit.
    const QSignalBlocker quiet(document_);
    document_->markContentsDirty(preeditBlock_.position(), preeditBlock_.length());
}

QVariant TextController::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QTextBlock block = cursor_.block();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return document_->defaultFont();
    case Qt::ImCursorPosition:
        // Positions are given within the caret's block, to match the surrounding text, which is
        // that block alone.
        return cursor_.position() - block.position();
    case Qt::ImAnchorPosition:
        // The anchor may lie in another block: for a block at 20 of length 10, an anchor at 5
        // gives -15 and becomes 0, and one at 40 gives 20 and becomes 10.
        return qBound(0, cursor_.anchor() - block.position(), block.length());
    case Qt::ImSurroundingText:
        return block.text();
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return {};
    }
}

int TextController::positionAt(QPointF point) const {
    const int at = document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
    // A miss counts as the end of the text.
    return at < 0 ? document_->characterCount() - 1 : at;
}

QRectF TextController::cursorRect() const {
    const QTextBlock block = cursor_.block();
    const QPointF origin = document_->documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLayout* layout = block.layout();
    const int at = cursor_.position() - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(at) : QTextLine();
    // Without a laid-out line the caret still gets a place: the block's top left corner, as tall
    // as the default font.
    if (!line.isValid())
        return {origin, QSizeF(1, QFontMetricsF(document_->defaultFont()).height())};
    return {origin + QPointF(line.cursorToX(at), line.y()), QSizeF(1, line.height())};
}

// Selecting a word replaces whatever selection the move made, so it wins over extending.
void TextController::press(QPointF point, bool extend, bool selectWord) {
    cursor_.setPosition(positionAt(point), extend ? Keep : Move);
    if (selectWord)
        cursor_.select(QTextCursor::WordUnderCursor);
}

void TextController::drag(QPointF point) {
    cursor_.setPosition(positionAt(point), Keep);
}

QString TextController::selectedText() const {
    // The cursor reports paragraph breaks as U+2029 rather than as newlines.
    QString text = cursor_.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TextController::paint(QPainter& painter, const QRectF& clip, const QPalette& palette,
                           bool showCaret, bool showSelection) const {
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette = palette;
    // A position of -1 draws no caret.
    context.cursorPosition = showCaret ? cursor_.position() : -1;
    if (showSelection && cursor_.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor_;
        selection.format.setBackground(palette.brush(QPalette::Highlight));
        selection.format.setForeground(palette.brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document_->documentLayout()->draw(&painter, context);
}

} // namespace pf::ink
