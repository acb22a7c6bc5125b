// A bulk build writes the index without fsync: a crash during it must leave a file that is set
// aside and rebuilt, and a build that ended (or a program that closed cleanly) an index that is
// kept. A crash is stood in for by a copy of the index file and its write-ahead log taken while
// the index is open, which is what a killed program leaves.
#include "platform/device/Device.hpp"
#include "search/IndexWorker.hpp"
#include "search/NoteIndex.hpp"
#include "tests/search/search_fixture.hpp"

#include <optional>

using namespace search_fixture;
using testing_support::TempDevice;

namespace {

const QString Root = QStringLiteral("\\My Documents");

enum class Moment { DuringBulk, AfterBulk, ClosedDuringBulk };

// The file and its write-ahead log as they are now, copied to `to`.
void copyAsCrashed(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* suffix : {"", "-wal"}) {
        std::filesystem::path source = from;
        source += suffix;
        std::filesystem::path target = to;
        target += suffix;
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, target);
    }
}

QString notePath(int n) {
    return Root + QStringLiteral("\\Note %1.pwi").arg(n);
}

pf::Storage::Stamp stampOf(int n) {
    pf::Storage::Stamp stamp;
    stamp.size = 100;
    stamp.modifiedNs = n;
    return stamp;
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class SearchBulkTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        device_.emplace();
        QVERIFY(device_->isValid());
    }
    void cleanup() { device_.reset(); }

    void aCrashDuringABulkBuildLeavesAFileThatIsReplaced_data() {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<bool>("kept");
        QTest::newRow("crash during the bulk build") << Moment::DuringBulk << false;
        QTest::newRow("crash after the bulk build ended") << Moment::AfterBulk << true;
        QTest::newRow("crash after a close during it") << Moment::ClosedDuringBulk << true;
    }
    void aCrashDuringABulkBuildLeavesAFileThatIsReplaced() {
        QFETCH(Moment, moment);
        QFETCH(bool, kept);
        const std::filesystem::path file = pf::Device::searchIndexFile();
        std::filesystem::path crashed = file;
        crashed += ".crashed";
        {
            NoteIndex index(file);
            QCOMPARE(index.open(), NoteIndex::Opened::Created);
            QVERIFY(index.beginBulk());
            QVERIFY(index.isBulk());
            QVERIFY(index.begin());
            for (int n = 0; n < 50; ++n)
                QVERIFY(index.put(notePath(n), stampOf(n), QStringLiteral("bulk words %1").arg(n)));
            QVERIFY(index.commit());
            if (moment == Moment::AfterBulk) {
                QVERIFY(index.endBulk());
                QVERIFY(!index.isBulk());
            }
            if (moment != Moment::ClosedDuringBulk)
                copyAsCrashed(file, crashed);
        }
        if (moment == Moment::ClosedDuringBulk)
            copyAsCrashed(file, crashed);

        NoteIndex after(crashed);
        QCOMPARE(after.open(), kept ? NoteIndex::Opened::Existing : NoteIndex::Opened::Replaced);
        QCOMPARE(after.count(), kept ? 50 : 0);
        QCOMPARE(after.search(QStringLiteral("\"bulk\"*"), 100).size(), kept ? 50 : 0);
    }

    // The worker indexes a large queue in bulk and ends it once the queue is empty: the index
    // is then durable and kept, and the next start reads nothing again.
    void aLargeSyncEndsItsBulkBuildWhenDone() {
        const int many = int(IndexWorker::BulkNotes);
        for (int n = 0; n < many; ++n)
            device_->writeFile(notePath(n), noteBytes(QStringLiteral("many words %1").arg(n)));
        const std::filesystem::path file = pf::Device::searchIndexFile();
        std::filesystem::path crashed = file;
        crashed += ".crashed";
        {
            NoteSearch search(file);
            search.sync(Root);
            QTRY_VERIFY_WITH_TIMEOUT(!search.isBusy(), 20000);
            QCOMPARE(search.notes(), many);
            copyAsCrashed(file, crashed);
        }
        std::filesystem::rename(crashed, file);
        std::filesystem::remove(file.string() + "-wal");
        if (std::filesystem::exists(crashed.string() + "-wal"))
            std::filesystem::rename(crashed.string() + "-wal", file.string() + "-wal");
        NoteSearch again(file);
        QSignalSpy replaced(&again, &NoteSearch::replaced);
        QSignalSpy progress(&again, &NoteSearch::progress);
        again.sync(Root);
        WAIT_IDLE(again);
        QVERIFY(replaced.isEmpty());
        QVERIFY(progress.isEmpty());
        QCOMPARE(again.notes(), many);
        QCOMPARE(find(again, QStringLiteral("many")).size(), 50);
    }

private:
    std::optional<TempDevice> device_;
};

QTEST_GUILESS_MAIN(SearchBulkTest)
#include "search_bulk_test.moc"
