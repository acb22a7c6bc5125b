#include "platform/tree/TreeModel.hpp"

namespace pf {

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent) {
    nodes_.resize(1); // the root
}

TreeModel::~TreeModel() = default;

TreeModel::Node* TreeModel::find(TreeItem item) const {
    const std::uint32_t slot = item.slot();
    if (slot == 0 || slot >= nodes_.size())
        return nullptr;
    Node& node = nodes_[slot];
    return node.item == item ? &node : nullptr;
}

TreeModel::Node* TreeModel::parentOf(const Node* node) const {
    return node->item ? &nodes_[node->parent] : nullptr;
}

TreeModel::Node* TreeModel::childAt(const Node* node, int row) const {
    return &nodes_[node->children[static_cast<std::uint32_t>(row)]];
}

std::uint32_t TreeModel::takeSlot() {
    if (!freed_.empty()) {
        const std::uint32_t slot = freed_.back();
        freed_.pop_back();
        return slot;
    }
    if (next_ >= nodes_.size())
        nodes_.resize(next_ + 1);
    return next_++;
}

void TreeModel::vacate(std::uint32_t slot, bool keepRoom) {
    Node& node = nodes_[slot];
    node.text = QString();
    if (keepRoom)
        node.children.clear();
    else
        node.children.release();
    node.item = {};
    node.parent = 0;
    node.row = 0;
    node.stateImage = 0;
    node.expanded = false;
}

TreeModel::Node* TreeModel::insert(Node* parent, const QString& text, int row, int stateImage) {
    if (count_ == 0 && !holding_) {
        // The view shows an empty model: keep it so until publish().
        holding_ = true;
        emit publishRequested();
    }
    const std::uint32_t slot = takeSlot(); // the table never moves a node: `parent` stays
    Node& node = nodes_[slot];
    node.item = TreeItem::of(slot, ++serial_);
    node.text = text;
    node.stateImage = stateImage;
    node.parent = parent->item.slot();
    const int count = static_cast<int>(parent->children.size());
    node.row = row < 0 || row > count ? count : row;
    if (!holding_)
        beginInsertRows(indexOf(parent), node.row, node.row);
    parent->children.insert(static_cast<std::uint32_t>(node.row), slot);
    for (int i = node.row + 1; i <= count; ++i)
        childAt(parent, i)->row = i;
    ++count_;
    if (!holding_)
        endInsertRows();
    return &node;
}

void TreeModel::remove(Node* node) {
    Node* parent = parentOf(node);
    const int row = node->row;
    if (!holding_)
        beginRemoveRows(indexOf(parent), row, row);
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<std::uint32_t> pending{node->item.slot()};
    while (!pending.empty()) {
        const std::uint32_t slot = pending.back();
        pending.pop_back();
        const SlotList& children = nodes_[slot].children;
        pending.insert(pending.end(), children.begin(), children.end());
        vacate(slot, false);
        freed_.push_back(slot);
        --count_;
    }
    parent->children.erase(static_cast<std::uint32_t>(row));
    for (int i = row; i < static_cast<int>(parent->children.size()); ++i)
        childAt(parent, i)->row = i;
    if (!holding_)
        endRemoveRows();
}

void TreeModel::clear() {
    if (!holding_)
        beginResetModel();
    // The slots keep the room of their child lists: a cleared tree is usually rebuilt at once
    // to about the same shape, in the same order.
    for (std::uint32_t slot = 1; slot < next_; ++slot)
        if (nodes_[slot].item)
            vacate(slot, true);
    forgetAll();
    if (!holding_)
        endResetModel();
}

void TreeModel::forgetAll() {
    root()->children.clear();
    freed_.clear();
    next_ = 1;
    count_ = 0;
}

TreeOutline TreeModel::takeOutline() {
    if (!holding_)
        beginResetModel();
    // Level by level: the slots in the order the outline lists them, each node's children
    // added after everything before them. Each node is vacated as it is taken (keeping the
    // room of its child list, as clear() does), so the tree is gone in one pass over it.
    std::vector<std::uint32_t> order(root()->children.begin(), root()->children.end());
    order.reserve(static_cast<std::size_t>(count_));
    TreeOutline outline(root()->children.size(), static_cast<std::size_t>(count_));
    for (std::size_t at = 0; at < order.size(); ++at) {
        Node& node = nodes_[order[at]];
        order.insert(order.end(), node.children.begin(), node.children.end());
        outline.add(std::move(node.text), node.children.size());
        vacate(order[at], true);
    }
    forgetAll();
    if (!holding_)
        endResetModel();
    return outline;
}

void TreeModel::trim() {
    if (freed_.empty())
        nodes_.resize(next_);
}

void TreeModel::setText(Node* node, const QString& text) {
    node->text = text;
    changed(node, Qt::DisplayRole);
}

void TreeModel::setStateImage(Node* node, int index) {
    if (node->stateImage == index)
        return;
    node->stateImage = index;
    changed(node, StateImageRole);
}

void TreeModel::changed(Node* node, int role) {
    if (holding_)
        return;
    const QModelIndex at = indexOf(node);
    emit dataChanged(at, at, {role});
}

void TreeModel::publish() {
    if (!holding_)
        return;
    // Cleared first, so that nothing the reset sets off can publish again.
    holding_ = false;
    trim(); // the tree is built: what the old one held past it goes
    beginResetModel();
    endResetModel();
}

QModelIndex TreeModel::indexOf(const Node* node) const {
    if (!node || node == root() || holding_)
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

TreeModel::Node* TreeModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

bool TreeModel::isWithin(const Node* node, const Node* ancestor) const {
    for (; node; node = parentOf(node))
        if (node == ancestor)
            return true;
    return false;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || holding_)
        return {};
    const Node* owner = parent.isValid() ? nodeAt(parent) : root();
    if (row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, 0, childAt(owner, row));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeAt(child);
    return node ? indexOf(parentOf(node)) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (holding_ || parent.column() > 0)
        return 0;
    const Node* owner = parent.isValid() ? nodeAt(parent) : root();
    return static_cast<int>(owner->children.size());
}

int TreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node->text;
    case StateImageRole:
        return node->stateImage;
    default:
        return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    return nodeAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace pf
