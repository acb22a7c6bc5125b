/*
 * Turns presses, keys and context-menu requests on a tree widget into calls on its control, and
 * draws the branch lines and buttons. The handlers work out which item is meant, then ask the
 * control to select, expand, collapse or edit it. Held-back inserts are published before Qt
 * handles an event, because they have no rows until then. A tap spans several events: the press
 * stores tapItem_, a long move, a double click or cancelPress() drops it, and the release starts
 * the edit if it is still there.
 */
#include "platform/tree/TreeView.hpp"

#include "platform/tree/TreeControl.hpp"
#include "platform/tree/TreeItemDelegate.hpp"
#include "platform/tree/TreeModel.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QStyleOption>
#include <utility>

namespace pf {

TreeView::TreeView(TreeControl& control, TreeModel& model)
    : QTreeView(&control), control_(control), model_(model) {
    setObjectName(QStringLiteral("treeControlView"));
    setHeaderHidden(true);
    // Qt measures one row and uses its height for all, so pictures of another size call for
    // relayout().
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    // Expansion and editing go through the control, never through the view's own reactions.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(NoEditTriggers);
    setAnimated(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setDragEnabled(false);
    setFrameShape(NoFrame);
    setModel(&model_);
}

void TreeView::cancelPress() {
    tapItem_ = {};
}

// The button fills the indentation column beside the item. For an item starting at x = 40 and an
// indentation of 20 it covers 20 to 39; right to left it starts at right() + 1, as QRect::right()
// is the last pixel inside. An item inside a closed folder gets an empty rectangle, which contains
// no point.
QRect TreeView::branchRect(const QModelIndex& index) const {
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    const int indent = indentation();
    return isRightToLeft() ? QRect(item.right() + 1, item.top(), indent, item.height())
                           : QRect(item.left() - indent, item.top(), indent, item.height());
}

// The cast is unchecked, so a TreeItemDelegate must be installed before this is called.
QRect TreeView::labelRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<const TreeItemDelegate*>(itemDelegate())->textRect(option, index);
}

TreeItem TreeView::itemAt(QPoint viewportPos) const {
    model_.publish();
    // A release can come from outside the viewport, since the widget that got the press keeps
    // receiving the mouse.
    if (!viewport()->rect().contains(viewportPos))
        return {};
    const TreeModel::Node* node = model_.nodeAt(indexAt(viewportPos));
    return node ? node->item : TreeItem();
}

bool TreeView::event(QEvent* event) {
    model_.publish();
    return QTreeView::event(event);
}

// Paint and mouse events of the viewport arrive here and not in event(), so both have to publish.
bool TreeView::viewportEvent(QEvent* event) {
    model_.publish();
    return QTreeView::viewportEvent(event);
}

void TreeView::mousePressEvent(QMouseEvent* event) {
    control_.cancelTapEdit();
    tapItem_ = {};
    inDoubleClick_ = false;
    event->accept();
    // The right button selects nothing: its context-menu request arrives on its own.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    pressPos_ = pos;
    control_.penDown(pos);
    // The handler may have changed the tree, so look only now.
    const TreeItem item = itemAt(pos);
    if (!item)
        return;
    const TreeModel::Node* node = model_.find(item);
    // Only a folder has a button; a press in a leaf's branch column counts as a press on its row.
    if ((control_.treeStyle() & TVS_HASBUTTONS) && !node->children.empty() &&
        branchRect(model_.indexOf(node)).contains(pos)) {
        if (node->expanded)
            control_.collapse(item);
        else
            control_.expand(item);
        return;
    }
    // A tap on the item that is already selected edits its label; its release decides.
    if (item == control_.selectedItem())
        tapItem_ = item;
    else
        control_.selectItem(item);
}

// The distance is |dx| + |dy| from the press: with a drag distance of 10, moving 6 across and 5
// down gives 11 and drops the tap. Moving back does not restore it.
void TreeView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        QTreeView::mouseMoveEvent(event); // hover only
        return;
    }
    // No drag and no drag-selecting; a press that wanders is no tap.
    if ((event->position().toPoint() - pressPos_).manhattanLength() >
        QGuiApplication::styleHints()->startDragDistance())
        tapItem_ = {};
    event->accept();
}

void TreeView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const TreeItem tapped = std::exchange(tapItem_, {});
    if (std::exchange(inDoubleClick_, false))
        return;
    // The selection may have changed or the item may be gone since the press, so both are checked
    // again.
    if (tapped && tapped == control_.selectedItem() &&
        itemAt(event->position().toPoint()) == tapped)
        control_.startTapEdit(tapped);
}

// Qt delivers a double click as press, release, this event, release. The flag makes
// mouseReleaseEvent() ignore the last one; the first may already have asked for an edit, hence
// cancelTapEdit().
void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    control_.cancelTapEdit();
    tapItem_ = {};
    inDoubleClick_ = true;
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const TreeItem item = itemAt(pos);
    const TreeModel::Node* node = model_.find(item);
    // On the button each press toggles already; elsewhere on the row a double tap toggles.
    const bool onButton =
        (control_.treeStyle() & TVS_HASBUTTONS) && branchRect(model_.indexOf(node)).contains(pos);
    if (!node || node->children.empty() || onButton)
        return;
    if (node->expanded)
        control_.collapse(item);
    else
        control_.expand(item);
}

// moveCursor() only works out where the key would lead; the selection itself moves through the
// control.
void TreeView::moveSelection(CursorAction action, Qt::KeyboardModifiers modifiers) {
    model_.publish();
    // The view's current index mirrors the control's selection.
    if (const TreeModel::Node* node = model_.nodeAt(moveCursor(action, modifiers)))
        control_.selectItem(node->item);
}

// Navigation keys come first, then the control's keyDown(), then type-ahead search for printable
// text. What none of them takes is ignored, so that Qt offers it to the parent widget.
void TreeView::keyPressEvent(QKeyEvent* event) {
    const TreeItem selected = control_.selectedItem();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    event->accept();
    switch (event->key()) {
    case Qt::Key_Up:
        return moveSelection(MoveUp, modifiers);
    case Qt::Key_Down:
        return moveSelection(MoveDown, modifiers);
    case Qt::Key_PageUp:
        return moveSelection(MovePageUp, modifiers);
    case Qt::Key_PageDown:
        return moveSelection(MovePageDown, modifiers);
    case Qt::Key_Home:
        return moveSelection(MoveHome, modifiers);
    case Qt::Key_End:
        return moveSelection(MoveEnd, modifiers);
    // Left closes an open folder and otherwise goes to the parent; at the top level there is none,
    // so nothing happens.
    case Qt::Key_Left:
        if (!selected)
            return moveSelection(MoveHome, modifiers);
        if (control_.isExpanded(selected))
            control_.collapse(selected);
        else if (const TreeItem parent = control_.parentItem(selected))
            control_.selectItem(parent);
        return;
    case Qt::Key_Right:
        if (!selected)
            return moveSelection(MoveHome, modifiers);
        if (!control_.isExpanded(selected))
            control_.expand(selected);
        else if (const TreeItem child = control_.firstChild(selected))
            control_.selectItem(child);
        return;
    case Qt::Key_Plus:
        if (selected)
            control_.expand(selected);
        return;
    case Qt::Key_Minus:
        if (selected)
            control_.collapse(selected);
        return;
    case Qt::Key_F2:
        if (selected)
            control_.beginLabelEdit(selected);
        return;
    case Qt::Key_F10:
        if (modifiers != Qt::ShiftModifier)
            break;
        control_.menuKey();
        return;
    case Qt::Key_Menu:
        // Holding the key repeats the press, and only the first may show the menu. The flag is set
        // before the call so that a context-menu request arriving while menuKey() runs is already
        // recognised.
        if (!event->isAutoRepeat()) {
            menuKeyDown_ = true;
            control_.menuKey();
        }
        return;
    default:
        break;
    }
    if (control_.keyDown(event->key(), modifiers))
        return;
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        keyboardSearch(text);
        return;
    }
    event->ignore();
}

void TreeView::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can send releases while the key is still held; these must not clear the flag.
    if (event->key() == Qt::Key_Menu && !event->isAutoRepeat())
        menuKeyDown_ = false;
    QTreeView::keyReleaseEvent(event);
}

void TreeView::keyboardSearch(const QString& search) {
    // The pause is measured from the previous call: n then o typed quickly searches for "no",
    // while after a longer pause o starts a new search.
    if (!searchClock_.isValid() || searchClock_.elapsed() > QApplication::keyboardInputInterval())
        search_.clear();
    searchClock_.start();
    // The same letter typed again steps on to the next item with that initial.
    if (search_ != search)
        search_ += search;
    const TreeModel::Node* root = model_.root();
    if (root->children.empty())
        return;
    // Items in the order they are shown, skipping the contents of closed folders.
    const auto next = [this, root](const TreeModel::Node* node) -> const TreeModel::Node* {
        // Enters an open folder first, otherwise climbs until a level has a following sibling. If
        // closed B is the last child of A (row 0) and C is row 1, B has no sibling but A has, so C
        // follows B. After the last item it wraps to the first.
        if (node->expanded && !node->children.empty())
            return model_.childAt(node, 0);
        for (; node != root; node = model_.parentOf(node)) {
            const TreeModel::Node* parent = model_.parentOf(node);
            if (node->row + 1 < static_cast<int>(parent->children.size()))
                return model_.childAt(parent, node->row + 1);
        }
        return model_.childAt(root, 0);
    };
    const TreeModel::Node* selected = model_.find(control_.selectedItem());
    const TreeModel::Node* start = selected ? selected : model_.childAt(root, 0);
    // A single letter starts after the selection, so b typed twice steps onward. Longer text
    // starts on the selection, which stays while it still matches, as when b becomes bo.
    if (selected && search_.size() == 1)
        start = next(start);
    const TreeModel::Node* node = start;
    do {
        if (node->text.startsWith(search_, Qt::CaseInsensitive)) {
            control_.selectItem(node->item);
            return;
        }
        node = next(node);
    } while (node != start);
}

void TreeView::focusInEvent(QFocusEvent* event) {
    // Not the item view's: it would move the current index away from the selection.
    QWidget::focusInEvent(event);
    viewport()->update();
}

void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const unsigned bits = control_.treeStyle();
    const int indent = indentation();
    if (rect.width() < indent)
        return; // a top-level item without lines at root
    // The item's own column lies next to it; its ancestors' columns lie further out.
    const bool rtl = isRightToLeft();
    // With an indentation of 20 and a rect from x = 0 to 59, the item's own cell starts at 59 + 1
    // - 20 = 40, its parent's at 20 and the next one's at 0.
    const QRect cell = rtl ? QRect(rect.left(), rect.top(), indent, rect.height())
                           : QRect(rect.right() + 1 - indent, rect.top(), indent, rect.height());
    if (bits & TVS_HASLINES) {
        const auto hasNextSibling = [](const QModelIndex& at) {
            return at.sibling(at.row() + 1, 0).isValid();
        };
        painter->save();
        painter->setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
        const QPoint centre = cell.center();
        // For a last child the line stops halfway down and forms a corner; otherwise it runs on
        // towards the next sibling.
        painter->drawLine(centre.x(), cell.top(), centre.x(),
                          hasNextSibling(index) ? cell.bottom() : centre.y());
        painter->drawLine(centre.x(), centre.y(), rtl ? cell.left() : cell.right(), centre.y());
        QRect outer = cell.translated(rtl ? indent : -indent, 0);
        // An ancestor's column gets a line only if that ancestor has a later sibling to connect
        // to. The rect test ends the walk when the top level has no column.
        for (QModelIndex above = index.parent(); above.isValid() && rect.contains(outer);
             above = above.parent(), outer.translate(rtl ? indent : -indent, 0)) {
            if (hasNextSibling(above))
                painter->drawLine(outer.center().x(), outer.top(), outer.center().x(),
                                  outer.bottom());
        }
        painter->restore();
    }
    // Drawn after the lines so that the button lies over their crossing.
    if ((bits & TVS_HASBUTTONS) && model()->hasChildren(index)) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = cell;
        option.state = QStyle::State_Item | QStyle::State_Children;
        if (isExpanded(index))
            option.state |= QStyle::State_Open;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
    }
}

void TreeView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        control_.held(event->globalPos());
        return;
    }
    // The menu key: the menu belongs to the selected item, unless its key press showed it.
    if (!menuKeyDown_)
        control_.menuKey();
}

} // namespace pf
