#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pf::ink::helpers {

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

/// Helper threads of the reader's or the encoder's own: a pool shared with other work could be
/// busy painting tiles when a note is read or saved. They are started as they are first
/// wanted, one fewer than the machine has (the calling thread is the one more), and kept
/// until the pool goes.
///
/// Work is handed to every thread it is meant for at once, each woken on its own: a note is
/// read in about a millisecond, and helpers that each woke the next through a pool's condition
/// variables began one after the other, the last often only once the work was over.
class Pool {
public:
    /// At most `most` threads; by default one fewer than the machine has.
    explicit Pool(int most = defaultThreads());
    /// Lets each thread end its work, then ends the threads.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    /// The threads the pool has at most.
    int maxThreads() const { return most_; }
    static int defaultThreads();
    /// Runs `task` once on each of up to `count` threads that have nothing to do, starting
    /// threads as long as the pool has fewer than maxThreads(); returns on how many.
    int start(int count, const std::function<void()>& task);

private:
    struct Thread;
    void serve(Thread& t);

    const int most_;
    std::mutex mutex_; // guards what follows
    std::vector<std::unique_ptr<Thread>> threads_;
    std::vector<Thread*> idle_;
    bool closed_ = false;
};

} // namespace pf::ink::helpers
