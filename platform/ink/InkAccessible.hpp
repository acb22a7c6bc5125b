#pragma once

#include <QAccessibleWidget>

namespace pf::ink {

class InkEditor;

/// What a screen reader sees of the ink editor: an editable, multi-line text with the
/// note's typed text, its caret and selection, and where each character is on the screen.
class InkAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit InkAccessible(InkEditor* editor);

    /// Makes the accessibility framework use InkAccessible for every ink editor.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    InkEditor* editor() const;
};

} // namespace pf::ink
