#include "platform/storage/RenameWithoutReplacing.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace pf {

bool renameWithoutReplacing(int fromDir, const char* fromName, int toDir, const char* toName,
                            bool isFile) {
    if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL also means "a folder into itself"; only a file can take the fallback.
    const bool unsupported = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    if (!unsupported || !isFile)
        return false;
    // link() never replaces: it fails with EEXIST when anything is at the target.
    if (::linkat(fromDir, fromName, toDir, toName, 0) != 0)
        return false;
    if (::unlinkat(fromDir, fromName, 0) != 0) {
        const int saved = errno;
        ::unlinkat(toDir, toName, 0);
        errno = saved;
        return false;
    }
    return true;
}

} // namespace pf
