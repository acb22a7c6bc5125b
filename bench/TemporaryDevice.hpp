#pragma once

#include "bench/ApplicationMain.hpp"
#include "platform/device/Device.hpp"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <optional>

namespace bench {

/// Writes a one-byte file at `path`.
inline void touch(const std::filesystem::path& path) {
    std::ofstream(path, std::ios::binary).put('x');
}

/// A benchmark program's main on a device folder of its own: the application, a temporary
/// device made current, `prepare` filling it, then the benchmarks. 1 when the device cannot be
/// made.
template <typename Prepare> int runOnTemporaryDevice(int argc, char** argv, Prepare prepare) {
    // Made once the application stands, whose name the folder's name takes.
    std::optional<QTemporaryDir> device;
    return runInApplication(argc, argv, [&] {
        device.emplace();
        if (!device->isValid() || !pf::Device::open(device->path().toStdString()))
            return false;
        prepare();
        return true;
    });
}

} // namespace bench
