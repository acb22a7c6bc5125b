#include "platform/tree/TreeModel.hpp"

namespace pf {

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TreeModel::~TreeModel() = default;

TreeModel::Node* TreeModel::find(TreeItem item) const {
    return item ? nodes_.value(item.id(), nullptr) : nullptr;
}

TreeModel::Node* TreeModel::insert(Node* parent, const QString& text, int row) {
    if (nodes_.isEmpty() && !holding_) {
        // The view shows an empty model: keep it so until publish().
        holding_ = true;
        emit publishRequested();
    }
    auto node = std::make_unique<Node>();
    node->item = TreeItem(nextId_++);
    node->text = text;
    node->parent = parent;
    const int count = static_cast<int>(parent->children.size());
    node->row = row < 0 || row > count ? count : row;
    Node* raw = node.get();
    if (!holding_)
        beginInsertRows(indexOf(parent), raw->row, raw->row);
    parent->children.insert(parent->children.begin() + raw->row, std::move(node));
    for (int i = raw->row + 1; i <= count; ++i)
        parent->children[i]->row = i;
    nodes_.insert(raw->item.id(), raw);
    if (!holding_)
        endInsertRows();
    return raw;
}

void TreeModel::forget(Node* node) {
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        nodes_.remove(current->item.id());
        for (const auto& child : current->children)
            pending.push_back(child.get());
    }
}

void TreeModel::remove(Node* node) {
    Node* parent = node->parent;
    const int row = node->row;
    if (!holding_)
        beginRemoveRows(indexOf(parent), row, row);
    forget(node);
    parent->children.erase(parent->children.begin() + row);
    for (int i = row; i < static_cast<int>(parent->children.size()); ++i)
        parent->children[i]->row = i;
    if (!holding_)
        endRemoveRows();
}

void TreeModel::clear() {
    if (!holding_)
        beginResetModel();
    root_.children.clear();
    // A cleared tree is usually rebuilt at once to about its old size: keep the table's room.
    const qsizetype size = nodes_.size();
    nodes_.clear();
    nodes_.reserve(size);
    if (!holding_)
        endResetModel();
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
    beginResetModel();
    endResetModel();
}

QModelIndex TreeModel::indexOf(const Node* node) const {
    if (!node || node == &root_ || holding_)
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

TreeModel::Node* TreeModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

bool TreeModel::isWithin(const Node* node, const Node* ancestor) {
    for (; node; node = node->parent)
        if (node == ancestor)
            return true;
    return false;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || holding_)
        return {};
    const Node* owner = parent.isValid() ? nodeAt(parent) : &root_;
    if (row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, 0, owner->children[row].get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeAt(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (holding_ || parent.column() > 0)
        return 0;
    const Node* owner = parent.isValid() ? nodeAt(parent) : &root_;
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
