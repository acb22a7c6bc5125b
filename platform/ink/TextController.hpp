#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariant>

class QInputMethodEvent;
class QKeyEvent;
class QPainter;
class QPalette;
class QTextDocument;

namespace pf::ink {

/// The typed text's caret and selection: key navigation and editing, input methods,
/// mouse selection and painting, all in the text's own coordinates.
class TextController {
public:
    explicit TextController(QTextDocument* document);

    QTextCursor& cursor() { return cursor_; }
    const QTextCursor& cursor() const { return cursor_; }

    /// Moves or edits for a navigation or editing key; false when `event` is not one.
    /// `pageHeight` is how far Page Up and Page Down move.
    bool keyPress(QKeyEvent* event, qreal pageHeight);
    /// Commits and shows the composition of an input method.
    void inputMethod(QInputMethodEvent* event);
    /// Answers an input method; rectangles are in text coordinates.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    /// Drops an unfinished composition (when the document is replaced).
    void resetComposition();

    /// The text position nearest to `point`.
    int positionAt(QPointF point) const;
    /// The caret's rectangle.
    QRectF cursorRect() const;
    /// Places the caret at `point`, extending the selection or selecting the word there.
    void press(QPointF point, bool extend, bool selectWord);
    /// Extends the selection to `point` while the button is held.
    void drag(QPointF point);
    /// The selected text with line breaks as '\n'.
    QString selectedText() const;

    /// Draws the text within `clip`; the caret and the selection only when asked for.
    void paint(QPainter& painter, const QRectF& clip, const QPalette& palette, bool showCaret,
               bool showSelection) const;

private:
    bool move(QKeyEvent* event, qreal pageHeight);
    bool edit(QKeyEvent* event);
    void relayoutComposition();

    QTextDocument* document_;
    QTextCursor cursor_;
    QTextBlock preeditBlock_;
};

} // namespace pf::ink
