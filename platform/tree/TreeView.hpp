#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QElapsedTimer>
#include <QTreeView>

namespace pf {

class TreeControl;
class TreeModel;

/// The view inside a TreeControl. It turns the user's presses and keys into the control's
/// own operations (select, expand, collapse, edit), so that every change is reported to the
/// control's handler exactly as when the program asks for it; Qt's built-in item view
/// reactions that would change the selection or expansion behind the control are not used.
class TreeView : public QTreeView {
    Q_OBJECT
public:
    TreeView(TreeControl& control, TreeModel& model);

    /// Forgets the press in progress, so its release neither taps nor edits.
    void cancelPress();
    /// The rectangle of the item's expand/collapse button, in viewport coordinates.
    QRect branchRect(const QModelIndex& index) const;
    /// Where the label editor of `index` goes, in viewport coordinates.
    QRect labelRect(const QModelIndex& index) const;
    /// Recomputes the row height (after the state pictures changed).
    void relayout() { scheduleDelayedItemsLayout(); }

    void keyboardSearch(const QString& search) override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// Lines and buttons as the control's style asks for them.
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    TreeItem itemAt(QPoint viewportPos) const;
    void moveSelection(CursorAction action, Qt::KeyboardModifiers modifiers);

    TreeControl& control_;
    TreeModel& model_;
    TreeItem tapItem_; // the selected item a press went down on: its release may start an edit
    QPoint pressPos_;
    bool inDoubleClick_ = false;
    // The menu key is down and its menu shown: a context-menu request the system sends for
    // the same key must not show it again.
    bool menuKeyDown_ = false;
    QString search_;
    QElapsedTimer searchClock_;
};

} // namespace pf
