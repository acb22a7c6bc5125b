/*
 * Holds the process's one device folder in static state and does the file work inside it. A
 * successful open() sets that folder, and the storage, recovery and snapshot paths are all built
 * from it, so open() comes first. keepRecovered() and replaceFile() both write through
 * writeNewFile(), which refuses to touch an existing file: the first then tries another name, the
 * second writes beside its target and renames over it. endedSnapshots() and recoveryCopies() find
 * what was left on disk, and readFile() loads such a file.
 */
#include "platform/device/Device.hpp"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pf {

// Empty until open() succeeds, which keepRecovered() takes as having no device to write to.
std::filesystem::path Device::current_;
bool Device::created_ = false;

bool Device::open(const std::filesystem::path& folder, std::error_code* why) {
    std::error_code ec;
    // Looking up a new folder may report "not found" here; kept apart from `ec`, which stands for
    // a real failure below.
    std::error_code missing;
    // A link counts as there, even one that leads nowhere: no welcome note is written through it.
    const bool existed =
        std::filesystem::exists(std::filesystem::symlink_status(folder / "Storage", missing));
    // A folder made in place of a link's missing target would hide where the notes are.
    if (!danglingStorageLink(folder))
        std::filesystem::create_directories(folder / "Storage" / "My Documents", ec);
    // A folder that is there but cannot be written to cannot hold settings or notes either.
    if (!ec && ::access(folder.c_str(), W_OK | X_OK) != 0)
        ec = std::error_code(errno, std::generic_category());
    // Returning before the statics are assigned leaves an earlier device current when this one
    // fails.
    if (ec) {
        if (why)
            *why = ec;
        return false;
    }
    // Made absolute so that a later change of working directory does not move the device; the path
    // as given serves if that fails.
    current_ = std::filesystem::absolute(folder, ec);
    if (ec)
        current_ = folder;
    created_ = !existed;
    return true;
}

std::optional<Device::DanglingLink>
Device::danglingStorageLink(const std::filesystem::path& folder) {
    // The outer link comes first, since the inner path can only be looked up through it.
    for (const std::filesystem::path& link :
         {folder / "Storage", folder / "Storage" / "My Documents"}) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(link, ec))
            continue;
        struct stat target {};
        // stat() follows the link, so these errors mean that its target is missing or the links
        // form a loop. Another error, such as EACCES, does not show that the target is gone, and
        // the link is passed over.
        if (::stat(link.c_str(), &target) == 0 ||
            (errno != ENOENT && errno != ENOTDIR && errno != ELOOP))
            continue;
        // A relative target counts from the link's own directory: /d/Storage leading to
        // ../usb/notes gives /usb/notes. An absolute one replaces the parent in the join.
        const std::filesystem::path to = std::filesystem::read_symlink(link, ec);
        return DanglingLink{link, (link.parent_path() / to).lexically_normal()};
    }
    return std::nullopt;
}

std::filesystem::path Device::defaultFolder() {
    // A variable that is set but empty counts as unset; without HOME too, the path starts at the
    // working directory.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Quillery";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "Quillery";
}

const std::filesystem::path& Device::folder() {
    return current_;
}

namespace {

// Writes all of `bytes` to a file created at `path`; false (with the file removed) on failure,
// and false without touching anything when something is already there.
bool writeNewFile(const std::filesystem::path& path, QByteArrayView bytes, bool& taken) {
    taken = false;
    // O_EXCL makes the check and the creation one step, so no other program can slip a file in
    // between; a link at `path` also counts as taken.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        taken = errno == EEXIST;
        return false;
    }
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write may accept only part of the bytes, so the loop goes on from where it stopped;
        // zero bytes accepted counts as failure, which keeps it from spinning.
        ok = n > 0;
        if (ok) {
            at += n;
            left -= n;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

} // namespace

std::optional<std::filesystem::path> Device::keepRecovered(const QString& fileName,
                                                           QByteArrayView bytes) {
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)) || current_.empty())
        return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(recoveryFolder(), ec);
    if (ec)
        return std::nullopt;
    // Only the last dot splits, and a leading one does not: "a.b.pwi" becomes "a.b (2).pwi", while
    // ".pwi" becomes ".pwi (2)".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? fileName
                                    : stem + QStringLiteral(" (") + QString::number(n) +
                                          QLatin1Char(')') + extension;
        const std::filesystem::path path = recoveryFolder() / name.toStdString();
        bool taken = false;
        if (writeNewFile(path, bytes, taken))
            return path;
        // Another name helps only against a name clash; a full disk or missing permission would
        // fail for each of them.
        if (!taken)
            return std::nullopt;
    }
    return std::nullopt;
}

// The temporary file sits in the target's own directory because rename() is atomic only within one
// file system. A leftover of the same name, from an earlier process with this id, is removed
// first, or the exclusive creation would fail.
bool Device::replaceFile(const std::filesystem::path& path, QByteArrayView bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return false;
    // The process id keeps two programs' temporary files apart; one program writes one at once.
    const std::filesystem::path temp = path.parent_path() / ("." + path.filename().string() + "." +
                                                             std::to_string(::getpid()) + ".tmp");
    ::unlink(temp.c_str());
    bool taken = false;
    if (!writeNewFile(temp, bytes, taken))
        return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new content is in place by now, so the result stays true even if the folder cannot be
    // synced.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

namespace {

// True while a process with this id runs (one of another user counts too).
bool processRuns(pid_t pid) {
    // Signal 0 only tests for the process. Ids of zero or below would address process groups,
    // hence the first check.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

// Call this before the process writes its own snapshot: files under its own id are taken for an
// earlier run's, and would be listed or, if temporary, removed. A missing folder gives an empty
// list.
std::vector<std::filesystem::path> Device::endedSnapshots() {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(snapshotFolder(), ec)) {
        const std::filesystem::path& path = entry.path();
        const bool temporary = path.extension() == ".tmp";
        if ((!temporary && path.extension() != ".snapshot") || !entry.is_regular_file(ec))
            continue;
        // "<pid>.snapshot", or ".<pid>.snapshot.<pid>.tmp" from a write that was cut short.
        const std::string stem = path.stem().string();
        // Both forms end up as a dot and the id: "12.snapshot" gives ".12" from its stem,
        // ".12.snapshot.12.tmp" gives ".12" as the extension of its stem.
        const std::string id =
            temporary ? std::filesystem::path(stem).extension().string() : "." + stem;
        char* end = nullptr;
        const long pid = std::strtol(id.c_str() + 1, &end, 10);
        // Skips names without a pure number as id, and files whose process still runs.
        if (id.size() < 2 || *end != 0 || (pid != ::getpid() && processRuns(pid_t(pid))))
            continue;
        if (temporary)
            std::filesystem::remove(path, ec); // the snapshot it was to replace is whole
        else
            found.emplace_back(entry.last_write_time(ec), path);
    }
    // Pairs compare by time first, then by path when times are equal.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

std::vector<std::filesystem::path> Device::recoveryCopies() {
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder(), ec))
        if (entry.path().extension() == ".pwi" && entry.is_regular_file(ec))
            copies.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the list stable between calls.
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::optional<QByteArray> Device::readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so only this check tells a partial read
    // from a whole one; an empty file gives an empty array, not nullopt.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool Device::isNew() {
    // Tells whether the last successful open() found no `Storage` entry; false before that.
    return created_;
}

} // namespace pf
