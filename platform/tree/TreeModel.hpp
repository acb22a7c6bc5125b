#pragma once

#include "platform/tree/SlotArray.hpp"
#include "platform/tree/SlotList.hpp"
#include "platform/tree/TreeItem.hpp"
#include "platform/tree/TreeOutline.hpp"

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace pf {

/// The items of a TreeControl, kept in insertion order, as a model for its view.
///
/// The items live side by side in one table of slots (slot 0 is the invisible root): a
/// handle finds its node by its slot, and the slots of removed items, and of a whole cleared
/// tree, are filled again by the next inserts, so a rebuild reuses the room of the tree it
/// replaces instead of freeing and allocating every item.
///
/// Building a tree from empty is the common case (a full rebuild), so inserts into an empty
/// tree are held back: the view keeps seeing an empty model until publish() shows them all
/// with a single reset. Anything that needs the view's rows publishes first.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        QString text;
        SlotList children;
        TreeItem item; ///< null for the root and for a free slot
        std::uint32_t parent = 0;
        int row = 0;
        int stateImage = 0;
        bool expanded = false;
    };

    /// The role that carries an item's state image index.
    static constexpr int StateImageRole = Qt::UserRole + 1;

    explicit TreeModel(QObject* parent = nullptr);
    ~TreeModel() override;

    /// The invisible node above the top level.
    Node* root() { return &nodes_[0]; }
    const Node* root() const { return &nodes_[0]; }
    /// The node of `item`; nullptr for null or removed items.
    Node* find(TreeItem item) const;
    int count() const { return count_; }

    /// The node above `node`; nullptr for the root.
    Node* parentOf(const Node* node) const;
    /// Child `row` of `node` (which must have it).
    Node* childAt(const Node* node, int row) const;

    /// Adds a node with `text` and state image `stateImage` as child `row` of `parent` (-1:
    /// after the last child).
    Node* insert(Node* parent, const QString& text, int row, int stateImage);
    /// Removes `node` and everything below it.
    void remove(Node* node);
    /// Removes every node.
    void clear();
    /// Removes every node, handing their texts back.
    TreeOutline takeOutline();
    void setText(Node* node, const QString& text);
    void setStateImage(Node* node, int index);

    /// Shows held-back inserts to the view (one reset); nothing when none are held.
    void publish();
    bool isHolding() const { return holding_; }

    QModelIndex indexOf(const Node* node) const;
    Node* nodeAt(const QModelIndex& index) const;
    /// True when `node` is `ancestor` or lies below it.
    bool isWithin(const Node* node, const Node* ancestor) const;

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
    /// A free slot for a new node: a removed item's, else the next of a cleared tree's, else
    /// a new one.
    std::uint32_t takeSlot();
    void vacate(std::uint32_t slot, bool keepRoom);
    /// Forgets every node but the root, whose slots must all be vacated already.
    void forgetAll();
    void changed(Node* node, int role);
    /// Lets go of the slots past the last one in use (a rebuilt tree smaller than the old).
    void trim();

    // mutable: handles are looked up from const members, and the table never changes then.
    mutable SlotArray<Node> nodes_;
    std::vector<std::uint32_t> freed_; ///< slots below next_ given back by remove()
    std::uint32_t next_ = 1;           ///< slots from here on are free
    std::uint64_t serial_ = 0;
    int count_ = 0;
    bool holding_ = false;
};

} // namespace pf
