/*
 * Builds, searches and changes a menu held as a tree of items. What makes an item a pop-up is a
 * non-empty popup list, and ids are compared only on items that are neither pop-ups nor
 * separators. The public calls by id hand over to two recursive helpers that walk the tree.
 */
#include "platform/framework/Menu.hpp"

namespace pf {
namespace {

// Goes depth first in menu order, so the first of several equal ids wins. The pointer leads into
// the vector and does not survive adding or removing items there.
Menu::Item* findIn(std::vector<Menu::Item>& items, int id) {
    for (auto& item : items) {
        if (!item.separator && item.popup.empty() && item.id == id)
            return &item;
        if (auto* inner = findIn(item.popup, id))
            return inner;
    }
    return nullptr;
}

bool checkIn(std::vector<Menu::Item>& items, int first, int last, int id) {
    bool any = false;
    for (auto& item : items) {
        if (!item.popup.empty()) {
            // The recursive call stands before the || so that it runs even after an earlier hit;
            // otherwise later pop-ups would keep their old checks.
            any = checkIn(item.popup, first, last, id) || any;
        } else if (!item.separator && item.id >= first && item.id <= last) {
            item.checked = item.id == id;
            any = true;
        }
    }
    return any;
}

} // namespace

Menu::Item Menu::command(int id, const QString& text, bool grayed) {
    Item item;
    item.id = id;
    item.text = text;
    item.grayed = grayed;
    return item;
}

Menu::Item Menu::separatorItem() {
    Item item;
    item.separator = true;
    return item;
}

Menu::Item Menu::popupItem(const QString& text, std::vector<Item> items) {
    Item item;
    item.text = text;
    item.popup = std::move(items);
    return item;
}

Menu Menu::subMenu(int index) const {
    int seen = 0;
    for (const auto& item : items_) {
        if (item.popup.empty())
            continue;
        // Only pop-ups are counted: in command, pop-up A, separator, pop-up B, index 1 is B.
        if (seen++ == index)
            return Menu(item.popup);
    }
    return Menu();
}

bool Menu::enableItem(int id, bool enabled) {
    Item* item = findIn(items_, id);
    if (!item)
        return false;
    item->grayed = !enabled;
    return true;
}

bool Menu::checkRadioItem(int first, int last, int id) {
    return checkIn(items_, first, last, id);
}

const Menu::Item* Menu::find(int id) const {
    return findIn(const_cast<std::vector<Item>&>(items_), id);
}

} // namespace pf
