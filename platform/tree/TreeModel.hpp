#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QAbstractItemModel>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace pf {

/// The items of a TreeControl, kept in insertion order, as a model for its view.
///
/// Building a tree from empty is the common case (a full rebuild), so inserts into an empty
/// tree are held back: the view keeps seeing an empty model until publish() shows them all
/// with a single reset. Anything that needs the view's rows publishes first.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        TreeItem item;
        QString text;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        int row = 0;
        int stateImage = 0;
        bool expanded = false;
    };

    /// The role that carries an item's state image index.
    static constexpr int StateImageRole = Qt::UserRole + 1;

    explicit TreeModel(QObject* parent = nullptr);
    ~TreeModel() override;

    /// The invisible node above the top level.
    Node* root() { return &root_; }
    /// The node of `item`; nullptr for null or removed items.
    Node* find(TreeItem item) const;
    int count() const { return static_cast<int>(nodes_.size()); }

    /// Adds a node with `text` as child `row` of `parent` (-1: after the last child).
    Node* insert(Node* parent, const QString& text, int row = -1);
    /// Removes `node` and everything below it.
    void remove(Node* node);
    /// Removes every node.
    void clear();
    void setText(Node* node, const QString& text);
    void setStateImage(Node* node, int index);

    /// Shows held-back inserts to the view (one reset); nothing when none are held.
    void publish();
    bool isHolding() const { return holding_; }

    QModelIndex indexOf(const Node* node) const;
    Node* nodeAt(const QModelIndex& index) const;
    /// True when `node` is `ancestor` or lies below it.
    static bool isWithin(const Node* node, const Node* ancestor);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    /// Inserts are being held back; publish() should follow once control returns to the
    /// event loop.
    void publishRequested();

private:
    void forget(Node* node);
    void changed(Node* node, int role);

    Node root_;
    QHash<quintptr, Node*> nodes_;
    quintptr nextId_ = 1;
    bool holding_ = false;
};

} // namespace pf
