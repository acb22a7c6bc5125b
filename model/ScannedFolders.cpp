#include "model/ScannedFolders.hpp"

#include "model/DevicePath.hpp"

namespace {

// The folder that holds `path`, "\" for a folder of the device root; empty for the root.
QString parentOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    if (cut == 0 && path.size() > 1)
        return QStringLiteral("\\");
    return cut < 0 ? QString() : path.left(cut);
}

} // namespace

bool ScannedFolders::enter(const QString& folder, pf::Storage::FileId id) {
    for (QString above = parentOf(folder); ids_.contains(above); above = parentOf(above))
        if (ids_.value(above) == id)
            return false;
    ids_.insert(folder, id);
    return true;
}

void ScannedFolders::forgetBelow(const QString& folder) {
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (DevicePath(it.key()).isWithin(DevicePath(folder)))
            it = ids_.erase(it);
        else
            ++it;
    }
}

std::optional<pf::Storage::FileId> ScannedFolders::idOf(const QString& folder) const {
    const auto it = ids_.constFind(folder);
    return it == ids_.constEnd() ? std::nullopt : std::optional(it.value());
}

void ScannedFolders::move(const QString& from, const QString& to) {
    QHash<QString, pf::Storage::FileId> moved;
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (const std::optional<DevicePath> now =
                DevicePath(it.key()).movedUnder(DevicePath(from), DevicePath(to))) {
            moved.insert(now->toString(), it.value());
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    ids_.insert(moved);
}
