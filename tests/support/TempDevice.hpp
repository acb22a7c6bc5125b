#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>

namespace testing_support {

/// A device folder of its own for one test: made current on construction, removed after.
/// The desktop's data folder (XDG_DATA_HOME, and with it the trash) moves into it meanwhile,
/// so nothing reaches the user's own trash.
class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;
    bool isValid() const { return valid_; }
    std::filesystem::path folder() const;
    /// The host path of a device path such as "\My Documents\a.pwi".
    std::filesystem::path host(const QString& devicePath) const;
    /// Creates a folder (and its parents) at a device path.
    void makeFolder(const QString& devicePath) const;
    /// Writes `bytes` to a file at a device path, creating its folders.
    void writeFile(const QString& devicePath, const QByteArray& bytes = {}) const;
    /// Writes a note holding only `text` (the defaults for everything else).
    void writeNote(const QString& devicePath, const QString& text) const;
    QByteArray readFile(const QString& devicePath) const;
    bool exists(const QString& devicePath) const;
    /// The home trash that deletions go to during the test.
    std::filesystem::path trash() const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
    QByteArray savedDataHome_;
    bool hadDataHome_ = false;
};

} // namespace testing_support
