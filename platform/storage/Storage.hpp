#pragma once

#include "platform/storage/AtomicFile.hpp"
#include "platform/storage/FileReader.hpp"
#include "platform/storage/ListingOrder.hpp"
#include "platform/storage/UniqueFd.hpp"

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace pf {

/// The device's storage: files and folders under device paths such as
/// "\My Documents\Work\Plan.pwi", kept in the current device's `Storage` folder.
///
/// A device path starts with "\" and separates its components with "\"; "\" alone is the
/// root. A path with an empty, "." or ".." component, or with a character the handheld's
/// file system refuses, makes every operation fail. Symbolic links on the host are followed
/// for listing, reading and writing, as a file manager does; deleting or moving a link acts on
/// the link itself, and deleting a folder never follows a link inside it.
///
/// Nothing throws. Every operation sets `lastError()`: 0 on success, else the errno of the
/// failure (EINVAL for a refused path).
class Storage {
public:
    enum class Kind { File, Folder, Other };
    /// Which file system object something is: equal for two paths that lead to the same one.
    struct FileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileId&) const = default;
        friend std::size_t qHash(const FileId& id, std::size_t seed = 0) noexcept {
            return qHashMulti(seed, id.device, id.inode);
        }
    };
    /// What a file looked like at one moment: a change of content or a replacement by another
    /// file changes it (the change time moves on every write and rename).
    struct Stamp {
        FileId id;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        QString name;
        /// For a link, the kind of what it leads to; a dangling or looping link is Other.
        Kind kind;
        bool link = false;
        /// For a folder of its own (not a link) of a listing that gave its folder's id and kept
        /// it open, on a file system whose listings give the true inode numbers: which folder
        /// it is, as the listing read it. Zero otherwise. listInside() takes it instead of
        /// asking again.
        FileId id;
        /// Which of the known names given to the listing the name is (and took), or -1.
        int known = -1;
    };
    /// Which entries a listing keeps, told by the host name (UTF-8) and the kind: a scan that
    /// shows only some entries makes no names for the others.
    using EntryFilter = bool (*)(std::string_view hostName, Kind kind);

    /// True when `name` keeps the portable rule of the handheld's file system: the rule for
    /// every name the program or the person makes.
    static bool isValidName(QStringView name);
    /// True when `name` can be one component of a device path naming an existing entry: any
    /// name the host holds (files from other machines, "Meeting 10:30.pwi"), but for "\".
    static bool isHostName(QStringView name);
    /// True when `path` is a device path that no operation refuses for its form.
    static bool isValidPath(const QString& path);
    /// The host path of a device path, or nullopt when the path is refused.
    static std::optional<std::filesystem::path> hostPath(const QString& path);

    /// The entries of a folder in natural order (see appendNaturalKey), the same on every
    /// listing; the storage's temporary files are left out, and, with `wanted`, the entries it
    /// refuses. `listed`, when given, receives which folder was listed, so that a scan can
    /// tell a link back into a folder it is in. `known` are names the caller holds, in natural
    /// order (an earlier listing's): an entry of the same name takes the caller's string, moved
    /// out of `known`.
    /// `lastOrder`, kept by the caller from one listing of the folder to the next (with the
    /// same `wanted`), spares sorting names read exactly as last time, and is kept up to date.
    static std::optional<std::vector<Entry>> list(const QString& folder, FileId* listed = nullptr,
                                                  UniqueFd* keepOpen = nullptr,
                                                  EntryFilter wanted = nullptr,
                                                  std::span<QString> known = {},
                                                  ListingOrder* lastOrder = nullptr);
    /// How many entries of `folder` list() leaves out because no device path can name them
    /// (bytes that are not UTF-8, a backslash), counting for such a folder what it holds all
    /// the way down instead; a link is one entry, never followed. 0 when nothing can be read.
    static int unlistedEntries(const QString& folder);
    /// How many folders a scan may hold open at once (as keepOpen gives them): most of the
    /// descriptors the process may have, leaving room for everything else it opens.
    static int openFoldersAllowed();
    /// Lists the folder `entry` (an entry of the listing of the folder `parent` holds open, as
    /// `keepOpen` gives it), without walking down from the storage root again: a scan of a
    /// whole tree stays linear in its depth. A link is followed as list() follows it. A folder
    /// of its own whose id the listing gave is opened without following anything or crossing
    /// into another mount, and `listed` is that id, with no status read: the folder is the
    /// one listed, and only a link or a mount can lead back into a folder above.
    static std::optional<std::vector<Entry>>
    listInside(const UniqueFd& parent, const Entry& entry, FileId* listed = nullptr,
               UniqueFd* keepOpen = nullptr, EntryFilter wanted = nullptr,
               std::span<QString> known = {}, ListingOrder* lastOrder = nullptr);
    /// True when anything (file, folder, link, even a dangling one) is at `path`.
    static bool exists(const QString& path);
    /// True when a folder, or a link to one, is at `path`.
    static bool isFolder(const QString& path);
    /// The stamp of the file or folder at `path` (a link followed); nullopt when nothing is
    /// there.
    static std::optional<Stamp> stamp(const QString& path);
    /// Creates the folder `path` in its existing parent; fails when anything is there.
    static bool createFolder(const QString& path);

    /// Opens an existing regular file for reading.
    static std::optional<FileReader> openForReading(const QString& path);
    /// Starts writing `path` as a whole: the content replaces the file on commit only. A link
    /// at `path` is followed and the file it leads to is written, the link staying a link.
    /// Fails when the folder is missing or a folder (or a link to one) is at `path`.
    static std::optional<AtomicFile> createForWriting(const QString& path);

    /// Moves a file or a folder with everything in it (a link as the link itself); fails when
    /// anything is at `to`. Where `to` lies on another file system (through a link to a
    /// folder elsewhere), a file or a link is copied there, with its permissions and times,
    /// made durable, and only then removed where it was; a folder across fails with EXDEV.
    static bool move(const QString& from, const QString& to);
    /// True when the last move on this thread failed after its copy on the other file system
    /// was in place, as the original could not be removed: the entry is then in both places.
    static bool lastMoveLeftBoth();
    /// Copies a regular file; fails when anything is at `to`. A half copy never shows.
    static bool copyFile(const QString& from, const QString& to);
    /// Creates a regular file holding `bytes`; fails when anything is at `path`. A half file
    /// never shows.
    static bool createFile(const QString& path, QByteArrayView bytes);
    /// Deletes a file (or a link, never what it leads to); refuses a folder.
    static bool removeFile(const QString& path);
    /// Deletes a folder with everything in it; links inside are removed, not followed. For a
    /// link to a folder, only the link is removed.
    static bool removeTree(const QString& path);
    /// Moves a file or a folder with everything in it to the desktop's trash on the same file
    /// system (see Trash). Fails with EXDEV when that file system has no trash to be had.
    static bool moveToTrash(const QString& path);

    /// The system error code of the last operation on this thread, 0 after a success.
    static int lastError();

private:
    /// The rest of move() where no rename can reach the target: copies the entry `fromName`
    /// of `fromDir`, of status `st`, to `toName` in `toDir`, then removes the original.
    static bool moveAcross(int fromDir, const std::string& fromName, const struct ::stat& st,
                           UniqueFd toDir, const std::string& toName);
    /// Copies a regular file for moveAcross, keeping its attributes and times.
    static bool copyAcross(int fromDir, const std::string& fromName, UniqueFd toDir,
                           const std::string& toName);
};

} // namespace pf
