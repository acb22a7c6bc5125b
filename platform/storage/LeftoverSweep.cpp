/*
 * Walks the storage from its root and unlinks stale temporary files, keeping a stack of open
 * folder descriptors instead of paths. Each folder popped has its entries read, its old
 * temporaries removed, and its subfolders opened relative to it before it is closed. A folder that
 * cannot be opened is skipped, and the count covers only files actually unlinked.
 */
#include "platform/storage/LeftoverSweep.hpp"

#include "platform/device/Device.hpp"
#include "platform/storage/AtomicFile.hpp"
#include "platform/storage/UniqueFd.hpp"

#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pf {

namespace {

using FolderKey = QPair<quint64, quint64>; // device and inode

bool isDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

int LeftoverSweep::run(const QDateTime& start) {
    if (Device::folder().empty())
        return 0;
    const qint64 before = start.toMSecsSinceEpoch();
    int removed = 0;
    QSet<FolderKey> visited;
    std::vector<UniqueFd> pending;
    pending.emplace_back(::open(Device::storageRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (!pending.empty()) {
        UniqueFd folder = std::move(pending.back());
        pending.pop_back();
        struct stat self {};
        if (!folder.isValid() || ::fstat(folder.get(), &self) != 0)
            continue;
        // A folder reached again through a link is swept once, so no cycle can trap the sweep.
        const FolderKey key{quint64(self.st_dev), quint64(self.st_ino)};
        if (visited.contains(key))
            continue;
        visited.insert(key);
        DIR* dir = ::fdopendir(folder.get());
        if (!dir)
            continue;
        // The stream owns the descriptor from here and closedir() closes it; without the release
        // it would be closed twice.
        folder.release();
        std::vector<std::string> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            if (isDot(entry->d_name))
                continue;
            struct stat st {};
            const bool temporary = AtomicFile::isTemporaryName(entry->d_name);
            if (!temporary && entry->d_type != DT_DIR && entry->d_type != DT_LNK &&
                entry->d_type != DT_UNKNOWN)
                continue;
            // A temporary name is judged as the entry itself, so a link bearing one fails the
            // regular-file test below; other names are followed, so a link to a folder counts as a
            // folder.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, temporary ? AT_SYMLINK_NOFOLLOW : 0) !=
                0)
                continue;
            if (temporary) {
                // Cut to whole milliseconds like `before`: 5 s and 1999999 ns give 5001, which is
                // kept when the start is 5001 too.
                const qint64 modified =
                    qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
                if (S_ISREG(st.st_mode) && modified < before &&
                    ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
                    ++removed;
            } else if (S_ISDIR(st.st_mode)) {
                subfolders.emplace_back(entry->d_name);
            }
        }
        // The names are relative to `dir`, so they are opened before it closes; a failed open is
        // dropped when popped.
        for (const std::string& name : subfolders)
            pending.emplace_back(
                ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ::closedir(dir);
    }
    return removed;
}

} // namespace pf
