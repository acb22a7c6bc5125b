#include "platform/format/OrderedJobs.hpp"

#include "platform/format/HelperThreads.hpp"

#include <algorithm>
#include <mutex>

namespace pf::ink {
namespace {

using helpers::await;
using helpers::signal;

helpers::Pool& pool() {
    static helpers::Pool instance;
    return instance;
}

// What the threads of one run share. Helpers wait on `workable` until there is a job they may
// begin; the calling thread waits on `finished` until the job it hands on next has ended.
struct Run {
    std::size_t count = 0;
    const OrderedJobs::Work* work = nullptr; // valid while a thread is working
    std::atomic<std::size_t> next = 0;       // the first job no thread has begun
    std::atomic<std::size_t> allowed = 0;    // jobs below it may be begun
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<bool> stopped = false;
    std::atomic<int> working = 0; // threads in workOne()
    std::atomic<std::uint32_t> workable = 0;
    std::atomic<std::uint32_t> finished = 0;

    bool mayBegin() const {
        const std::size_t n = next.load();
        return !stopped.load() && n < count && n < allowed.load();
    }
    bool over() const { return stopped.load() || next.load() >= count; }
    // Does the next job when one may be begun. A thread counts itself working before it looks
    // for a job, so once `stopped` is set and no thread is working, none will begin one.
    bool workOne() {
        ++working;
        std::size_t i = next.load();
        do {
            if (stopped.load() || i >= count || i >= allowed.load()) {
                --working;
                signal(finished);
                return false;
            }
        } while (!next.compare_exchange_weak(i, i + 1));
        (*work)(i);
        done[i].store(true);
        --working;
        signal(finished);
        return true;
    }
};

} // namespace

// The helpers and the run they serve. A helper holds the crew, and each run it takes part in,
// until its very end, since the calling thread may return as soon as it sees a count go down.
struct OrderedJobs::Crew {
    std::mutex mutex; // guards `current`
    std::shared_ptr<Run> current;
    std::atomic<std::uint32_t> runs = 0; // counted up when a run begins, or the crew closes
    std::atomic<bool> closed = false;
    std::atomic<int> helpers = 0; // helper threads begun and not yet ended
    bool started = false;

    std::shared_ptr<Run> run() {
        const std::lock_guard lock(mutex);
        return current;
    }

    static void serve(const std::shared_ptr<Crew>& crew) {
        std::uint32_t seen = 0;
        for (;;) {
            await(crew->runs, [&] { return crew->closed.load() || crew->runs.load() != seen; });
            if (crew->closed.load())
                break;
            seen = crew->runs.load();
            const std::shared_ptr<Run> run = crew->run();
            while (run && !run->over()) {
                if (!run->workOne())
                    await(run->workable, [&run] { return run->mayBegin() || run->over(); });
            }
        }
        --crew->helpers;
    }
};

OrderedJobs::OrderedJobs(int threads, bool startNow)
    : threads_(threads > 0 ? std::min(threads, maxThreads()) : maxThreads()),
      crew_(std::make_shared<Crew>()) {
    if (startNow)
        start();
}

OrderedJobs::~OrderedJobs() {
    // Idle helpers end in their own time: they hold the crew, and no run is left to serve.
    crew_->closed = true;
    signal(crew_->runs);
}

void OrderedJobs::start() {
    if (crew_->started)
        return;
    crew_->started = true;
    // Counted before they begin, since each counts itself out as it ends.
    const int wanted = threads_ - 1;
    crew_->helpers += wanted;
    const int begun = wanted > 0 ? pool().start(wanted, [crew = crew_] { Crew::serve(crew); }) : 0;
    crew_->helpers -= wanted - begun;
}

bool OrderedJobs::started() const {
    return crew_->started;
}

int OrderedJobs::maxThreads() {
    return pool().maxThreads() + 1;
}

bool OrderedJobs::run(std::size_t count, const Limit& limit, const Work& work,
                      const Consume& consume) {
    const auto shared = std::make_shared<Run>();
    Run& run = *shared;
    run.count = count;
    run.work = &work;
    run.done = std::make_unique<std::atomic<bool>[]>(count);
    run.allowed = count > 0 ? limit(0) : 0;
    if (count > 1) {
        start();
        {
            const std::lock_guard lock(crew_->mutex);
            crew_->current = shared;
        }
        signal(crew_->runs);
    }

    bool completed = true;
    for (std::size_t i = 0; i < count; ++i) {
        // This thread hands the results on as soon as they are ready, which is what the
        // helpers wait for; it does a job itself only when no helper has begun the one it
        // waits for (or none is left), so it never holds up a result.
        while (!run.done[i].load()) {
            if ((run.next.load() <= i || crew_->helpers.load() == 0) && run.workOne())
                continue;
            await(run.finished, [this, &run, i] {
                return run.done[i].load() || run.next.load() <= i || crew_->helpers.load() == 0;
            });
        }
        if (!consume(i)) {
            completed = false;
            break;
        }
        run.allowed = limit(i + 1);
        signal(run.workable);
    }
    // Helpers still in this run begin no job now; the calling thread waits for those in one.
    run.stopped = true;
    signal(run.workable);
    await(run.finished, [&run] { return run.working.load() == 0; });
    {
        const std::lock_guard lock(crew_->mutex);
        crew_->current.reset();
    }
    return completed;
}

} // namespace pf::ink
