#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace pf::ink {

/// Runs jobs handed in one at a time on helper threads while the caller goes on: the reader's
/// way of decoding strokes while it reads on.
///
/// Helpers that find no job spin a moment before they sleep, since the next usually comes
/// within microseconds, so handing one in seldom costs a system call. The caller may run
/// queued jobs itself while it waits for one, so every job ends even when the pool has no
/// thread to spare.
class JobQueue {
public:
    using Job = std::function<void()>;

    /// Up to `threads` helper threads, taken from a pool of the queue's own when the first job
    /// is handed in.
    explicit JobQueue(int threads);
    /// Lets the helpers go; they run what is queued still before they do.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    /// Hands in a job; from any thread.
    void push(Job job);
    /// Runs the oldest job that no helper has taken, on this thread; false when there is none.
    bool runOne();
    /// Whether a job waits for a thread to take it.
    bool hasQueued() const;

    /// The helper threads a queue may use at most.
    static int maxThreads();

    struct Shared;

private:
    int threads_;
    std::atomic<bool> started_ = false;
    std::shared_ptr<Shared> shared_;
};

} // namespace pf::ink
