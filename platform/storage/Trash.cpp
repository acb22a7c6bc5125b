/*
 * Moves a host entry into a desktop trash by renaming it, so the trash has to lie on the entry's
 * own file system. find() tries the home trash first and then folders at the top of that file
 * system, and returns an object that holds `files` and `info` open. put() works through those
 * descriptors: it writes the info file, then renames the entry, and removes the info file again
 * when the rename fails. Reasons for failure travel in errno, so they are saved across clean-up
 * calls.
 */
#include "platform/storage/Trash.hpp"

#include "platform/storage/RenameWithoutReplacing.hpp"
#include "platform/system/Clock.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace pf {

namespace {

// The last name tried for `report` is `report.1000`; when that is taken too, put() gives up with
// EEXIST.
constexpr int MaxSameNames = 1000;

// Opens (making it when missing, for the user alone) the folder `name` in `parent`, never
// through a link.
UniqueFd openOrMakeFolder(int parent, const char* name) {
    // EEXIST is no failure yet: the open below decides whether what exists is a real folder, as it
    // refuses a file or a link.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::filesystem::path homeTrash() {
    // An unset or relative XDG_DATA_HOME is passed over in favour of HOME. Without an absolute
    // HOME either, the empty path makes find() skip the home trash.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "share" / "Trash";
}

// The highest folder above `hostPath` that is still on the file system `device`.
std::filesystem::path topFolder(dev_t device, const std::filesystem::path& hostPath) {
    std::filesystem::path top = hostPath.parent_path();
    // Climbs while the parent is on the same device. With a disk mounted at `/media/disk`, the
    // entry `/media/disk/a/b.txt` starts at `/media/disk/a`, moves up to `/media/disk` and stops,
    // because `/media` has another device number.
    for (std::filesystem::path up = top.parent_path(); !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
        // The root is its own parent_path(), so without this check the loop would not end there.
        if (up == up.root_path())
            break;
    }
    return top;
}

bool writeAll(int fd, const std::string& text) {
    const char* at = text.data();
    std::size_t left = text.size();
    // write() may take just part of the text; the rest is offered again from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

Trash::Trash(UniqueFd files, UniqueFd info, std::filesystem::path top)
    : files_(std::move(files)), info_(std::move(info)), top_(std::move(top)) {}

Trash Trash::open(int trash, std::filesystem::path top) {
    UniqueFd files = openOrMakeFolder(trash, "files");
    // `info` is not tried when `files` failed, so errno still holds the first reason.
    UniqueFd info = files.isValid() ? openOrMakeFolder(trash, "info") : UniqueFd();
    return Trash(std::move(files), std::move(info), std::move(top));
}

Trash Trash::find(dev_t device, const std::filesystem::path& hostPath) {
    // The home trash, when it lies on the entry's file system (its parents are the user's).
    if (const std::filesystem::path home = homeTrash(); !home.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(home, ec);
        UniqueFd trash(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        // A rename cannot cross file systems, hence the device check. The empty top makes the info
        // file record an absolute path.
        if (trash.isValid() && ::fstat(trash.get(), &st) == 0 && st.st_dev == device)
            return open(trash.get(), {});
    }
    const std::filesystem::path top = topFolder(device, hostPath);
    UniqueFd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    // topFolder() does not check the device of the entry's own folder, its starting point, so the
    // opened folder is compared here.
    if (!topFd.isValid() || ::fstat(topFd.get(), &st) != 0 || st.st_dev != device) {
        errno = EXDEV;
        return Trash({}, {}, {});
    }
    const std::string uid = std::to_string(::getuid());
    // An administrator's shared trash counts only when sticky and not a link.
    UniqueFd shared(
        ::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (shared.isValid() && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
        UniqueFd own = openOrMakeFolder(shared.get(), uid.c_str());
        // The folder may have existed before and belong to someone else, so its owner is checked
        // before it is used.
        if (own.isValid() && ::fstat(own.get(), &st) == 0 && st.st_uid == ::getuid()) {
            Trash trash = open(own.get(), top);
            if (trash.isValid())
                return trash;
        }
    }
    const std::string name = ".Trash-" + uid;
    UniqueFd own = openOrMakeFolder(topFd.get(), name.c_str());
    if (own.isValid() && ::fstat(own.get(), &st) == 0 && st.st_uid == ::getuid() &&
        st.st_dev == device) {
        Trash trash = open(own.get(), top);
        if (trash.isValid())
            return trash;
    }
    errno = EXDEV;
    return Trash({}, {}, {});
}

// With the top `/media/disk`, `/media/disk/My file.txt` becomes `My%20file.txt`. Encoding goes
// byte by byte, so the UTF-8 letter é gives `%C3%A9`.
std::string Trash::infoPath(const std::filesystem::path& hostPath) const {
    const std::string path =
        top_.empty() ? hostPath.string() : hostPath.lexically_relative(top_).string();
    std::string encoded;
    for (const char c : path) {
        // Where char is signed, bytes above 127 would be negative and print as more than two hex
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("-._~/").find(c) != std::string::npos) {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
    }
    return encoded;
}

bool Trash::put(int folder, const std::string& name, const std::filesystem::path& hostPath,
                bool isFile) const {
    if (!isValid()) {
        errno = EXDEV;
        return false;
    }
    const LocalTime now = Clock::now();
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    const std::string info =
        "[Trash Info]\nPath=" + infoPath(hostPath) + "\nDeletionDate=" + date + "\n";
    // Tries `name`, `name.2`, `name.3` and so on until a name is free in both `info` and `files`.
    for (int n = 1; n <= MaxSameNames; ++n) {
        const std::string trashed = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoName = trashed + ".trashinfo";
        // The info file claims the name first, as the freedesktop.org standard asks.
        UniqueFd infoFd(::openat(info_.get(), infoName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.isValid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = writeAll(infoFd.get(), info) && ::fsync(infoFd.get()) == 0;
        // reset() keeps errno, so the reason for a failed write or sync survives the closing.
        infoFd.reset();
        if (written &&
            renameWithoutReplacing(folder, name.c_str(), files_.get(), trashed.c_str(), isFile)) {
            ::fsync(files_.get());
            ::fsync(folder);
            return true;
        }
        // Saved because unlinkat() may overwrite it. EEXIST leads on to the next name; another
        // reason ends the attempt.
        const int saved = errno;
        ::unlinkat(info_.get(), infoName.c_str(), 0);
        if (saved != EEXIST) {
            errno = saved;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

} // namespace pf
