#pragma once

#include <QByteArrayView>
#include <QString>
#include <filesystem>
#include <optional>

namespace pf {

/// The device folder: where the device's storage ("\" and below) and its settings live.
///
/// A program has one current device; tests point it at a temporary folder so nothing
/// touches a user's notes or settings.
class Device {
public:
    /// Uses `folder` as the device folder, creating it with `Storage/My Documents` when new.
    /// Returns false when the folder cannot be created.
    static bool open(const std::filesystem::path& folder);

    /// `$XDG_DATA_HOME/Quillery`, or `~/.local/share/Quillery` when the variable is unset.
    static std::filesystem::path defaultFolder();

    /// Picks the device folder from the program's arguments (`--device DIR`) or the default.
    /// Returns the empty path when the arguments are malformed.
    static std::filesystem::path folderFromArguments(const QStringList& arguments);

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

    /// True until `open` has succeeded once in this process.
    static bool isNew();

private:
    static std::filesystem::path current_;
    static bool created_;
};

} // namespace pf
