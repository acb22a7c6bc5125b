#include "platform/format/JobQueue.hpp"

#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace pf::ink;

class JobQueueTest : public QObject {
    Q_OBJECT

private slots:
    // Every job handed in runs once, whether a helper or the caller takes it, and the caller
    // alone runs them all when there are no helpers.
    void everyJobRunsOnce_data() {
        QTest::addColumn<int>("threads");
        QTest::newRow("no helpers") << 0;
        QTest::newRow("one helper") << 1;
        QTest::newRow("three helpers") << 3;
    }
    void everyJobRunsOnce() {
        QFETCH(int, threads);
        constexpr int kJobs = 3000;
        auto runs = std::make_unique<std::atomic<int>[]>(kJobs);
        std::atomic<int> done = 0;
        {
            JobQueue queue(threads);
            for (int i = 0; i < kJobs; ++i) {
                queue.push([&runs, &done, i] {
                    ++runs[i];
                    ++done;
                });
                if (i % 7 == 0)
                    queue.runOne();
            }
            while (done.load() < kJobs) {
                if (!queue.runOne())
                    std::this_thread::yield();
            }
            QVERIFY(!queue.hasQueued());
            QVERIFY(!queue.runOne());
        }
        for (int i = 0; i < kJobs; ++i)
            QCOMPARE(runs[i].load(), 1);
    }
};

QTEST_GUILESS_MAIN(JobQueueTest)
#include "job_queue_test.moc"
