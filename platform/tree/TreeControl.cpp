/*
 * Offers a tree control addressed by TreeItem handles on top of a Qt model, view and delegate.
 * Methods look the handle up in the model and answer with a failure value when it is not found.
 * The selection and the label edit are kept here, the expanded state in the nodes, and both are
 * then pushed to the view. The handler is asked before a selection or expansion changes and told
 * afterwards; as it may alter the tree meanwhile, items are looked up again after such calls.
 * Methods that need positions in the view call publish() first.
 */
#include "platform/tree/TreeControl.hpp"

#include "platform/tree/HoldGestureRecognizer.hpp"
#include "platform/tree/TreeItemDelegate.hpp"
#include "platform/tree/TreeModel.hpp"
#include "platform/tree/TreeView.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

namespace pf {

TreeControl::TreeControl(QWidget* parent)
    : QWidget(parent), model_(new TreeModel(this)), delegate_(new TreeItemDelegate(this)) {
    view_ = new TreeView(*this, *model_);
    view_->setItemDelegate(delegate_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Giving the control the focus hands it on to the view.
    setFocusProxy(view_);

    hold_ = new HoldGestureRecognizer(view_->viewport());
    connect(hold_, &HoldGestureRecognizer::held, this, &TreeControl::held);
    // Items inserted into an empty tree appear together once control returns to the loop.
    connect(model_, &TreeModel::publishRequested, model_, &TreeModel::publish,
            Qt::QueuedConnection);

    // A tap on the selected item edits it, unless it turns out to be half a double tap.
    tapEditTimer_.setSingleShot(true);
    tapEditTimer_.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(&tapEditTimer_, &QTimer::timeout, this, [this] {
        // The item may have been deleted or lost the selection while the timer ran, so both are
        // checked when it ends.
        if (tapEditItem_ == selected_ && contains(tapEditItem_))
            beginLabelEdit(tapEditItem_);
    });
    // The setter also prepares the palette and the root decoration, so the view has to exist by
    // now.
    setTreeStyle(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS);
    // The editor's place is derived from its item's label, so it is worked out again whenever the
    // view scrolls.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TreeControl::placeEditor);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TreeControl::placeEditor);
}

TreeControl::~TreeControl() {
    // Drops an open edit without calling the handler.
    closeEditor();
    // The view goes before the model it shows.
    delete view_;
}

void TreeControl::setTreeStyle(unsigned style) {
    style_ = style;
    view_->setRootIsDecorated(style & TVS_LINESATROOT);
    // Without the focus the selection is drawn as with it, or not at all.
    QPalette colours = view_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // With TVS_SHOWSELALWAYS each role keeps its own active colour. Without it Highlight takes
        // Base and HighlightedText takes Text, so a selected row looks unselected once the focus
        // is gone.
        const QPalette::ColorRole unfocused = (style & TVS_SHOWSELALWAYS)   ? role
                                              : role == QPalette::Highlight ? QPalette::Base
                                                                            : QPalette::Text;
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, unfocused));
    }
    view_->setPalette(colours);
    // Taking the style away cancels an edit under way; the handler hears of it without a text.
    if (!(style & TVS_EDITLABELS))
        endLabelEdit(false);
    view_->viewport()->update();
}

void TreeControl::setStateImageList(const ImageList* list) {
    delegate_->setImageList(list);
    view_->relayout();
    view_->viewport()->update();
}

const ImageList* TreeControl::stateImageList() const {
    return delegate_->imageList();
}

TreeItem TreeControl::insertItem(const QString& text, TreeItem parent, int stateImage) {
    // An empty parent stands for the root. A parent that is not found inserts nothing and gives an
    // empty item.
    TreeModel::Node* owner = parent ? model_->find(parent) : model_->root();
    return owner ? model_->insert(owner, text, -1, std::max(stateImage, 0))->item : TreeItem();
}

TreeItem TreeControl::insertItemAfter(const QString& text, TreeItem parent, TreeItem after) {
    TreeModel::Node* owner = parent ? model_->find(parent) : model_->root();
    TreeModel::Node* previous = after ? model_->find(after) : nullptr;
    // `after` has to be a child of this same parent. An empty `after` puts the new item at row 0;
    // an `after` at row 2 puts it at row 3.
    if (!owner || (after && (!previous || model_->parentOf(previous) != owner)))
        return {};
    return model_->insert(owner, text, previous ? previous->row + 1 : 0, 0)->item;
}

bool TreeControl::deleteItem(TreeItem item) {
    TreeModel::Node* node = model_->find(item);
    if (!node)
        return false;
    // Edit and selection are given up first when they lie in the branch to be removed, while its
    // nodes can still be found. The handler is told of neither.
    if (model_->isWithin(model_->find(edited_), node))
        closeEditor();
    if (model_->isWithin(model_->find(selected_), node)) {
        selected_ = {};
        showSelection();
    }
    // Asked before remove(), after which `node` must not be used.
    TreeModel::Node* parent = model_->parentOf(node);
    model_->remove(node);
    // A folder without children is closed, so that a child added later starts hidden.
    if (parent != model_->root() && parent->children.empty() && parent->expanded) {
        // Done without setExpanded(), so the handler is neither asked nor told.
        parent->expanded = false;
        view_->collapse(model_->indexOf(parent));
    }
    return true;
}

void TreeControl::deleteAllItems() {
    // The returned outline is dropped at once.
    takeAllItems();
}

TreeOutline TreeControl::takeAllItems() {
    // The edit, the waiting tap and the selection name items that are about to go, so they are
    // cleared before the model is emptied. The handler is not called.
    closeEditor();
    cancelTapEdit();
    selected_ = {};
    return model_->takeOutline();
}

bool TreeControl::setItemText(TreeItem item, const QString& text) {
    TreeModel::Node* node = model_->find(item);
    if (!node)
        return false;
    model_->setText(node, text);
    return true;
}

QString TreeControl::itemText(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    return node ? node->text : QString();
}

bool TreeControl::setStateImage(TreeItem item, int index) {
    TreeModel::Node* node = model_->find(item);
    if (!node || index < 0)
        return false;
    model_->setStateImage(node, index);
    return true;
}

int TreeControl::stateImage(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    return node ? node->stateImage : 0;
}

// Copies `selected_` to the view, in that direction only. Without a valid index the view's
// selection is cleared.
void TreeControl::showSelection() {
    if (model_->isHolding())
        return; // nothing is selected while the view still shows an empty tree
    const QModelIndex at = model_->indexOf(model_->find(selected_));
    QItemSelectionModel* selection = view_->selectionModel();
    if (at.isValid())
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    else
        selection->clear();
}

// Asks the handler, opens the folders above the item, stores the selection, updates the view and
// then tells the handler. A refusal, or a change the handler makes on the way, ends it with false
// before `selected_` is written.
bool TreeControl::selectItem(TreeItem item) {
    if (item && !contains(item))
        return false;
    // Selecting the selected item again succeeds without a call to the handler.
    if (item == selected_)
        return true;
    const TreeItem old = selected_;
    if (handler_ && handler_->selectionChanging(old, item) != 0)
        return false;
    // The handler may have changed the tree or chosen another selection itself.
    const auto stillWanted = [&] { return selected_ == old && (!item || contains(item)); };
    if (!stillWanted())
        return false;
    if (item) {
        std::vector<TreeItem> above;
        // Collected from the nearest parent upwards and opened in reverse. For an item in B,
        // itself in A, the list is B, A, and A is opened first.
        for (TreeItem parent = parentItem(item); parent; parent = parentItem(parent))
            above.push_back(parent);
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            // The result is ignored: a folder the handler keeps closed does not prevent the
            // selection. The call can run the handler, though, so the check below follows each
            // step.
            setExpanded(*it, true);
            if (!stillWanted())
                return false;
        }
    }
    selected_ = item;
    // showSelection() does nothing while the model is holding items back, so they are published
    // before it.
    model_->publish();
    showSelection();
    if (handler_)
        handler_->selectionChanged(old, item);
    return true;
}

bool TreeControl::ensureVisible(TreeItem item) {
    if (!contains(item))
        return false;
    std::vector<TreeItem> above;
    for (TreeItem parent = parentItem(item); parent; parent = parentItem(parent))
        above.push_back(parent);
    bool open = true;
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        // setExpanded() stands on the left so that it still runs after an earlier refusal. One
        // folder that stays closed makes the final result false, but the scrolling is still tried.
        open = setExpanded(*it, true) && open;
        // A handler called by setExpanded() may have deleted the item.
        if (!contains(item))
            return false;
    }
    model_->publish();
    view_->scrollTo(model_->indexOf(model_->find(item)), QAbstractItemView::EnsureVisible);
    return open;
}

bool TreeControl::expand(TreeItem item) {
    return setExpanded(item, true);
}

bool TreeControl::collapse(TreeItem item) {
    return setExpanded(item, false);
}

bool TreeControl::setExpanded(TreeItem item, bool open) {
    // Gives false when the item is missing or has no children to open, true when it already is in
    // the wanted state, and nullopt when there is work to do. It is asked twice because the
    // handler in between may delete the item, empty it or switch it itself.
    const auto canChange = [&]() -> std::optional<bool> {
        const TreeModel::Node* node = model_->find(item);
        if (!node || (open && node->children.empty()))
            return false;
        if (node->expanded == open)
            return true;
        return std::nullopt;
    };
    if (const auto settled = canChange())
        return *settled;
    const TreeExpandAction action = open ? TreeExpandAction::Expand : TreeExpandAction::Collapse;
    if (handler_ && handler_->itemExpanding(action, item) != 0)
        return false;
    if (const auto settled = canChange())
        return *settled;
    // Looked up only now, since a pointer taken before the handler ran could be stale.
    TreeModel::Node* node = model_->find(item);
    node->expanded = open;
    model_->publish();
    view_->setExpanded(model_->indexOf(node), open);
    if (!open) {
        TreeModel::Node* edited = model_->find(edited_);
        // Just an edit strictly below the closing item is ended, with its text offered to the
        // handler; an edit of the item itself goes on.
        if (edited != node && model_->isWithin(edited, node))
            endLabelEdit(true);
        const TreeModel::Node* selected = model_->find(selected_);
        if (selected != node && model_->isWithin(selected, node))
            selectItem(item); // the selection must not stay hidden
    }
    if (handler_)
        handler_->itemExpanded(action, item);
    return true;
}

bool TreeControl::isExpanded(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    return node && node->expanded;
}

// For a top-level item this gives the root's own `item`. The climbing loops in selectItem() and
// ensureVisible() need that to be empty in order to end.
TreeItem TreeControl::parentItem(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    const TreeModel::Node* parent = node ? model_->parentOf(node) : nullptr;
    return parent ? parent->item : TreeItem();
}

TreeItem TreeControl::firstChild(TreeItem parent) const {
    const TreeModel::Node* node = parent ? model_->find(parent) : model_->root();
    return node && !node->children.empty() ? model_->childAt(node, 0)->item : TreeItem();
}

TreeItem TreeControl::nextSibling(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    if (!node)
        return {};
    const TreeModel::Node* parent = model_->parentOf(node);
    const int next = node->row + 1;
    // In a folder of three children the item at row 2 gets `next` 3, and the empty result ends a
    // walk over the siblings.
    return next < static_cast<int>(parent->children.size()) ? model_->childAt(parent, next)->item
                                                            : TreeItem();
}

int TreeControl::childCount(TreeItem parent) const {
    const TreeModel::Node* node = parent ? model_->find(parent) : model_->root();
    return node ? static_cast<int>(node->children.size()) : 0;
}

bool TreeControl::contains(TreeItem item) const {
    return model_->find(item) != nullptr;
}

int TreeControl::itemCount() const {
    return model_->count();
}

TreeItem TreeControl::hitTest(QPoint controlPos) const {
    // Items held back by the model have no place in the view yet, so they are published before it
    // is asked.
    model_->publish();
    const QWidget* port = view_->viewport();
    const QPoint at = port->mapFrom(this, controlPos);
    // A point over a scroll bar lies outside the viewport and hits no item.
    if (!port->rect().contains(at))
        return {};
    const TreeModel::Node* node = model_->nodeAt(view_->indexAt(at));
    return node ? node->item : TreeItem();
}

QRect TreeControl::itemRect(TreeItem item) const {
    const TreeModel::Node* node = model_->find(item);
    if (!node)
        return {};
    model_->publish();
    const QRect row = view_->visualRect(model_->indexOf(node));
    // The view answers in viewport coordinates, which are shifted to the control's. A row without
    // a valid rectangle there gives an empty one.
    return row.isValid() ? row.translated(view_->viewport()->mapTo(this, QPoint(0, 0))) : QRect();
}

bool TreeControl::beginLabelEdit(TreeItem item) {
    if (!contains(item) || !(style_ & TVS_EDITLABELS))
        return false;
    // An edit already open is accepted first. That calls the handler, so the item is checked again
    // by ensureVisible() below.
    endLabelEdit(true);
    cancelTapEdit();
    if (!ensureVisible(item) || editor_)
        return false; // the item stayed hidden, or a handler started another edit
    auto* editor = new QLineEdit(view_->viewport());
    editor->setObjectName(QStringLiteral("treeLabelEditor"));
    editor->setText(itemText(item));
    editor->selectAll();
    editor->installEventFilter(this);
    // Both fields are set before the editor is placed, shown and focused, because placeEditor()
    // and eventFilter() go by them.
    editor_ = editor;
    edited_ = item;
    placeEditor();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void TreeControl::placeEditor() {
    if (!editor_)
        return;
    const QRect label = view_->labelRect(model_->indexOf(model_->find(edited_)));
    // The editor is centred on the label and may be taller than it, when a line edit needs more
    // room.
    const int height = std::max(label.height(), editor_->sizeHint().height());
    // The editor reaches to the viewport's right edge but is at least four heights wide. In a
    // viewport of 200, a label at 180 with a height of 20 gets 80, not 20.
    const int right = view_->viewport()->width();
    editor_->setGeometry(label.left(), label.center().y() - height / 2,
                         std::max(right - label.left(), 4 * height), height);
}

bool TreeControl::endLabelEdit(bool accept) {
    if (!editor_)
        return false;
    QLineEdit* editor = editor_;
    const TreeItem item = edited_;
    // A missing text tells the handler that the edit was cancelled; an empty string is still an
    // accepted text.
    std::optional<QString> text;
    if (accept)
        text = editor->text();
    // Forget the editor before the handler runs: it may open a prompt (taking the focus
    // away) or start another edit.
    closeEditor();
    // Without a handler the result is 0, so what was typed is dropped. The item takes the text
    // just when the answer is not 0.
    const int result = handler_ ? handler_->labelEditEnded(item, text) : 0;
    if (text && result != 0)
        setItemText(item, *text);
    return true;
}

void TreeControl::closeEditor() {
    QLineEdit* editor = editor_;
    // Cleared before the widget is touched: moving the focus and hiding it send events, and a
    // nested call then finds no edit to end.
    editor_ = nullptr;
    edited_ = {};
    if (!editor)
        return;
    editor->removeEventFilter(this);
    // The view gets the focus only if the editor had it; otherwise it would be taken from the
    // widget the user went to.
    if (editor->hasFocus())
        view_->setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Deleted later because this may run inside one of the editor's own key or focus events.
    editor->deleteLater();
}

TreeItem TreeControl::editedItem() const {
    return edited_;
}

QLineEdit* TreeControl::labelEditor() const {
    return editor_;
}

QWidget* TreeControl::viewport() const {
    return view_->viewport();
}

bool TreeControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Enter and Escape end the edit even when the window binds them to something.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // next case handles.
            event->accept();
            return true;
        }
        return false; // the editor claims its own editing keys (undo, cut, copy, paste)
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            endLabelEdit(true);
            // Swallowed, so the key does not travel on from the closing editor to its parents.
            return true;
        }
        if (key == Qt::Key_Escape) {
            endLabelEdit(false);
            return true;
        }
        return false;
    }
    case QEvent::FocusOut:
        // Leaving the editor keeps what was typed, as a tap elsewhere does; its own context
        // menu is not leaving.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            endLabelEdit(true);
        return false;
    default:
        return false;
    }
}

void TreeControl::penDown(QPoint viewportPos) {
    // The position arrives in viewport coordinates and is passed on in the control's.
    if (handler_)
        handler_->penDown(view_->viewport()->mapTo(this, viewportPos));
}

void TreeControl::setAccessibleNames(const QString& name) {
    setAccessibleName(name);
    view_->setAccessibleName(name);
}

bool TreeControl::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    // A nonzero answer means that the handler has used the key; without a handler the key counts
    // as unused.
    return handler_ && handler_->keyDown(key, modifiers) != 0;
}

void TreeControl::menuKey() {
    // Without a usable row for the selected item, the menu is asked for at the control's centre.
    // From there it takes the same way as a hold.
    const QRect item = itemRect(selectedItem());
    held(mapToGlobal(item.isEmpty() ? rect().center() : item.center()));
}

void TreeControl::startTapEdit(TreeItem item) {
    // Just one tap is waited for: a new one replaces the item and starts the time afresh.
    tapEditItem_ = item;
    tapEditTimer_.start();
}

void TreeControl::held(QPoint screenPos) {
    // The press and the waiting tap edit are dropped before the handler runs. A menu it opens may
    // run its own event loop, in which the timer could otherwise start an edit.
    view_->cancelPress();
    cancelTapEdit();
    if (handler_)
        handler_->gesture(GN_CONTEXTMENU, screenPos);
}

} // namespace pf
