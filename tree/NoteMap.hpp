#pragma once

#include "platform/tree/SlotArray.hpp"
#include "platform/tree/TreeItem.hpp"

#include <QString>
#include <functional>
#include <optional>

/// Which folder or note each tree item shows: item to full path. The handlers of the tree take
/// paths from here, never from an item's text.
///
/// Entries are kept by the slot of their item (see pf::TreeItem), each with its item's handle
/// so that a removed item's handle finds nothing. A scan gives each entry as the folder that
/// holds it and its name, kept as they are: the folder's path is shared by all its entries and
/// the name with the item's text, so a big tree does not hold every full path.
class NoteMap {
public:
    /// Inserts the entry of `item` or replaces its path. An entry of a removed item in the same
    /// slot is taken over.
    void set(pf::TreeItem item, const QString& path) { set(item, path, QString()); }
    /// The same for the entry `name` inside the folder `folder`.
    void set(pf::TreeItem item, const QString& folder, QString name);
    /// The path of `item`, or nullopt when it has no entry.
    std::optional<QString> lookup(pf::TreeItem item) const;
    /// The item whose path is `path` exactly, or the null item. Looks at every entry.
    pf::TreeItem itemOf(const QString& path) const;
    void remove(pf::TreeItem item);
    /// Removes the entries of the items `live` says are gone, keeping the room for as many. A
    /// rebuild of the tree leaves the old entries to the new items, which take about the same
    /// slots, and removes only those none took.
    void removeUnless(const std::function<bool(pf::TreeItem)>& live);
    int size() const { return size_; }

private:
    struct Path {
        pf::TreeItem item; // null: no entry in this slot
        QString folder;    // the whole path when name is empty
        QString name;
        QString joined() const;
        bool operator==(const QString& path) const;
    };
    const Path* find(pf::TreeItem item) const;

    pf::SlotArray<Path> paths_;
    int size_ = 0;
};
