#pragma once

namespace pf {

/// Renames `fromName` in folder `fromDir` to `toName` in `toDir` only when nothing is at the
/// target, with no window in which something there could be replaced. Where the file system
/// lacks that rename, a regular file (`isFile`) is hard-linked and then unlinked instead.
/// Returns false with errno set.
bool renameWithoutReplacing(int fromDir, const char* fromName, int toDir, const char* toName,
                            bool isFile);

} // namespace pf
