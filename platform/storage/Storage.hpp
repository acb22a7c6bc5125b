#pragma once

#include "platform/storage/AtomicFile.hpp"
#include "platform/storage/FileReader.hpp"

#include <QString>
#include <QStringView>
#include <filesystem>
#include <optional>
#include <vector>

namespace pf {

/// The device's storage: files and folders under device paths such as
/// "\My Documents\Work\Plan.pwi", kept in the current device's `Storage` folder.
///
/// A device path starts with "\" and separates its components with "\"; "\" alone is the
/// root. A path with an empty, "." or ".." component, or with a character the handheld's
/// file system refuses, makes every operation fail. Symbolic links on the host are never
/// followed: not inside a path, not at its end, not while deleting a folder.
///
/// Nothing throws. Every operation sets `lastError()`: 0 on success, else the errno of the
/// failure (EINVAL for a refused path).
class Storage {
public:
    enum class Kind { File, Folder, Other };
    struct Entry {
        QString name;
        Kind kind;
    };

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

    /// The entries of a folder in the order the host yields them; a symbolic link is Other.
    static std::optional<std::vector<Entry>> list(const QString& folder);
    /// True when anything (file, folder, link) is at `path`.
    static bool exists(const QString& path);
    /// True when a folder (not a link to one) is at `path`.
    static bool isFolder(const QString& path);
    /// Creates the folder `path` in its existing parent; fails when anything is there.
    static bool createFolder(const QString& path);

    /// Opens an existing regular file for reading.
    static std::optional<FileReader> openForReading(const QString& path);
    /// Starts writing `path` as a whole: the content replaces the file on commit only.
    /// Fails when the folder is missing or a folder or link is at `path`.
    static std::optional<AtomicFile> createForWriting(const QString& path);

    /// Moves a file or a folder with everything in it; fails when anything is at `to`.
    static bool move(const QString& from, const QString& to);
    /// Copies a regular file; fails when anything is at `to`. A half copy never shows.
    static bool copyFile(const QString& from, const QString& to);
    /// Creates a regular file holding `bytes`; fails when anything is at `path`. A half file
    /// never shows.
    static bool createFile(const QString& path, QByteArrayView bytes);
    /// Deletes a file (or a link); refuses a folder.
    static bool removeFile(const QString& path);
    /// Deletes a folder with everything in it; links inside are removed, not followed.
    static bool removeTree(const QString& path);
    /// Moves a file or a folder with everything in it to the desktop's trash on the same file
    /// system (see Trash). Fails with EXDEV when that file system has no trash to be had.
    static bool moveToTrash(const QString& path);

    /// The system error code of the last operation on this thread, 0 after a success.
    static int lastError();
};

} // namespace pf
