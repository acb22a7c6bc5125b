#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QHash>
#include <QString>
#include <optional>

/// Which folder or note each tree item shows: item to full path. The handlers of the tree take
/// paths from here, never from an item's text.
class NoteMap {
public:
    /// Inserts the entry of `item` or replaces its path.
    void set(pf::TreeItem item, const QString& path) { paths_.insert(item, path); }
    /// The path of `item`, or nullopt when it has no entry.
    std::optional<QString> lookup(pf::TreeItem item) const;
    /// The item whose path is `path` exactly, or the null item. Looks at every entry.
    pf::TreeItem itemOf(const QString& path) const;
    void remove(pf::TreeItem item) { paths_.remove(item); }
    /// Removes every entry, keeping the room for as many (a rebuilt tree is about as big).
    void removeAll();
    int size() const { return static_cast<int>(paths_.size()); }

private:
    QHash<pf::TreeItem, QString> paths_;
};
