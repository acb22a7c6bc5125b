#pragma once

#include "platform/tree/TreeControlHandler.hpp"
#include "platform/tree/TreeItem.hpp"
#include "platform/tree/TreeOutline.hpp"
#include "platform/tree/TreeStyle.hpp"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLineEdit;

namespace pf {

class HoldGestureRecognizer;
class ImageList;
class TreeItemDelegate;
class TreeModel;
class TreeView;

/// A tree of text items with a state picture each, kept in insertion order. Items are
/// opaque handles; the null handle means none (and, as a parent, the top level).
///
/// Every change of the selection or of an item's expansion, whether the user or a call
/// causes it, is reported to the handler before (with a veto) and after; a request that
/// changes nothing reports nothing. The handler may call back into the control from any
/// notification. Removing items never reports: removing the selected item (or one above it)
/// leaves nothing selected, and a label edit on a removed item ends silently.
class TreeControl : public QWidget {
    Q_OBJECT
public:
    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    /// Where notifications go (not owned); nullptr for none.
    void setHandler(TreeControlHandler* handler) { handler_ = handler; }
    TreeControlHandler* handler() const { return handler_; }

    /// The window style: TreeStyle bits (buttons, lines, lines at root, label editing, selection
    /// shown without the focus). Without TVS_EDITLABELS no label edit starts.
    void setTreeStyle(unsigned style);
    unsigned treeStyle() const { return style_; }

    /// The state pictures (not owned, 16 by 16); picture 0 shows nothing. nullptr for none.
    void setStateImageList(const ImageList* list);
    const ImageList* stateImageList() const;

    /// Adds an item with `text` and state picture `stateImage` after the last child of
    /// `parent` (null: the top level). Null when `parent` is not in the tree.
    TreeItem insertItem(const QString& text, TreeItem parent = {}, int stateImage = 0);
    /// Adds an item with `text` under `parent` right after its child `after` (null: as the
    /// first child). Null when `parent` is not in the tree or `after` is not its child.
    TreeItem insertItemAfter(const QString& text, TreeItem parent, TreeItem after);
    /// Removes `item` and everything below it. False when it is not in the tree.
    bool deleteItem(TreeItem item);
    /// Removes every item; nothing is selected afterwards.
    void deleteAllItems();
    /// deleteAllItems(), handing back the texts the items had, for a rebuild to share.
    TreeOutline takeAllItems();

    bool setItemText(TreeItem item, const QString& text);
    /// The item's text; empty for an item that is not in the tree.
    QString itemText(TreeItem item) const;
    /// Gives `item` state picture `index` (0: none). False for an unknown item or a negative
    /// index.
    bool setStateImage(TreeItem item, int index);
    int stateImage(TreeItem item) const;

    /// Makes `item` (null: nothing) the selected item, expanding the folders above it.
    /// Reports selection changing and changed when that is a change. False when `item` is not
    /// in the tree or the change was refused.
    bool selectItem(TreeItem item);
    TreeItem selectedItem() const { return selected_; }

    /// Expands the folders above `item` and scrolls it into view. False when it is not in the
    /// tree or a folder above it stayed closed.
    bool ensureVisible(TreeItem item);
    /// Opens `item`. False when it is not in the tree, has no children or the handler refused.
    bool expand(TreeItem item);
    /// Closes `item`; a selection below it moves to `item`. False when it is not in the tree
    /// or the handler refused.
    bool collapse(TreeItem item);
    bool isExpanded(TreeItem item) const;

    /// The parent of `item`; null at the top level and for unknown items.
    TreeItem parentItem(TreeItem item) const;
    /// The first child of `parent` (null: the first top-level item); null when there is none.
    TreeItem firstChild(TreeItem parent = {}) const;
    /// The item after `item` under the same parent; null after the last.
    TreeItem nextSibling(TreeItem item) const;
    /// The number of children of `parent` (null: top-level items).
    int childCount(TreeItem parent = {}) const;
    bool contains(TreeItem item) const;
    /// The number of items in the tree.
    int itemCount() const;

    /// The item in whose row `controlPos` lies, or null.
    TreeItem hitTest(QPoint controlPos) const;
    /// Where `item` is drawn, in control coordinates (it may lie outside the visible area);
    /// empty when a folder above it is closed or it is not in the tree.
    QRect itemRect(TreeItem item) const;

    /// Starts editing `item`'s text in place (ending an edit in progress first).
    bool beginLabelEdit(TreeItem item);
    /// Ends the edit in progress: with the typed text when `accept`, else cancelled.
    /// False when no label is being edited.
    bool endLabelEdit(bool accept);
    /// The item whose label is being edited, or null.
    TreeItem editedItem() const;
    /// The label editor while an edit is in progress, else nullptr.
    QLineEdit* labelEditor() const;

    /// The widget that shows the rows; the user's input arrives there.
    QWidget* viewport() const;
    /// How long, in milliseconds, a tap on the selected item waits for a second tap (a double
    /// tap) before it starts editing; the double-click interval unless set.
    void setLabelEditDelay(int milliseconds) { tapEditTimer_.setInterval(milliseconds); }
    /// Names the tree for screen readers: the control and the view inside it that takes
    /// the focus.
    void setAccessibleNames(const QString& name);
    /// The tap-and-hold recogniser, e.g. to change its interval.
    HoldGestureRecognizer* holdRecognizer() const { return hold_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TreeView;

    bool setExpanded(TreeItem item, bool open);
    void penDown(QPoint viewportPos);
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    /// The context menu of the selected item, as the menu key asks for it.
    void menuKey();
    void startTapEdit(TreeItem item);
    void cancelTapEdit() { tapEditTimer_.stop(); }
    void held(QPoint screenPos);
    void showSelection();
    void closeEditor();
    void placeEditor();

    TreeModel* model_;
    TreeItemDelegate* delegate_;
    TreeView* view_;
    HoldGestureRecognizer* hold_;
    TreeControlHandler* handler_ = nullptr;
    unsigned style_ = 0;
    TreeItem selected_;
    QPointer<QLineEdit> editor_;
    TreeItem edited_;
    QTimer tapEditTimer_;
    TreeItem tapEditItem_;
};

} // namespace pf
