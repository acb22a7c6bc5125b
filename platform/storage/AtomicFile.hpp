#pragma once

#include "platform/storage/UniqueFd.hpp"

#include <QByteArrayView>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace pf {

/// Writes a file of the storage as a whole (made by `Storage::createForWriting`).
///
/// The bytes go to a temporary file in the target's folder; `commit` syncs it and renames it
/// over the target, then syncs the folder. Until then, and whenever a step fails, the old
/// file stays as it was. Destroying the writer without a commit aborts it.
class AtomicFile {
public:
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    /// Appends `bytes`; after a failure the writer only aborts.
    bool write(QByteArrayView bytes);
    /// Puts the written content in place of the target. False when it was not put in place
    /// (the old file stays whole) or, rarely, when the folder could not be synced after it.
    bool commit();
    /// As commit, but only while `targetUnchanged` says the target is still the file the
    /// caller last saw. It is asked after the sync, right before the rename, so another
    /// program's change is caught up to the last moment POSIX lets one look. When it says no,
    /// nothing is put in place (the target stays as the other program left it), the temporary
    /// file is removed and error() is ECANCELED.
    bool commitIfUnchanged(const std::function<bool()>& targetUnchanged);
    /// Puts the written content at the target only when nothing is there (copies, conflict
    /// copies): never replaces a file. False (and aborted) otherwise, with EEXIST.
    bool commitWithoutReplacing();
    /// The system error code of the failure, 0 while none happened.
    int error() const { return error_; }

    /// True for the host name of a temporary file ("`.quillery-*.tmp`"), such as one left
    /// behind by a save that was interrupted.
    static bool isTemporaryName(std::string_view hostName);

    /// Runs `hook` in every replacing commit after the written file is synced and before the
    /// target is looked at again and replaced, with the target's host name (its last
    /// component): tests stand another program's write into that moment with it. An empty hook
    /// (the program's) runs nothing.
    static void setBeforeReplacing(std::function<void(std::string_view target)> hook);

private:
    friend class Storage;
    AtomicFile(UniqueFd folder, UniqueFd file, std::string tempName, std::string target);
    /// Creates a temporary file in `folder`, or nullopt with errno set.
    static std::optional<AtomicFile> start(UniqueFd folder, std::string target);
    /// Syncs and closes the temporary file; false (and aborted) when that fails.
    bool finish();
    /// Removes the temporary file; the target is never touched.
    void abort();
    /// Puts the file in place, replacing the target or never; `targetUnchanged` (for a
    /// replacing commit) is asked right before the rename.
    bool publish(bool replace, const std::function<bool()>& targetUnchanged = {});
    /// Gives the temporary file the permissions, owner and group of the file it replaces;
    /// false when there is none or they could not all be given.
    bool keepAttributesOfTarget();
    /// Gives the temporary file the permissions, the owner where this program may set it, and
    /// the group of a file whose status is `st`.
    bool takeAttributes(const struct ::stat& st);
    /// Gives the temporary file the access and modification times in `st`; called after the
    /// last write, which would move them on.
    bool takeTimes(const struct ::stat& st);
    bool fail();

    UniqueFd folder_;
    UniqueFd file_;
    std::string tempName_;
    std::string target_;
    bool pending_ = true;
    int error_ = 0;
};

} // namespace pf
