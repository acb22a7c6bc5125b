#include "platform/format/JobQueue.hpp"

#include "platform/format/HelperThreads.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

namespace pf::ink {
namespace {

helpers::Pool& pool() {
    static helpers::Pool instance;
    return instance;
}

} // namespace

// What the queue and its helpers share. A helper holds it until its very end, so the queue may
// go while helpers still finish what was queued.
struct JobQueue::Shared {
    std::mutex mutex; // guards `queued`
    std::deque<Job> queued;
    std::atomic<std::size_t> waiting = 0;  // queued.size(), to look at without the lock
    std::atomic<std::uint32_t> events = 0; // counted up when a job comes, or the queue closes
    std::atomic<bool> closed = false;

    bool take(Job& job) {
        if (waiting.load() == 0)
            return false;
        const std::lock_guard lock(mutex);
        if (queued.empty())
            return false;
        job = std::move(queued.front());
        queued.pop_front();
        --waiting;
        return true;
    }

    static void serve(const std::shared_ptr<Shared>& shared) {
        Job job;
        for (;;) {
            if (shared->take(job)) {
                job();
                job = nullptr;
                continue;
            }
            if (shared->closed.load())
                break;
            helpers::await(shared->events, [&shared] {
                return shared->closed.load() || shared->waiting.load() > 0;
            });
        }
    }
};

JobQueue::JobQueue(int threads)
    : threads_(std::min(threads, maxThreads())), shared_(std::make_shared<Shared>()) {}

JobQueue::~JobQueue() {
    shared_->closed = true;
    helpers::signal(shared_->events);
}

void JobQueue::push(Job job) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queued.push_back(std::move(job));
        ++shared_->waiting;
    }
    helpers::signal(shared_->events);
    if (!started_.exchange(true) && threads_ > 0)
        pool().start(threads_, [shared = shared_] { Shared::serve(shared); });
}

bool JobQueue::runOne() {
    Job job;
    if (!shared_->take(job))
        return false;
    job();
    return true;
}

bool JobQueue::hasQueued() const {
    return shared_->waiting.load() > 0;
}

int JobQueue::maxThreads() {
    return pool().maxThreads();
}

} // namespace pf::ink
