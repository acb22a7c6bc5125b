#include "platform/format/OrderedJobs.hpp"

#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

using namespace pf::ink;

namespace {

// Runs `n` jobs and checks that each ran once, that every result was ready when it was taken
// and the results were taken in order, and that no job began before the limit let it.
void runOnce(OrderedJobs& jobs, std::size_t n, std::size_t ahead) {
    auto runs = std::make_unique<std::atomic<int>[]>(n);
    std::vector<std::size_t> results(n, 0);
    std::vector<std::size_t> taken;
    std::atomic<std::size_t> consumed = 0;
    std::atomic<bool> beganEarly = false;
    const bool completed = jobs.run(
        n, [&](std::size_t c) { return std::min(n, c + ahead); },
        [&](std::size_t i) {
            if (i >= consumed.load() + ahead)
                beganEarly = true;
            ++runs[i];
            results[i] = i * i + 1;
        },
        [&](std::size_t i) {
            if (results[i] != i * i + 1)
                return false;
            taken.push_back(i);
            ++consumed;
            return true;
        });
    QVERIFY(completed);
    QVERIFY(!beganEarly);
    QCOMPARE(taken.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        QCOMPARE(taken[i], i);
        QCOMPARE(runs[i].load(), 1);
    }
}

} // namespace

class OrderedJobsTest : public QObject {
    Q_OBJECT

private slots:
    // Every job runs once, its result is taken in order and only once it is done, and no job
    // begins before the limit lets it, on one thread, a few and all of them.
    void resultsComeInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead"); // jobs that may begin beyond those taken
        QTest::newRow("none") << 0 << 0 << 1;
        QTest::newRow("one") << 1 << 0 << 1;
        QTest::newRow("one thread") << 300 << 1 << 4;
        QTest::newRow("two threads, one ahead") << 300 << 2 << 1;
        QTest::newRow("four threads") << 1000 << 4 << 8;
        QTest::newRow("all threads") << 1000 << 0 << 16;
        QTest::newRow("more threads than the machine") << 100 << 1000 << 100;
    }
    // The same threads serve one run after another, each with its own jobs: the helpers taken
    // at once, or only when the first run begins.
    void resultsComeInOrder() {
        QFETCH(int, count);
        QFETCH(int, threads);
        QFETCH(int, ahead);
        for (const bool startNow : {false, true}) {
            OrderedJobs jobs(threads, startNow);
            for (int round = 0; round < 3; ++round)
                runOnce(jobs, std::size_t(count + round), std::size_t(ahead));
        }
    }

    // A result refused stops the run: no job begins beyond what the limit allowed then, and
    // every job begun has ended when the run returns.
    void aRefusedResultStopsTheRun() {
        constexpr std::size_t kCount = 500, kAhead = 6, kRefused = 40;
        std::atomic<int> running = 0;
        std::atomic<std::size_t> begun = 0, highest = 0;
        std::size_t lastTaken = 0;
        OrderedJobs jobs(0);
        const bool completed = jobs.run(
            kCount, [&](std::size_t c) { return std::min(kCount, c + kAhead); },
            [&](std::size_t i) {
                ++running;
                ++begun;
                std::size_t h = highest.load();
                while (i > h && !highest.compare_exchange_weak(h, i)) {
                }
                volatile int spin = 0;
                for (int k = 0; k < 20000; ++k)
                    spin = spin + k;
                --running;
            },
            [&](std::size_t i) {
                lastTaken = i;
                return i != kRefused;
            });
        QVERIFY(!completed);
        QCOMPARE(lastTaken, kRefused);
        QCOMPARE(running.load(), 0);
        QVERIFY(highest.load() < kRefused + kAhead);
        QVERIFY(begun.load() <= kRefused + kAhead);
    }
};

QTEST_GUILESS_MAIN(OrderedJobsTest)
#include "ordered_jobs_test.moc"
