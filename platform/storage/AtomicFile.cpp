#include "platform/storage/AtomicFile.hpp"

#include "platform/storage/RenameWithoutReplacing.hpp"
#include "platform/storage/SyncFolder.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

constexpr std::string_view tempPrefix = ".quillery-";
constexpr std::string_view tempSuffix = ".tmp";

std::string randomTempName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return std::string(tempPrefix) + digits + std::string(tempSuffix);
}

// The hook of setBeforeReplacing; commits of other threads read it while a test sets it.
std::mutex hookMutex;
std::function<void(std::string_view)> beforeReplacingHook;

void runBeforeReplacing(std::string_view target) {
    std::function<void(std::string_view)> hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = beforeReplacingHook;
    }
    if (hook)
        hook(target);
}

} // namespace

void AtomicFile::setBeforeReplacing(std::function<void(std::string_view target)> hook) {
    const std::lock_guard lock(hookMutex);
    beforeReplacingHook = std::move(hook);
}

bool AtomicFile::isTemporaryName(std::string_view hostName) {
    return hostName.size() > tempPrefix.size() + tempSuffix.size() &&
           hostName.starts_with(tempPrefix) && hostName.ends_with(tempSuffix);
}

AtomicFile::AtomicFile(UniqueFd folder, UniqueFd file, std::string tempName, std::string target)
    : folder_(std::move(folder)), file_(std::move(file)), tempName_(std::move(tempName)),
      target_(std::move(target)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)),
      tempName_(std::move(other.tempName_)), target_(std::move(other.target_)),
      pending_(std::exchange(other.pending_, false)), error_(other.error_) {}

AtomicFile::~AtomicFile() {
    abort();
}

std::optional<AtomicFile> AtomicFile::start(UniqueFd folder, std::string target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = randomTempName();
        // 0666 before the umask: the permissions of any newly created file.
        UniqueFd file(::openat(folder.get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isValid())
            return AtomicFile(std::move(folder), std::move(file), std::move(name),
                              std::move(target));
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool AtomicFile::write(QByteArrayView bytes) {
    if (!pending_ || !file_.isValid()) {
        error_ = error_ ? error_ : EBADF;
        return false;
    }
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(file_.get(), data, static_cast<size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        data += done;
        left -= done;
    }
    return true;
}

bool AtomicFile::finish() {
    if (!pending_ || !file_.isValid()) {
        error_ = error_ ? error_ : EBADF;
        return false;
    }
    if (::fsync(file_.get()) != 0)
        return fail();
    // close() reports late write errors of some file systems.
    if (::close(file_.release()) != 0)
        return fail();
    return true;
}

bool AtomicFile::commit() {
    return publish(true);
}

bool AtomicFile::commitIfUnchanged(const std::function<bool()>& targetUnchanged) {
    return publish(true, targetUnchanged);
}

bool AtomicFile::commitWithoutReplacing() {
    return publish(false);
}

bool AtomicFile::publish(bool replace, const std::function<bool()>& targetUnchanged) {
    // A replaced file keeps its permissions and, where this program may set it, its owner;
    // the new file is written all the same when they cannot be kept.
    if (replace && pending_)
        keepAttributesOfTarget();
    if (!finish())
        return false;
    if (replace)
        runBeforeReplacing(target_);
    // The last look before the rename: between it and the rename no call of POSIX can tell
    // another program's replacing from ours.
    if (replace && targetUnchanged && !targetUnchanged()) {
        errno = ECANCELED;
        return fail();
    }
    const bool placed =
        replace ? ::renameat(folder_.get(), tempName_.c_str(), folder_.get(), target_.c_str()) == 0
                : renameWithoutReplacing(folder_.get(), tempName_.c_str(), folder_.get(),
                                         target_.c_str(), true);
    if (!placed)
        return fail();
    pending_ = false;
    if (!syncFolder(folder_.get())) {
        error_ = errno;
        return false;
    }
    return true;
}

bool AtomicFile::keepAttributesOfTarget() {
    struct stat st {};
    if (!file_.isValid() ||
        ::fstatat(folder_.get(), target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    return takeAttributes(st);
}

bool AtomicFile::takeAttributes(const struct ::stat& st) {
    if (!file_.isValid())
        return false;
    // The owner first: changing it clears the set-id bits that the mode then sets again. Only
    // a privileged program may give a file away; otherwise the group is kept where it can be.
    const bool owned = ::fchown(file_.get(), st.st_uid, st.st_gid) == 0 ||
                       ::fchown(file_.get(), static_cast<uid_t>(-1), st.st_gid) == 0;
    return ::fchmod(file_.get(), st.st_mode & 07777) == 0 && owned;
}

bool AtomicFile::takeTimes(const struct ::stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return file_.isValid() && ::futimens(file_.get(), times) == 0;
}

bool AtomicFile::fail() {
    error_ = errno;
    abort();
    return false;
}

void AtomicFile::abort() {
    if (!pending_)
        return;
    pending_ = false;
    file_.reset();
    const int saved = errno;
    ::unlinkat(folder_.get(), tempName_.c_str(), 0);
    errno = saved;
}

} // namespace pf
