/*
 * Answers a screen reader's questions about an ink editor by asking the editor each time; no text,
 * caret or selection is kept here. install() registers a factory that wraps an editor when the
 * framework asks for its interface, and interface_cast() then exposes the text methods. Places are
 * converted between the editor's viewport and the screen on the way.
 */
#include "platform/ink/InkAccessible.hpp"

#include "platform/ink/InkEditor.hpp"

#include <algorithm>

namespace pf::ink {
namespace {

// Returning nullptr leaves objects of other classes to other factories.
QAccessibleInterface* inkEditorFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(InkEditor::staticMetaObject.className()))
        if (auto* editor = qobject_cast<InkEditor*>(object))
            return new InkAccessible(editor);
    return nullptr;
}

} // namespace

InkAccessible::InkAccessible(InkEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

void InkAccessible::install() {
    // The static initialiser runs once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(inkEditorFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

InkEditor* InkAccessible::editor() const {
    return static_cast<InkEditor*>(widget());
}

// The text interface is a second base class, so its address can differ from this object's; the
// cast must adjust it before the type is lost in void*.
void* InkAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State InkAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString InkAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return editor()->text(editor()->textLength() + 1);
    return QAccessibleWidget::text(t);
}

void InkAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const InkEditor::TextSelection range = editor()->selection();
    // A caret without a range counts as no selection, and an index other than 0 yields 0 to 0.
    const bool any = selectionIndex == 0 && range.start != range.end;
    *startOffset = any ? range.start : 0;
    *endOffset = any ? range.end : 0;
}

int InkAccessible::selectionCount() const {
    const InkEditor::TextSelection range = editor()->selection();
    return range.start != range.end ? 1 : 0;
}

void InkAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void InkAccessible::removeSelection(int selectionIndex) {
    // Collapsing the range onto the caret clears the selection.
    if (selectionIndex == 0)
        editor()->setSelection(editor()->caretPosition(), editor()->caretPosition());
}

void InkAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0 && startOffset >= 0 && endOffset >= 0)
        editor()->setSelection(startOffset, endOffset);
}

int InkAccessible::cursorPosition() const {
    return editor()->caretPosition();
}

void InkAccessible::setCursorPosition(int position) {
    if (position >= 0)
        editor()->setSelection(position, position);
}

QString InkAccessible::text(int startOffset, int endOffset) const {
    const int length = editor()->textLength();
    const int start = std::clamp(startOffset, 0, length);
    // A negative end means the end of the text. An end before the start is raised to it: with a
    // length of 10, 7 and 3 become 7 and 7.
    const int end = endOffset < 0 ? length : std::clamp(endOffset, start, length);
    return editor()->text(end + 1).mid(start);
}

int InkAccessible::characterCount() const {
    return editor()->textLength();
}

QRect InkAccessible::characterRect(int offset) const {
    const QRect inViewport = editor()->characterRect(offset);
    // A character without a rectangle must not gain a place on the screen from the translation
    // below.
    if (inViewport.isNull())
        return {};
    return inViewport.translated(editor()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int InkAccessible::offsetAtPoint(const QPoint& point) const {
    return editor()->positionAt(editor()->viewport()->mapFromGlobal(point));
}

// Only the start is brought into view; the end index is ignored.
void InkAccessible::scrollToSubstring(int startIndex, int) {
    editor()->showPosition(startIndex);
}

QString InkAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // The note's text has no formatting: one run of no attributes.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace pf::ink
