#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pf {

/// The texts of a tree that was taken down (TreeControl::takeAllItems), kept for the rebuild
/// that follows: each item's children side by side, so that a rebuild can offer the old texts
/// of one item's children to whatever makes the new children, which then take the old strings
/// wherever they did not change instead of making new ones.
class TreeOutline {
public:
    /// An item of the old tree: where its children lie.
    struct Item {
        std::uint32_t firstChild = 0;
        std::uint32_t childCount = 0;
    };

    /// No items.
    TreeOutline() = default;
    /// An outline of `itemCount` items, `topCount` of them at the top level, to be given by
    /// add() top level first, then each item's children together, in the order of their
    /// parents.
    TreeOutline(std::uint32_t topCount, std::size_t itemCount)
        : top_{0, topCount}, next_(topCount) {
        texts_.reserve(itemCount);
        items_.reserve(itemCount);
    }
    /// The next item: its text and how many children it has.
    void add(QString text, std::uint32_t childCount) {
        texts_.push_back(std::move(text));
        items_.push_back({next_, childCount});
        next_ += childCount;
    }

    /// The top level, as an item whose children are the top-level items.
    Item top() const { return top_; }
    /// The texts of the children of `item`, in order.
    std::span<const QString> childTexts(Item item) const {
        return std::span<const QString>(texts_).subspan(item.firstChild, item.childCount);
    }
    /// The same, for the rebuild to move the texts it takes out of the outline.
    std::span<QString> childTexts(Item item) {
        return std::span<QString>(texts_).subspan(item.firstChild, item.childCount);
    }
    /// Child `index` of `item` (which must have it).
    Item child(Item item, std::uint32_t index) const { return items_[item.firstChild + index]; }
    std::size_t size() const { return texts_.size(); }

private:
    std::vector<QString> texts_;
    std::vector<Item> items_; ///< beside texts_: where the children of each lie
    Item top_;
    std::uint32_t next_ = 0; ///< where the children of the next item added lie
};

} // namespace pf
