#pragma once

#include <QString>
#include <optional>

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

/// Where `path` is after the file or folder at `oldPath` moved to `newPath`: `newPath` itself,
/// or the same place below it; nothing when `path` is neither `oldPath` nor below it.
inline std::optional<QString> MovedPath(const QString& path, const QString& oldPath,
                                        const QString& newPath) {
    if (path == oldPath)
        return newPath;
    if (path.size() > oldPath.size() && path.startsWith(oldPath) && path[oldPath.size()] == u'\\')
        return newPath + path.mid(oldPath.size());
    return std::nullopt;
}
