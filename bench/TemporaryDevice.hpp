#pragma once

#include "platform/device/Device.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace bench {

/// Writes a one-byte file at `path`.
inline void touch(const std::filesystem::path& path) {
    std::ofstream(path, std::ios::binary).put('x');
}

/// A benchmark program's main on a device folder of its own: the application (offscreen unless
/// QT_QPA_PLATFORM says otherwise), a temporary device made current, `prepare` filling it,
/// then the benchmarks. 1 when the device cannot be made.
template <typename Prepare> int runOnTemporaryDevice(int argc, char** argv, Prepare prepare) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir device;
    if (!device.isValid() || !pf::Device::open(device.path().toStdString()))
        return 1;
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
