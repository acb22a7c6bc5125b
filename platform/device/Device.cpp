#include "platform/device/Device.hpp"

#include <QStringList>
#include <cstdlib>
#include <system_error>

namespace pf {

std::filesystem::path Device::current_;
bool Device::created_ = false;

bool Device::open(const std::filesystem::path& folder) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(folder / "Storage", ec);
    std::filesystem::create_directories(folder / "Storage" / "My Documents", ec);
    if (ec)
        return false;
    current_ = std::filesystem::absolute(folder, ec);
    if (ec)
        current_ = folder;
    created_ = !existed;
    return true;
}

std::filesystem::path Device::defaultFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Quillery";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "Quillery";
}

std::filesystem::path Device::folderFromArguments(const QStringList& arguments) {
    std::filesystem::path chosen = defaultFolder();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("--device")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return {};
            chosen = arguments.at(++i).toStdString();
        } else if (arg.startsWith(QLatin1String("--device="))) {
            const QString value = arg.mid(9);
            if (value.isEmpty())
                return {};
            chosen = value.toStdString();
        }
    }
    return chosen;
}

const std::filesystem::path& Device::folder() {
    return current_;
}

bool Device::isNew() {
    return created_;
}

} // namespace pf
