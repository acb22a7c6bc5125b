#include "platform/format/HelperThreads.hpp"

#include <QThread>
#include <algorithm>
#include <pthread.h>
#include <thread>

namespace pf::ink::helpers {

// One thread of the pool, and the task it is given. `given` is set once `task` is in place
// and cleared by the thread as it takes the task.
struct Pool::Thread {
    std::thread thread;
    std::function<void()> task;
    std::atomic<bool> given = false;
    std::atomic<bool> closed = false;
    std::atomic<std::uint32_t> events = 0; // counted up when a task is given, or the pool closes
};

Pool::Pool(int most) : most_(most) {}

int Pool::defaultThreads() {
    return std::max(1, QThread::idealThreadCount() - 1);
}

Pool::~Pool() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    for (const std::unique_ptr<Thread>& t : threads_) {
        t->closed = true;
        signal(t->events);
    }
    for (const std::unique_ptr<Thread>& t : threads_)
        t->thread.join();
}

int Pool::start(int count, const std::function<void()>& task) {
    std::vector<Thread*> woken;
    int given = 0;
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return 0;
        const auto give = [&task](Thread& t) {
            t.task = task;
            t.given = true;
        };
        for (; given < count && !idle_.empty(); ++given) {
            woken.push_back(idle_.back());
            idle_.pop_back();
            give(*woken.back());
        }
        for (; given < count && int(threads_.size()) < most_; ++given) {
            Thread& started = *threads_.emplace_back(std::make_unique<Thread>());
            give(started);
            started.thread = std::thread([this, &started] { serve(started); });
        }
    }
    // Outside the lock, so that a woken thread does not wait for it.
    for (Thread* t : woken)
        signal(t->events);
    return given;
}

void Pool::serve(Thread& t) {
    pthread_setname_np(pthread_self(), "quillery-helper");
    for (;;) {
        await(t.events, [&t] { return t.given.load() || t.closed.load(); });
        if (!t.given.load())
            return;
        std::function<void()> task = std::move(t.task);
        t.task = nullptr;
        t.given = false;
        task();
        task = nullptr;
        const std::lock_guard lock(mutex_);
        idle_.push_back(&t);
    }
}

} // namespace pf::ink::helpers
