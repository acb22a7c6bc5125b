#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace pf {

/// The device folder: where the device's storage ("\" and below) and its settings live.
///
/// A program has one current device; tests point it at a temporary folder so nothing
/// touches a user's notes or settings.
class Device {
public:
    /// Uses `folder` as the device folder, creating it with `Storage/My Documents` when new.
    /// Returns false when the folder cannot be created or used, with the reason in `why`
    /// (ENOTDIR: something else is there; EACCES: no permission) when given. When a link
    /// there leads nowhere (see danglingStorageLink), nothing is created in its place.
    static bool open(const std::filesystem::path& folder, std::error_code* why = nullptr);

    /// A symbolic link of the device folder whose target is missing.
    struct DanglingLink {
        std::filesystem::path link;
        /// Where the link leads, made absolute.
        std::filesystem::path target;
    };
    /// `Storage` or `Storage/My Documents` of the device folder `folder` when it is a link
    /// that leads nowhere, as a link to an unmounted or not yet synced folder does.
    static std::optional<DanglingLink> danglingStorageLink(const std::filesystem::path& folder);

    /// `$XDG_DATA_HOME/Quillery`, or `~/.local/share/Quillery` when the variable is unset.
    static std::filesystem::path defaultFolder();

    static const std::filesystem::path& folder();
    static std::filesystem::path storageRoot() { return folder() / "Storage"; }
    static std::filesystem::path registryFile() { return folder() / "registry.db"; }
    /// The search index of the notes' text: derived data, rebuilt whenever it is lost.
    static std::filesystem::path searchIndexFile() { return folder() / "search.db"; }
    /// Where content that could not be saved is kept, outside the storage.
    static std::filesystem::path recoveryFolder() { return folder() / "Recovered"; }
    /// Writes `bytes` to a new file in the recovery folder, named `fileName` or, when that is
    /// taken, `fileName` with " (2)", " (3)"... before its extension; an existing file is never
    /// replaced. Returns the file's path, or nullopt when `fileName` is not a plain file name
    /// or the file could not be written whole (nothing is left behind then).
    static std::optional<std::filesystem::path> keepRecovered(const QString& fileName,
                                                              QByteArrayView bytes);

    /// Where the running program keeps its background snapshot of unsaved edits, outside the
    /// storage; what an earlier run left there is unsaved work from that run.
    static std::filesystem::path snapshotFolder() { return folder() / "Snapshots"; }
    /// Replaces the file `path` of the device folder by `bytes` as a whole: a temporary file
    /// beside it is synced and renamed over it, then the folder is synced. False (the old file
    /// as it was, nothing left behind) when a step fails.
    static bool replaceFile(const std::filesystem::path& path, QByteArrayView bytes);

    /// The snapshot files of runs that have ended (their process is gone, or its id is now
    /// this process's, which has written none yet), oldest first. Temporary files of their
    /// writes that were cut short are removed.
    static std::vector<std::filesystem::path> endedSnapshots();
    /// The recovery copies (`*.pwi` of the recovery folder), by name.
    static std::vector<std::filesystem::path> recoveryCopies();
    /// The whole content of a regular file of the device folder; nullopt when unreadable.
    static std::optional<QByteArray> readFile(const std::filesystem::path& path);

    /// True until `open` has succeeded once in this process.
    static bool isNew();

private:
    static std::filesystem::path current_;
    static bool created_;
};

} // namespace pf
