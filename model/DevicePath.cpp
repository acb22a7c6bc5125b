/*
 * Works on the text of a path alone, with the backslash as separator, and never asks the storage.
 * The special case throughout is the root, which already ends in the separator: child() adds none
 * after it, and isWithin() and movedUnder() expect none. movedUnder() builds on both, testing with
 * isWithin() and joining the rest with child().
 */
#include "model/DevicePath.hpp"

DevicePath DevicePath::parent() const {
    const qsizetype cut = path_.lastIndexOf(u'\\');
    // The root's parent is the root itself, so a climb cannot wait for an empty path.
    if (cut < 0)
        return {};
    return DevicePath(cut == 0 ? QStringLiteral("\\") : path_.left(cut));
}

QString DevicePath::lastComponent() const {
    return path_.mid(path_.lastIndexOf(u'\\') + 1);
}

DevicePath DevicePath::child(QStringView name) const {
    // Made at its size at once: a scan makes one for every folder it enters.
    const bool separated = path_.endsWith(u'\\');
    QString path;
    path.reserve(path_.size() + (separated ? 0 : 1) + name.size());
    path += path_;
    if (!separated)
        path += u'\\';
    path += name;
    return DevicePath(std::move(path));
}

bool DevicePath::joins(QStringView path, QStringView folder, QStringView name) {
    const qsizetype gap = folder.endsWith(u'\\') ? 0 : 1;
    // The size test comes first: it keeps the index in range.
    return path.size() == folder.size() + gap + name.size() && path.startsWith(folder) &&
           (gap == 0 || path[folder.size()] == u'\\') && path.endsWith(name);
}

bool DevicePath::isWithin(const DevicePath& folder) const {
    const QString& above = folder.path_;
    if (path_ == above)
        return true;
    // An empty text is a prefix of every path, yet holds only itself.
    if (above.isEmpty() || !path_.startsWith(above))
        return false;
    // The root "\" ends in the separator; any other folder is followed by one.
    return above.endsWith(u'\\') || path_[above.size()] == u'\\';
}

std::optional<DevicePath> DevicePath::movedUnder(const DevicePath& from,
                                                 const DevicePath& to) const {
    if (!isWithin(from))
        return std::nullopt;
    if (path_ == from.path_)
        return to;
    // With "\A\B\C" moved from "\A" to "\D", the rest is "B\C" and the result "\D\B\C".
    return to.child(
        QStringView(path_).mid(from.path_.size() + (from.path_.endsWith(u'\\') ? 0 : 1)));
}
