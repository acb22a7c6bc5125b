#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace pf::ink {

/// Runs numbered jobs on several threads and hands their results on in order, on the calling
/// thread: the encoder's way of checksumming and encoding pieces of a note side by side while
/// the pieces still reach their sink one after the other.
///
/// The helper threads are taken from a pool of the encoder's own when the first run begins (or
/// at once, to wake while the caller does something else) and serve every run until the object
/// is destroyed. The calling thread works too, so the jobs finish even when the pool has no
/// thread to spare.
class OrderedJobs {
public:
    /// Does job `i`; called on any of the threads, never twice for one job.
    using Work = std::function<void(std::size_t i)>;
    /// Takes job `i`'s result, on the calling thread, after every job before it; false stops.
    using Consume = std::function<bool(std::size_t i)>;
    /// How many jobs may have been begun once `consumed` have been taken (more than
    /// `consumed`, at most the count): what holds back jobs whose memory is still in use.
    using Limit = std::function<std::size_t(std::size_t consumed)>;

    /// Up to `threads` threads, this one included (0: as many as the machine has), taken at
    /// once when `startNow` (see start()).
    explicit OrderedJobs(int threads, bool startNow = false);
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    /// The threads runs may use, this one included.
    int threads() const { return threads_; }
    /// Takes the helper threads now, so that they wake while this thread does other work.
    void start();
    bool started() const;

    /// Runs `count` jobs. Returns false when `consume` stopped the run; no more jobs are begun
    /// then, and it returns only once every job that was begun has ended.
    bool run(std::size_t count, const Limit& limit, const Work& work, const Consume& consume);

    /// The threads a run may use at most, this one included.
    static int maxThreads();

    struct Crew;

private:
    int threads_;
    std::shared_ptr<Crew> crew_;
};

} // namespace pf::ink
