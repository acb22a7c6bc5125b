#include "platform/format/OrderedJobs.hpp"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pf::ink {
namespace {

// Threads of their own: a pool shared with other work could be busy painting tiles when a
// note is saved. The calling thread is the one more.
struct HelperPool : QThreadPool {
    HelperPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};

QThreadPool& pool() {
    static HelperPool instance;
    return instance;
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Jobs end every few microseconds, sooner than a sleeping thread wakes, so a thread waits by
// spinning for a while before it sleeps on `events`, which is counted up after every change.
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

void signal(std::atomic<std::uint32_t>& events) {
    events.fetch_add(1);
    events.notify_all();
}

// What the threads of one run share. Helpers wait on `workable` until there is a job they may
// begin; the calling thread waits on `finished` until the job it hands on next has ended.
struct Run {
    std::size_t count = 0;
    std::atomic<std::size_t> next = 0;    // the first job no thread has begun
    std::atomic<std::size_t> allowed = 0; // jobs below it may be begun
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<bool> stopped = false;
    std::atomic<int> helpers = 0; // helper threads begun and not yet ended
    std::atomic<int> working = 0; // threads in workOne()
    std::atomic<std::uint32_t> workable = 0;
    std::atomic<std::uint32_t> finished = 0;

    bool mayBegin() const {
        const std::size_t n = next.load();
        return !stopped.load() && n < count && n < allowed.load();
    }
    // Does the next job when one may be begun. A thread counts itself working before it looks
    // for a job, so once `stopped` is set and no thread is working, none will begin one.
    bool workOne(const OrderedJobs::Work& work) {
        ++working;
        std::size_t i = next.load();
        do {
            if (stopped.load() || i >= count || i >= allowed.load()) {
                --working;
                signal(finished);
                return false;
            }
        } while (!next.compare_exchange_weak(i, i + 1));
        work(i);
        done[i].store(true);
        --working;
        signal(finished);
        return true;
    }
};

void helperLoop(Run& run, const OrderedJobs::Work& work) {
    for (;;) {
        if (run.workOne(work))
            continue;
        if (run.stopped.load() || run.next.load() >= run.count)
            break;
        await(run.workable, [&run] {
            return run.mayBegin() || run.stopped.load() || run.next.load() >= run.count;
        });
    }
}

// A helper holds the run until its very end, since the calling thread may return as soon as it
// sees the last helper's count go. False when the pool has no thread to spare.
bool startHelper(const std::shared_ptr<Run>& run, const OrderedJobs::Work& work) {
    ++run->helpers;
    const bool started = pool().tryStart([run, &work] {
        helperLoop(*run, work);
        --run->helpers;
        signal(run->finished);
    });
    if (!started)
        --run->helpers;
    return started;
}

} // namespace

int OrderedJobs::maxThreads() {
    return pool().maxThreadCount() + 1;
}

bool OrderedJobs::run(std::size_t count, int threads, const Limit& limit, const Work& work,
                      const Consume& consume) {
    const auto shared = std::make_shared<Run>();
    Run& run = *shared;
    run.count = count;
    run.done = std::make_unique<std::atomic<bool>[]>(count);
    run.allowed = count > 0 ? limit(0) : 0;
    const int wanted = threads > 0 ? std::min(threads, maxThreads()) : maxThreads();
    const auto helpers =
        int(std::min<std::size_t>(std::size_t(wanted - 1), count > 0 ? count - 1 : 0));
    for (int h = 0; h < helpers && startHelper(shared, work); ++h) {
    }

    bool completed = true;
    for (std::size_t i = 0; i < count; ++i) {
        // This thread hands the results on as soon as they are ready, which is what the
        // helpers wait for; it does a job itself only when no helper has begun the one it
        // waits for (or none is left), so it never holds up a result.
        while (!run.done[i].load()) {
            if ((run.next.load() <= i || run.helpers.load() == 0) && run.workOne(work))
                continue;
            await(run.finished, [&run, i] {
                return run.done[i].load() || run.next.load() <= i || run.helpers.load() == 0;
            });
        }
        if (!consume(i)) {
            completed = false;
            break;
        }
        run.allowed = limit(i + 1);
        signal(run.workable);
    }
    // Helpers that are idle end in their own time: they hold the run, and begin no job now.
    run.stopped = true;
    signal(run.workable);
    await(run.finished, [&run] { return run.working.load() == 0; });
    return completed;
}

} // namespace pf::ink
