#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>
#include <type_traits>

namespace bench {

/// A benchmark program's main: the application (offscreen unless QT_QPA_PLATFORM says
/// otherwise), `prepare` (one that returns false ends the program with 1 before any benchmark),
/// the benchmarks, then `finish` while the application still stands, for the widgets the
/// benchmarks kept from one run to the next.
template <typename Prepare = void (*)(), typename Finish = void (*)()>
int runInApplication(
    int argc, char** argv, Prepare prepare = [] {}, Finish finish = [] {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if constexpr (std::is_same_v<std::invoke_result_t<Prepare>, bool>) {
        if (!prepare())
            return 1;
    } else {
        prepare();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    finish();
    return 0;
}

} // namespace bench
