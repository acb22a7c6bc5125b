#pragma once

#include <QString>

/// The folder part of a path: everything before its last backslash (empty without one).
inline QString FolderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    return cut < 0 ? QString() : path.left(cut);
}

/// The path of `name` in `folder`. The device root "\" already ends in the separator.
inline QString ChildPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name;
}

/// The last component of a path: everything after its last backslash.
inline QString LastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'\\') + 1);
}
