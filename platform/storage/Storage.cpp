#include "platform/storage/Storage.hpp"

#include "platform/storage/NaturalOrder.hpp"
#include "platform/storage/RenameWithoutReplacing.hpp"
#include "platform/storage/StoragePath.hpp"
#include "platform/storage/SyncFolder.hpp"
#include "platform/storage/Trash.hpp"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pf {

namespace {

thread_local int lastError_ = 0;
thread_local bool lastMoveLeftBoth_ = false;

constexpr std::size_t maxNameBytes = 255; // NAME_MAX of the host file systems
constexpr char refused[] = "\\/:*?\"<>|";

bool succeed() {
    lastError_ = 0;
    return true;
}

bool fail(int code = errno) {
    lastError_ = code;
    return false;
}

std::optional<StoragePath> parse(const QString& path) {
    std::optional<StoragePath> parsed = StoragePath::parse(path);
    if (!parsed)
        fail(EINVAL);
    return parsed;
}

// A path that names something other than the root (which cannot be moved or deleted).
std::optional<StoragePath> parseEntry(const QString& path) {
    std::optional<StoragePath> parsed = parse(path);
    if (parsed && parsed->isRoot()) {
        fail(EBUSY);
        return std::nullopt;
    }
    return parsed;
}

// The last component of a device path.
QStringView lastName(const QString& path) {
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// A path for an entry to be made: its name keeps the portable rule, while the folders on its
// way, made elsewhere, need only be names the host holds.
std::optional<StoragePath> parseNewEntry(const QString& path) {
    std::optional<StoragePath> parsed = parseEntry(path);
    if (parsed && !Storage::isValidName(lastName(path))) {
        fail(EINVAL);
        return std::nullopt;
    }
    return parsed;
}

// The status of whatever is at `path`: a link itself, or with `follow` what it leads to.
std::optional<struct stat> statOf(const QString& path, bool follow) {
    const std::optional<StoragePath> parsed = parse(path);
    if (!parsed)
        return std::nullopt;
    const UniqueFd parent = parsed->openParent();
    if (!parent.isValid()) {
        fail();
        return std::nullopt;
    }
    struct stat st {};
    const int result = parsed->isRoot() ? ::fstat(parent.get(), &st)
                                        : ::fstatat(parent.get(), parsed->leaf().c_str(), &st,
                                                    follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (result != 0) {
        fail();
        return std::nullopt;
    }
    succeed();
    return st;
}

// Runs `op` on the entry at `path` (never the root), given the open folder that holds it and
// the entry's name there; `op` returns false with errno set when it fails.
template <typename Op> bool atEntry(const QString& path, Op op) {
    const std::optional<StoragePath> parsed = parseEntry(path);
    if (!parsed)
        return false;
    const UniqueFd parent = parsed->openParent();
    if (!parent.isValid() || !op(parent.get(), parsed->leaf().c_str()))
        return fail();
    return succeed();
}

bool isDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// How a host name can be a device name: its bytes are its characters, it needs decoding from
// UTF-8, or no device path could name it (a backslash would read as a separator; any other
// byte the host holds is kept).
enum class HostForm { Ascii, Utf8, Refused };

HostForm formOf(std::string_view name) {
    bool ascii = true;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\')
            return HostForm::Refused;
        ascii = ascii && byte < 0x80;
    }
    return ascii ? HostForm::Ascii : HostForm::Utf8;
}

// The host name `name` of `length` bytes, not all ASCII, decoded; nullopt when it is not UTF-8.
std::optional<QString> decodedName(const char* name, std::size_t length) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(name, static_cast<qsizetype>(length)));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// The device name of a host entry, or nullopt when no device path could name it.
std::optional<QString> deviceName(const char* name) {
    const std::string_view host(name);
    switch (formOf(host)) {
    case HostForm::Ascii:
        return QString::fromLatin1(name, static_cast<qsizetype>(host.size()));
    case HostForm::Utf8:
        return decodedName(name, host.size());
    case HostForm::Refused:
        break;
    }
    return std::nullopt;
}

Storage::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return Storage::Kind::File;
    return S_ISDIR(mode) ? Storage::Kind::Folder : Storage::Kind::Other;
}

// Fills in the kind of the entry `name` of `folder` from the listing's type, following a
// link; an entry whose status cannot be read stays Other.
void classify(int folder, const char* name, unsigned char type, Storage::Entry& entry) {
    if (type == DT_REG) {
        entry.kind = Storage::Kind::File;
        return;
    }
    if (type == DT_DIR) {
        entry.kind = Storage::Kind::Folder;
        return;
    }
    struct stat st {};
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!S_ISLNK(st.st_mode)) {
            entry.kind = kindOf(st.st_mode);
            return;
        }
    } else if (type != DT_LNK) {
        return;
    }
    entry.link = true;
    // A dangling or looping link has no status of its own to follow: it stays Other.
    if (::fstatat(folder, name, &st, 0) == 0)
        entry.kind = kindOf(st.st_mode);
}

constexpr int maxLinkHops = 40; // the kernel's own limit on links followed in one path

// Moves `folder` and `leaf` along the links at `leaf` to the file they finally name, which
// may not exist yet. False with errno set when a link cannot be read or leads nowhere usable.
bool followLinks(UniqueFd& folder, std::string& leaf) {
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat st {};
        if (::fstatat(folder.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT; // nothing there: the file is created at this name
        if (!S_ISLNK(st.st_mode))
            return true;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlinkat(folder.get(), leaf.c_str(), target.data(), PATH_MAX);
        if (length < 0)
            return false;
        target.resize(static_cast<std::size_t>(length));
        const std::size_t cut = target.rfind('/');
        std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR; // a link written as a folder ("dir/", "..") is not a file
            return false;
        }
        if (cut != std::string::npos) {
            const std::string dir = cut == 0 ? std::string("/") : target.substr(0, cut);
            UniqueFd next(::openat(folder.get(), dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!next.isValid())
                return false;
            folder = std::move(next);
        }
        leaf = std::move(name);
    }
    errno = ELOOP;
    return false;
}

// Removes `name` in `folder` and, for a folder, everything in it, following no link.
bool removeEntry(int folder, const char* name, unsigned char type);

bool removeContents(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names first, deletions after: the listing is not changed while it is read.
    std::vector<std::pair<std::string, unsigned char>> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isDot(entry->d_name))
            names.emplace_back(entry->d_name, entry->d_type);
        errno = 0;
    }
    bool ok = errno == 0;
    for (std::size_t i = 0; ok && i < names.size(); ++i)
        ok = removeEntry(::dirfd(dir), names[i].first.c_str(), names[i].second);
    const int saved = errno;
    ::closedir(dir);
    errno = saved;
    return ok;
}

bool removeEntry(int folder, const char* name, unsigned char type) {
    if (type == DT_DIR || type == DT_UNKNOWN) {
        const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            return removeContents(fd) && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
        // Not a folder after all (a link, or replaced since it was listed): unlink it.
        if (errno != ENOTDIR && errno != ELOOP)
            return false;
    }
    return ::unlinkat(folder, name, 0) == 0;
}

} // namespace

bool Storage::isValidName(QStringView name) {
    return isHostName(name) && std::none_of(name.begin(), name.end(), [](QChar c) {
               return c.unicode() < 0x20 ||
                      (c.unicode() < 0x80 && std::strchr(refused, static_cast<char>(c.unicode())));
           });
}

bool Storage::isHostName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c == 0 || c == u'\\' || c == u'/')
            return false;
        if (QChar::isHighSurrogate(c)) {
            // A pair is one character; a lone half has no UTF-8 form on the host.
            if (i + 1 == name.size() || !QChar::isLowSurrogate(name[i + 1].unicode()))
                return false;
            ++i;
            bytes += 4;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return bytes <= maxNameBytes;
}

bool Storage::isValidPath(const QString& path) {
    return StoragePath::parse(path).has_value();
}

std::optional<std::filesystem::path> Storage::hostPath(const QString& path) {
    const std::optional<StoragePath> parsed = parse(path);
    if (!parsed)
        return std::nullopt;
    succeed();
    return parsed->host();
}

namespace {

// The entries of a folder as they are read, before they have their names: an ASCII name is
// kept as its bytes, which make its sort key as they are and a string only once it is known
// whether a known name can be shared instead. Every name's bytes, each followed by a NUL, are
// what a ListingOrder recognises a repeated listing by.
struct Unnamed {
    std::vector<Storage::Entry> entries; ///< the names of ASCII entries still null
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ascii; ///< each one's bytes in `bytes`
    std::string bytes;

    void clear() {
        entries.clear();
        ascii.clear();
        bytes.clear();
    }
    bool isAscii(std::size_t i) const { return entries[i].name.isNull(); }
    QLatin1StringView asciiName(std::size_t i) const {
        return QLatin1StringView(bytes.data() + ascii[i].first, qsizetype(ascii[i].second));
    }
    QAnyStringView nameOf(std::size_t i) const {
        return isAscii(i) ? QAnyStringView(asciiName(i)) : QAnyStringView(entries[i].name);
    }
};

// How far past the next known name a name is looked for: as far as names that went from a
// folder since the known names were listed, in one place, may reach.
constexpr std::size_t knownLookahead = 8;

// The positions of the entries of `listed` in natural order, each name's key made once.
void sortNaturally(const Unnamed& listed, std::vector<std::uint32_t>& order) {
    struct Keyed {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    // Kept from listing to listing: a scan lists thousands of folders.
    thread_local std::u16string keys;
    thread_local std::vector<Keyed> keyed;
    keys.clear();
    keyed.clear();
    for (std::uint32_t i = 0; i < listed.entries.size(); ++i) {
        const auto offset = static_cast<std::uint32_t>(keys.size());
        if (listed.isAscii(i))
            appendNaturalKey(listed.asciiName(i), keys);
        else
            appendNaturalKey(listed.entries[i].name, keys);
        keyed.push_back({offset, static_cast<std::uint32_t>(keys.size()) - offset, i});
    }
    const std::u16string_view all(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (const int byKey =
                all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length)))
            return byKey < 0;
        return QAnyStringView::compare(listed.nameOf(a.index), listed.nameOf(b.index)) < 0;
    });
    order.clear();
    for (const Keyed& at : keyed)
        order.push_back(at.index);
}

// The entries of `listed` in natural order, in a list of their number, each with its name: the
// known name it equals, moved out of `known`, else a string of its own. Both lists are in natural
// order, so each name is looked for from where the last one was found. With `last`, a listing of
// the same names read in the same order as the one `last` was made from takes its order unsorted;
// else `last` is made the order of this one.
std::vector<Storage::Entry> sortedNaturally(Unnamed& listed, std::span<QString> known,
                                            ListingOrder* last) {
    thread_local std::vector<std::uint32_t> sorting;
    std::optional<std::span<const std::uint32_t>> order;
    if (last)
        order = last->repeated(listed.bytes);
    if (!order) {
        sortNaturally(listed, sorting);
        if (last)
            last->assign(listed.bytes, sorting);
        order = sorting;
    }
    std::vector<Storage::Entry> sorted;
    sorted.reserve(listed.entries.size());
    std::size_t next = 0; // the known name after the last one found
    for (const std::uint32_t at : *order) {
        Storage::Entry& entry = listed.entries[at];
        const QAnyStringView name = listed.nameOf(at);
        const std::size_t end = std::min(known.size(), next + knownLookahead);
        for (std::size_t k = next; k < end; ++k) {
            if (QAnyStringView::equal(name, known[k])) {
                entry.name = std::move(known[k]); // past `next`: never compared again
                entry.known = static_cast<int>(k);
                next = k + 1;
                break;
            }
        }
        if (entry.name.isNull())
            entry.name = QString(listed.asciiName(at));
        sorted.push_back(std::move(entry));
    }
    listed.clear();
    return sorted;
}

// The position a listing of ext4's hashed folders reaches at their end (for a 64-bit
// process), given as the last entry's next position: no entry of such a folder is there, and
// the other file systems whose listings are known (tmpfs, XFS) count far lower.
constexpr std::int64_t endOfHashedFolder = INT64_MAX;

// Calls `visit` with every entry but "." and ".." of the folder open at `fd`, read with
// getdents64 through `buffer`; false (errno set) when the folder cannot be read. With
// `knownFileSystem` (one of those listsTrueInodes accepts), a read whose last entry says the
// folder ends there is the last one, without another call that would return nothing.
template <typename Visit>
bool forEachEntry(int fd, char* buffer, std::size_t size, const Visit& visit,
                  bool knownFileSystem = false) {
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, size);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        const dirent64* entry = nullptr;
        for (long at = 0; at < got;) {
            entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (!isDot(entry->d_name))
                visit(*entry);
        }
        if (knownFileSystem && entry->d_off == endOfHashedFolder)
            return true;
    }
}

int countAllInside(int fd);

// 1 for the entry of the folder open at `folder`, or, for a folder (never a link to one),
// what it holds all the way down.
int countEntry(int folder, const dirent64& entry) {
    bool isFolder = entry.d_type == DT_DIR;
    if (entry.d_type == DT_UNKNOWN) {
        struct stat st {};
        isFolder =
            ::fstatat(folder, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isFolder)
        return 1;
    const UniqueFd inside(
        ::openat(folder, entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return inside.isValid() ? countAllInside(inside.get()) : 0;
}

// Every entry below the folder open at `fd` but the folders themselves. The buffer lives on
// the heap, so a deep tree cannot use up the stack.
int countAllInside(int fd) {
    std::vector<char> buffer(8 * 1024);
    int count = 0;
    forEachEntry(fd, buffer.data(), buffer.size(),
                 [&](const dirent64& entry) { count += countEntry(fd, entry); });
    return count;
}

// True for the file systems whose listings give each entry's own inode number, the one its
// status gives, with folders only ever below one folder and one device for the whole mount.
// Others may not (a FUSE file system's numbers, an overlay's, a btrfs subvolume's device).
bool listsTrueInodes(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The entries of the folder open at `fd`, which it takes; `keepOpen` receives a descriptor of
// the same folder for listing the folders inside it. `known`, when given, is the folder's id,
// found by the listing it was an entry of.
std::optional<std::vector<Storage::Entry>>
listOpened(UniqueFd fd, const Storage::FileId* known, Storage::FileId* listed, UniqueFd* keepOpen,
           Storage::EntryFilter wanted, std::span<QString> knownNames, ListingOrder* lastOrder) {
    if (!fd.isValid()) {
        fail();
        return std::nullopt;
    }
    // The folders inside are given their ids (this folder's device, their inode) for listing
    // them inside this one kept open, only where the listing's inode numbers are the true
    // ones; a known folder's file system is.
    Storage::FileId self;
    bool trueInodes = known != nullptr;
    if (known) {
        self = *known;
    } else if (struct stat st{}; listed && ::fstat(fd.get(), &st) == 0) {
        self = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        trueInodes = keepOpen && listsTrueInodes(fd.get());
    }
    if (listed && self != Storage::FileId{})
        *listed = self;
    // Read with getdents64 on the descriptor itself, which then stays open for keepOpen: no
    // duplicate, no directory stream with its own checks.
    // Gathered in a list kept from listing to listing, so that only the sorted one, made at its
    // size, is allocated.
    thread_local Unnamed entries;
    entries.clear();
    alignas(dirent64) char buffer[32 * 1024];
    const bool read = forEachEntry(
        fd.get(), buffer, sizeof buffer,
        [&](const dirent64& entry) {
            // The name's length found once for every test of it.
            const std::string_view host(entry.d_name);
            if (AtomicFile::isTemporaryName(host))
                return;
            Storage::Entry listedEntry{QString(), Storage::Kind::Other};
            classify(fd.get(), entry.d_name, entry.d_type, listedEntry);
            if (wanted && !wanted(host, listedEntry.kind))
                return;
            const std::size_t length = host.size();
            const HostForm form = formOf(host);
            if (form == HostForm::Refused)
                return;
            if (form == HostForm::Utf8) {
                std::optional<QString> name = decodedName(entry.d_name, length);
                if (!name)
                    return;
                listedEntry.name = std::move(*name);
            }
            entries.ascii.emplace_back(static_cast<std::uint32_t>(entries.bytes.size()),
                                       static_cast<std::uint32_t>(length));
            entries.bytes.append(entry.d_name, length + 1); // with its NUL
            if (trueInodes && listedEntry.kind == Storage::Kind::Folder && !listedEntry.link)
                listedEntry.id = {self.device, static_cast<std::uint64_t>(entry.d_ino)};
            entries.entries.push_back(std::move(listedEntry));
        },
        trueInodes);
    if (!read) {
        fail();
        return std::nullopt;
    }
    if (keepOpen)
        *keepOpen = std::move(fd);
    succeed();
    return sortedNaturally(entries, knownNames, lastOrder);
}

} // namespace

std::optional<std::vector<Storage::Entry>> Storage::list(const QString& folder, FileId* listed,
                                                         UniqueFd* keepOpen, EntryFilter wanted,
                                                         std::span<QString> known,
                                                         ListingOrder* lastOrder) {
    const std::optional<StoragePath> parsed = parse(folder);
    if (!parsed)
        return std::nullopt;
    return listOpened(parsed->openFolder(), nullptr, listed, keepOpen, wanted, known, lastOrder);
}

int Storage::unlistedEntries(const QString& folder) {
    const std::optional<StoragePath> parsed = parse(folder);
    if (!parsed)
        return 0;
    const UniqueFd fd = parsed->openFolder();
    if (!fd.isValid()) {
        fail();
        return 0;
    }
    int count = 0;
    alignas(dirent64) char buffer[4 * 1024];
    const bool read = forEachEntry(fd.get(), buffer, sizeof buffer, [&](const dirent64& entry) {
        if (!AtomicFile::isTemporaryName(entry.d_name) && !deviceName(entry.d_name))
            count += countEntry(fd.get(), entry);
    });
    read ? succeed() : fail();
    return count;
}

int Storage::openFoldersAllowed() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return int(std::clamp<rlim_t>(limit.rlim_cur, 256, 1 << 20) - 192);
}

std::optional<std::vector<Storage::Entry>>
Storage::listInside(const UniqueFd& parent, const Entry& entry, FileId* listed, UniqueFd* keepOpen,
                    EntryFilter wanted, std::span<QString> known, ListingOrder* lastOrder) {
    // Any name a device path may hold, as list() takes it: folders made on other machines
    // ("Meeting 10:30") are listed too.
    if (!isHostName(entry.name)) {
        fail(EINVAL);
        return std::nullopt;
    }
    // The host name on the stack, with the room the encoder asks for at most (a host name has
    // at most 255 UTF-16 units): a scan lists thousands of folders.
    char hostName[3 * maxNameBytes + 1];
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    *toUtf8.appendToBuffer(hostName, entry.name) = '\0';
    // A folder of its own stays the folder the listing found only if it is still no link and
    // no mount was put on it since: then it is the id the listing gave. Anything else (a
    // kernel without openat2 too) is opened as a path's folders are, and its status read.
    // A kernel that lacks openat2 (before Linux 5.6) is asked once, not for every folder.
    static std::atomic<bool> noOpenat2 = false;
    if (entry.id != FileId{} && !noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        UniqueFd fd(
            static_cast<int>(::syscall(SYS_openat2, parent.get(), hostName, &how, sizeof how)));
        if (fd.isValid())
            return listOpened(std::move(fd), &entry.id, listed, keepOpen, wanted, known, lastOrder);
        if (errno == ENOSYS)
            noOpenat2.store(true, std::memory_order_relaxed);
    }
    // Followed if a link, as opening a path's folders follows them.
    return listOpened(
        UniqueFd(::openat(parent.get(), hostName, O_RDONLY | O_DIRECTORY | O_CLOEXEC)), nullptr,
        listed, keepOpen, wanted, known, lastOrder);
}

bool Storage::exists(const QString& path) {
    return statOf(path, false).has_value();
}

bool Storage::isFolder(const QString& path) {
    const std::optional<struct stat> st = statOf(path, true);
    if (!st)
        return false;
    return S_ISDIR(st->st_mode) ? succeed() : fail(ENOTDIR);
}

std::optional<Storage::Stamp> Storage::stamp(const QString& path) {
    const std::optional<struct stat> st = statOf(path, true);
    if (!st)
        return std::nullopt;
    const auto ns = [](const timespec& t) {
        return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return Stamp{{static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino)},
                 st->st_size,
                 ns(st->st_mtim),
                 ns(st->st_ctim)};
}

bool Storage::createFolder(const QString& path) {
    if (!parseNewEntry(path))
        return false;
    return atEntry(path,
                   [](int parent, const char* leaf) { return ::mkdirat(parent, leaf, 0777) == 0; });
}

std::optional<FileReader> Storage::openForReading(const QString& path) {
    const std::optional<StoragePath> parsed = parseEntry(path);
    if (!parsed)
        return std::nullopt;
    const UniqueFd parent = parsed->openParent();
    if (!parent.isValid()) {
        fail();
        return std::nullopt;
    }
    // Non-blocking so that a FIFO cannot hang the open; checked to be a regular file below.
    UniqueFd fd(::openat(parent.get(), parsed->leaf().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0) {
        fail();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail();
        return std::nullopt;
    }
    succeed();
    return FileReader(std::move(fd));
}

std::optional<AtomicFile> Storage::createForWriting(const QString& path) {
    const std::optional<StoragePath> parsed = parseEntry(path);
    if (!parsed)
        return std::nullopt;
    UniqueFd parent = parsed->openParent();
    // The temporary file goes beside the file a link leads to, so the rename replaces that
    // file and the link stays.
    std::string leaf = parsed->leaf();
    if (!parent.isValid() || !followLinks(parent, leaf)) {
        fail();
        return std::nullopt;
    }
    struct stat st {};
    const bool present = ::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A file made here keeps the portable rule; one from elsewhere is saved under its name.
    if (!present && !isValidName(lastName(path))) {
        fail(EINVAL);
        return std::nullopt;
    }
    if (present) {
        if (!S_ISREG(st.st_mode)) {
            fail(S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
            return std::nullopt;
        }
        // A file without write permission is not replaced, not even by the superuser, for
        // whom the permission check alone would pass.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            fail(EACCES);
            return std::nullopt;
        }
        if (::faccessat(parent.get(), leaf.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(); // EACCES, or EROFS on a read-only device
            return std::nullopt;
        }
    }
    std::optional<AtomicFile> file = AtomicFile::start(std::move(parent), std::move(leaf));
    if (!file) {
        fail();
        return std::nullopt;
    }
    succeed();
    return file;
}

bool Storage::move(const QString& from, const QString& to) {
    lastMoveLeftBoth_ = false;
    const std::optional<StoragePath> source = parseEntry(from);
    const std::optional<StoragePath> target = source ? parseNewEntry(to) : std::nullopt;
    if (!target)
        return false;
    const UniqueFd sourceParent = source->openParent();
    UniqueFd targetParent = target->openParent();
    struct stat st {};
    if (!sourceParent.isValid() || !targetParent.isValid() ||
        ::fstatat(sourceParent.get(), source->leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail();
    if (renameWithoutReplacing(sourceParent.get(), source->leaf().c_str(), targetParent.get(),
                               target->leaf().c_str(), S_ISREG(st.st_mode)))
        return succeed();
    if (errno != EXDEV)
        return fail();
    return moveAcross(sourceParent.get(), source->leaf(), st, std::move(targetParent),
                      target->leaf());
}

bool Storage::moveAcross(int fromDir, const std::string& fromName, const struct ::stat& st,
                         UniqueFd toDir, const std::string& toName) {
    // Checked early to spare a useless copy; putting the copy in place checks again.
    struct stat there {};
    if (::fstatat(toDir.get(), toName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(EEXIST);
    const int targetDir = toDir.get();
    if (S_ISREG(st.st_mode)) {
        UniqueFd kept(::fcntl(targetDir, F_DUPFD_CLOEXEC, 0));
        if (!kept.isValid())
            return fail();
        if (!copyAcross(fromDir, fromName, std::move(toDir), toName)) {
            // A copy put in place whose folder could not be synced is kept: it may be all
            // there is of the note after a crash, so the original stays as well.
            lastMoveLeftBoth_ = lastError_ != EEXIST && ::fstatat(kept.get(), toName.c_str(),
                                                                  &there, AT_SYMLINK_NOFOLLOW) == 0;
            return false;
        }
    } else if (S_ISLNK(st.st_mode)) {
        // A link goes as the link itself, with the same text, as a rename keeps it.
        std::string text(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlinkat(fromDir, fromName.c_str(), text.data(), PATH_MAX);
        if (length < 0)
            return fail();
        text.resize(static_cast<std::size_t>(length));
        if (::symlinkat(text.c_str(), targetDir, toName.c_str()) != 0)
            return fail();
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(targetDir, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (!syncFolder(targetDir)) {
            lastMoveLeftBoth_ = true;
            return fail();
        }
    } else {
        return fail(EXDEV); // a folder is not copied across file systems
    }
    if (::unlinkat(fromDir, fromName.c_str(), 0) != 0) {
        lastMoveLeftBoth_ = true;
        return fail();
    }
    // The copy is durable already: were the removal lost, the entry would be in both places.
    syncFolder(fromDir);
    return succeed();
}

bool Storage::copyAcross(int fromDir, const std::string& fromName, UniqueFd toDir,
                         const std::string& toName) {
    const UniqueFd source(::openat(fromDir, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!source.isValid() || ::fstat(source.get(), &st) != 0)
        return fail();
    if (!S_ISREG(st.st_mode))
        return fail(EXDEV); // replaced by something else meanwhile
    std::optional<AtomicFile> copy = AtomicFile::start(std::move(toDir), toName);
    if (!copy)
        return fail();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail();
        if (got == 0)
            break;
        if (!copy->write(QByteArrayView(buffer, got)))
            return fail(copy->error());
    }
    // As a rename would: the same permissions, owner where it may be given, and times. The
    // copy is made all the same when they cannot all be kept.
    copy->takeAttributes(st);
    copy->takeTimes(st);
    if (!copy->commitWithoutReplacing())
        return fail(copy->error());
    return true;
}

bool Storage::lastMoveLeftBoth() {
    return lastMoveLeftBoth_;
}

bool Storage::copyFile(const QString& from, const QString& to) {
    const std::optional<StoragePath> target = parseNewEntry(to);
    if (!target)
        return false;
    std::optional<FileReader> source = openForReading(from);
    if (!source)
        return false;
    UniqueFd targetParent = target->openParent();
    if (!targetParent.isValid())
        return fail();
    // Checked early to spare a useless copy; the final rename checks again without a gap.
    struct stat st {};
    if (::fstatat(targetParent.get(), target->leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(EEXIST);
    std::optional<AtomicFile> copy = AtomicFile::start(std::move(targetParent), target->leaf());
    if (!copy)
        return fail();
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source->read(buffer, sizeof buffer);
        if (got < 0)
            return fail(source->error());
        if (got == 0)
            break;
        if (!copy->write(QByteArrayView(buffer, got)))
            return fail(copy->error());
    }
    if (!copy->commitWithoutReplacing())
        return fail(copy->error());
    return succeed();
}

bool Storage::createFile(const QString& path, QByteArrayView bytes) {
    const std::optional<StoragePath> target = parseNewEntry(path);
    if (!target)
        return false;
    UniqueFd parent = target->openParent();
    if (!parent.isValid())
        return fail();
    std::optional<AtomicFile> file = AtomicFile::start(std::move(parent), target->leaf());
    if (!file)
        return fail();
    if (!file->write(bytes) || !file->commitWithoutReplacing())
        return fail(file->error());
    return succeed();
}

bool Storage::removeFile(const QString& path) {
    return atEntry(path,
                   [](int parent, const char* leaf) { return ::unlinkat(parent, leaf, 0) == 0; });
}

bool Storage::removeTree(const QString& path) {
    return atEntry(path, [](int parent, const char* leaf) {
        struct stat st {};
        if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            // A link to a folder goes as a link; what it leads to stays whole.
            if (::fstatat(parent, leaf, &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            return ::unlinkat(parent, leaf, 0) == 0;
        }
        const int fd = ::openat(parent, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return fd >= 0 && removeContents(fd) && ::unlinkat(parent, leaf, AT_REMOVEDIR) == 0;
    });
}

bool Storage::moveToTrash(const QString& path) {
    const std::optional<StoragePath> parsed = parseEntry(path);
    if (!parsed)
        return false;
    const std::filesystem::path host = parsed->host();
    return atEntry(path, [&host](int parent, const char* leaf) {
        struct stat st {};
        if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const Trash trash = Trash::find(st.st_dev, host);
        return trash.put(parent, leaf, host, S_ISREG(st.st_mode));
    });
}

int Storage::lastError() {
    return lastError_;
}

} // namespace pf
