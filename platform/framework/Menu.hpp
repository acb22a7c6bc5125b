#pragma once

#include <QString>
#include <vector>

namespace pf {

/// A menu as data: a resource describes one, and each loading makes a fresh copy whose
/// items can be grayed and checked before it is shown.
class Menu {
public:
    struct Item {
        int id = 0; ///< command id; 0 for a separator or a pop-up
        QString text;
        bool separator = false;
        bool grayed = false;
        bool checked = false;
        std::vector<Item> popup; ///< the items of a pop-up; empty for a command
    };

    Menu() = default;
    explicit Menu(std::vector<Item> items) : items_(std::move(items)) {}

    static Item command(int id, const QString& text, bool grayed = false);
    static Item separatorItem();
    static Item popupItem(const QString& text, std::vector<Item> items);

    const std::vector<Item>& items() const { return items_; }
    std::vector<Item>& items() { return items_; }

    /// The pop-up at `index` as a menu of its own (empty when there is none).
    Menu subMenu(int index) const;

    /// Grays or enables the item with command `id`, at any depth. False when there is none.
    bool enableItem(int id, bool enabled);
    /// Radio-checks `id` within the ids first..last (unchecking the rest of the group).
    /// An `id` outside the group unchecks the whole group. False when no item is in the group.
    bool checkRadioItem(int first, int last, int id);

    /// The item with command `id`, at any depth; nullptr when there is none.
    const Item* find(int id) const;

private:
    std::vector<Item> items_;
};

} // namespace pf
