#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <malloc.h>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// The bytes the heap hands out at the moment.
inline std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

/// Puts the mean time per iteration of the code under test (`measured` seconds in all) and of
/// its plain baseline in "<name>_ms" counters, and their quotient in "ratio".
inline void reportAgainstBaseline(benchmark::State& state, const std::string& measuredName,
                                  double measured, const std::string& baselineName,
                                  double baseline) {
    const auto n = double(state.iterations());
    state.counters[measuredName + "_ms"] = measured / n * 1e3;
    state.counters[baselineName + "_ms"] = baseline / n * 1e3;
    state.counters["ratio"] = measured / baseline;
}

} // namespace bench
