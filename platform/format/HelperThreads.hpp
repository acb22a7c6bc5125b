#pragma once

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pf::ink::helpers {

/// Threads of a pool of their own: a pool shared with other work could be busy painting tiles
/// when a note is read or saved. The calling thread is the one more.
struct HelperPool : QThreadPool {
    HelperPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

/// Jobs end every few microseconds, sooner than a sleeping thread wakes, so a thread waits by
/// spinning for a while before it sleeps on `events`, which is counted up after every change.
constexpr auto kSpin = std::chrono::microseconds(50);

template <typename Ready> void await(const std::atomic<std::uint32_t>& events, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1;; ++i) {
        if (ready())
            return;
        relax();
        if (i % 32 == 0 && std::chrono::steady_clock::now() > until)
            break;
    }
    for (;;) {
        const std::uint32_t seen = events.load();
        if (ready())
            return;
        events.wait(seen);
    }
}

inline void signal(std::atomic<std::uint32_t>& events) {
    events.fetch_add(1);
    events.notify_all();
}

} // namespace pf::ink::helpers
