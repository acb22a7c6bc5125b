#include "platform/format/HelperThreads.hpp"

#include <QTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace pf::ink;

namespace {

// Waits, up to a generous limit, until `ready` holds.
template <typename Ready> bool within(std::chrono::seconds limit, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

class HelperPoolTest : public QObject {
    Q_OBJECT

private slots:
    // Every thread a task is handed to runs it at once, beside the others: each waits here
    // until all have begun, which threads woken one by another need not do before the first
    // ends. A second round runs on the same threads.
    void threadsGivenATaskRunItTogether() {
        constexpr int kThreads = 3;
        helpers::Pool pool(kThreads);
        std::mutex mutex;
        std::set<std::thread::id> ran;
        for (int round = 0; round < 2; ++round) {
            std::atomic<int> begun = 0, together = 0, ended = 0;
            auto task = [&] {
                {
                    const std::lock_guard lock(mutex);
                    ran.insert(std::this_thread::get_id());
                }
                ++begun;
                if (within(std::chrono::seconds(20), [&] { return begun.load() == kThreads; }))
                    ++together;
                ++ended;
            };
            // New threads all take the task at once; threads that were at work count themselves
            // free just after their tasks end, so the second round may give it in turns.
            int given = pool.start(kThreads, task);
            if (round == 0)
                QCOMPARE(given, kThreads);
            QVERIFY(within(std::chrono::seconds(20), [&] {
                given += pool.start(kThreads - given, task);
                return given == kThreads;
            }));
            QVERIFY(within(std::chrono::seconds(30), [&] { return ended.load() == kThreads; }));
            QCOMPARE(together.load(), kThreads);
        }
        QCOMPARE(int(ran.size()), kThreads);
        QVERIFY(!ran.contains(std::this_thread::get_id()));
    }

    // A pool gives a task to no more threads than it has, and none to threads at work; those
    // take tasks again once they are done. The pool's end waits for the tasks running.
    void givesOnlyThreadsWithNothingToDo() {
        std::atomic<bool> release = false;
        std::atomic<int> ended = 0;
        auto blocked = [&] {
            within(std::chrono::seconds(30), [&] { return release.load(); });
            ++ended;
        };
        {
            helpers::Pool pool(2);
            QCOMPARE(pool.maxThreads(), 2);
            QCOMPARE(pool.start(5, blocked), 2);
            QCOMPARE(pool.start(1, blocked), 0);
            release = true;
            QVERIFY(within(std::chrono::seconds(30), [&] { return ended.load() == 2; }));
            release = false;
            // A thread counts itself free just after its task ends.
            QVERIFY(within(std::chrono::seconds(30), [&] {
                const int given = pool.start(1, blocked);
                return given == 1;
            }));
            release = true;
        }
        QCOMPARE(ended.load(), 3);
    }
};

QTEST_GUILESS_MAIN(HelperPoolTest)
#include "helper_pool_test.moc"
