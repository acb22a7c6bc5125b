/*
 * Sets up a throwaway device folder, makes it the current device and points XDG_DATA_HOME into it
 * until destruction. File helpers turn device paths into host paths through host(), so tests touch
 * the same files as the program. The environment is process-wide, so two instances must be
 * destroyed in reverse order of construction.
 */
#include "tests/support/TempDevice.hpp"

#include "platform/format/NoteCodec.hpp"

#include "platform/device/Device.hpp"

#include <QFile>
#include <fstream>

namespace testing_support {

TempDevice::TempDevice() {
    valid_ = dir_.isValid() && pf::Device::open(folder());
    // Kept apart from the value because qgetenv gives an empty array both for an unset and for an
    // empty variable.
    hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
}

TempDevice::~TempDevice() {
    if (hadDataHome_)
        qputenv("XDG_DATA_HOME", savedDataHome_);
    else
        qunsetenv("XDG_DATA_HOME");
}

std::filesystem::path TempDevice::trash() const {
    return folder() / "data" / "Trash";
}

std::filesystem::path TempDevice::folder() const {
    return dir_.path().toStdString();
}

std::filesystem::path TempDevice::host(const QString& devicePath) const {
    QString relative = devicePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash would make the path absolute, and operator/ would then drop the folder
    // before it.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return folder() / "Storage" / relative.toStdString();
}

void TempDevice::makeFolder(const QString& devicePath) const {
    std::filesystem::create_directories(host(devicePath));
}

void TempDevice::writeFile(const QString& devicePath, const QByteArray& bytes) const {
    const auto path = host(devicePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

QByteArray TempDevice::readFile(const QString& devicePath) const {
    std::ifstream in(host(devicePath), std::ios::binary);
    // A missing file also reads as empty; use exists() to tell the two apart.
    return QByteArray::fromStdString(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool TempDevice::exists(const QString& devicePath) const {
    std::error_code ec;
    // Looks at the link itself, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(host(devicePath), ec));
}

void TempDevice::writeNote(const QString& devicePath, const QString& text) const {
    pf::ink::NoteContent note;
    note.text = text;
    writeFile(devicePath, *pf::ink::NoteCodec::encode(note));
}

} // namespace testing_support
