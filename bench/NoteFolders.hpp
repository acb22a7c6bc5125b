#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace bench {

/// The device folder the generated notes go in, "My Documents" on the host.
inline const QString DocumentsRoot = QStringLiteral("\\My Documents");

/// The name of the `n`th note of a generated folder.
inline std::string noteName(int n) {
    return "Note " + std::to_string(n) + ".pwi";
}

/// Makes "My Documents/Folder f/Sub s" below `storage` for `folders` x `subfolders` folders and
/// hands each of them, on the host, to `fill`.
template <typename Fill>
void makeSubfolders(const std::filesystem::path& storage, int folders, int subfolders, Fill fill) {
    const std::filesystem::path root = storage / "My Documents";
    for (int f = 0; f < folders; ++f) {
        for (int s = 0; s < subfolders; ++s) {
            const std::filesystem::path sub =
                root / ("Folder " + std::to_string(f)) / ("Sub " + std::to_string(s));
            std::filesystem::create_directories(sub);
            fill(sub);
        }
    }
}

} // namespace bench
