#include "platform/storage/StoragePath.hpp"

#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"

#include <QList>
#include <fcntl.h>

namespace pf {

std::optional<StoragePath> StoragePath::parse(const QString& devicePath) {
    if (!devicePath.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    StoragePath path;
    if (devicePath.size() == 1)
        return path;
    for (const QStringView part : QStringView(devicePath).mid(1).split(QLatin1Char('\\'))) {
        if (!Storage::isHostName(part))
            return std::nullopt;
        path.parts_.push_back(part.toUtf8().toStdString());
    }
    return path;
}

const std::string& StoragePath::leaf() const {
    static const std::string none;
    return parts_.empty() ? none : parts_.back();
}

std::filesystem::path StoragePath::host() const {
    std::filesystem::path result = Device::storageRoot();
    for (const std::string& part : parts_)
        result /= part;
    return result;
}

UniqueFd StoragePath::openPrefix(std::size_t count) const {
    // Without an opened device the root would be relative to the working folder.
    if (Device::folder().empty()) {
        errno = ENOENT;
        return {};
    }
    // Folders on the way are only passed through (O_PATH); the last one is opened for reading.
    // A link to a folder is followed, as a file manager does; the components themselves are
    // checked names, so only a link someone placed in the storage leads outside it.
    const auto flags = [count](std::size_t depth) {
        return (depth < count ? O_PATH : O_RDONLY) | O_DIRECTORY | O_CLOEXEC;
    };
    UniqueFd folder(::open(Device::storageRoot().c_str(), flags(0)));
    for (std::size_t i = 0; i < count && folder.isValid(); ++i)
        folder = UniqueFd(::openat(folder.get(), parts_[i].c_str(), flags(i + 1)));
    return folder;
}

} // namespace pf
