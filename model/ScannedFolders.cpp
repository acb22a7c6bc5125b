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
    return enterBelow(folder, id, idsAbove(folder));
}

QSet<pf::Storage::FileId> ScannedFolders::idsAbove(const QString& folder) const {
    QSet<pf::Storage::FileId> above;
    for (QString path = parentOf(folder);;) {
        const auto it = ids_.constFind(path);
        if (it == ids_.constEnd())
            return above;
        above.insert(it.value());
        path = parentOf(path);
    }
}

bool ScannedFolders::enterBelow(const QString& folder, pf::Storage::FileId id,
                                const QSet<pf::Storage::FileId>& above) {
    if (above.contains(id))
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

bool ScannedFolders::operator==(const ScannedFolders& other) const {
    if (ids_.size() != other.ids_.size())
        return false;
    // Two scans of the same folders fill their tables in the same order: side by side first,
    // looking entries up only once the orders part.
    for (auto a = ids_.cbegin(), b = other.ids_.cbegin(); a != ids_.cend(); ++a, ++b)
        if (a.key() != b.key() || a.value() != b.value())
            return ids_ == other.ids_;
    return true;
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
