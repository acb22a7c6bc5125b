// The index follows the notes: a start reads only what changed, every change of a note or a
// folder shows in the next search, and a damaged or foreign index file is set aside and
// rebuilt.
#include "platform/device/Device.hpp"
#include "tests/search/search_fixture.hpp"

#include <fstream>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace search_fixture;
using pf::Storage;
using testing_support::TempDevice;

namespace {

// Paths here are written as the device knows them, with backslashes; `device_->host()` turns one
// into a path of the machine running the test, as the symlink test needs.
const QString Root = QStringLiteral("\\My Documents");
const QString Plan = Root + "\\Work\\Plan.pwi";
const QString Trip = Root + "\\Trip.pwi";

// Saves by way of Storage's atomic file, where `device_->writeFile` puts the bytes there without
// it. The `&&` chain commits only a file that was created and fully written; any step that fails
// gives false.
bool save(const QString& path, const QString& text) {
    std::optional<pf::AtomicFile> file = Storage::createForWriting(path);
    return file && file->write(noteBytes(text)) && file->commit();
}

// The ways a note can change in theIndexFollowsEachChange. All but Outside go through Storage;
// Outside overwrites the note with `device_->writeFile`, standing in for another program.
enum class Change { Save, Rename, RenameFolder, Move, Copy, Delete, DeleteFolder, Outside };

} // namespace

// Lets the enum travel in a QVariant, which `addColumn<Change>` and QFETCH rely on. The macro
// specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class SearchFollowingTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        device_.emplace();
        QVERIFY(device_->isValid());
        device_->writeFile(Plan, noteBytes("quarterly plan"));
        device_->writeFile(Trip, noteBytes("train tickets"));
    }
    // The search ends first, so that no NoteSearch is left working on a device that is already
    // gone.
    void cleanup() {
        search_.reset();
        device_.reset();
    }

    // Three starts on one index file: the first reads both notes, the second just what changed
    // while no search was running, the third nothing.
    void aStartReadsOnlyTheNotesThatChanged() {
        start();
        QCOMPARE(findPaths(*search_, "plan"), QStringList{Plan});
        search_.reset();

        // One new note, one saved again, and one written and removed before the next start. The
        // last must leave no trace, and Plan is untouched, so two of the three notes left are to
        // be read.
        device_->writeFile(Root + "\\New.pwi", noteBytes("new plan"));
        QVERIFY(save(Trip, "plane tickets"));
        device_->writeFile(Root + "\\Other.pwi", noteBytes("other"));
        QVERIFY(Storage::removeFile(Root + "\\Other.pwi"));
        search_.emplace(pf::Device::searchIndexFile());
        // QSignalSpy takes a plain pointer, which `operator->` of the optional yields. The spy is
        // in place before `sync` so that it misses no progress of that run.
        QSignalSpy progress(search_.operator->(), &NoteSearch::progress);
        search_->sync(Root);
        WAIT_IDLE(*search_);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(1).toInt(), 2); // the new note and the saved one
        // Typed words match as prefixes: "plan" finds Plan itself, New with "new plan", and Trip,
        // whose text is now "plane tickets".
        QCOMPARE(findPaths(*search_, "plan").size(), 3);
        QCOMPARE(search_->notes(), 3);

        search_.reset();
        search_.emplace(pf::Device::searchIndexFile());
        QSignalSpy none(search_.operator->(), &NoteSearch::progress);
        search_->sync(Root);
        WAIT_IDLE(*search_);
        QVERIFY(none.isEmpty()); // nothing changed: nothing read
        QCOMPARE(search_->notes(), 3);
    }

    // Each row names a change, the words typed after it and the paths then expected. Before the
    // change, "quarterly" finds Plan in every row, so a row expecting nothing shows that the old
    // entry went.
    void theIndexFollowsEachChange_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const QString job = Root + "\\Job\\Plan.pwi";
        QTest::newRow("save") << Change::Save << "budget" << QStringList{Plan};
        QTest::newRow("save drops old words") << Change::Save << "quarterly" << QStringList{};
        QTest::newRow("rename") << Change::Rename << "quarterly"
                                << QStringList{Root + "\\Work\\Goals.pwi"};
        // "goals" stands nowhere in the text, so this hit can come only from the note's new name.
        QTest::newRow("rename finds the new name")
            << Change::Rename << "goals" << QStringList{Root + "\\Work\\Goals.pwi"};
        QTest::newRow("folder rename") << Change::RenameFolder << "quarterly" << QStringList{job};
        QTest::newRow("move") << Change::Move << "quarterly" << QStringList{Root + "\\Plan.pwi"};
        // A copy leaves its source in place, so both paths are expected.
        QTest::newRow("copy") << Change::Copy << "quarterly"
                              << QStringList{Plan, Root + "\\Plan copy.pwi"};
        QTest::newRow("delete") << Change::Delete << "quarterly" << QStringList{};
        QTest::newRow("delete folder") << Change::DeleteFolder << "quarterly" << QStringList{};
        QTest::newRow("outside change") << Change::Outside << "written" << QStringList{Plan};
    }
    void theIndexFollowsEachChange() {
        QFETCH(Change, change);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        start();
        // Shows that the note was indexed to begin with; without this, the rows that expect no hit
        // would pass on an index that never held it.
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{Plan});
        QStringList changed;
        switch (change) {
        case Change::Save:
            QVERIFY(save(Plan, "budget plan"));
            changed = {Plan};
            break;
        case Change::Rename:
            QVERIFY(Storage::move(Plan, Root + "\\Work\\Goals.pwi"));
            // A move is reported with both paths: the old one, whose entry has to go, and the new
            // one, whose note has to be found.
            changed = {Plan, Root + "\\Work\\Goals.pwi"};
            break;
        case Change::RenameFolder:
            QVERIFY(Storage::move(Root + "\\Work", Root + "\\Job"));
            // Just the two folders are reported, not the note inside. The recheck has to carry the
            // change down to Work\Plan.pwi and Job\Plan.pwi by itself.
            changed = {Root + "\\Work", Root + "\\Job"};
            break;
        case Change::Move:
            QVERIFY(Storage::move(Plan, Root + "\\Plan.pwi"));
            changed = {Plan, Root + "\\Plan.pwi"};
            break;
        case Change::Copy:
            QVERIFY(Storage::copyFile(Plan, Root + "\\Plan copy.pwi"));
            changed = {Root + "\\Plan copy.pwi"};
            break;
        case Change::Delete:
            QVERIFY(Storage::removeFile(Plan));
            changed = {Plan};
            break;
        case Change::DeleteFolder:
            QVERIFY(Storage::removeTree(Root + "\\Work"));
            changed = {Root + "\\Work"};
            break;
        case Change::Outside:
            device_->writeFile(Plan, noteBytes("written by another program"));
            changed = {Plan};
            break;
        }
        search_->recheck(changed);
        WAIT_IDLE(*search_);
        // Both lists are sorted because the copy row has two hits, and their rank is not what is
        // tested here.
        QStringList paths = findPaths(*search_, typed);
        paths.sort();
        found.sort();
        QCOMPARE(paths, found);
    }

    // There is no `recheck` here: a second `sync` of the same root has to notice both the added
    // note and the removed one.
    void aResyncFindsChangesNobodyReported() {
        start();
        device_->writeFile(Root + "\\Work\\Later.pwi", noteBytes("quarterly review"));
        QVERIFY(Storage::removeFile(Plan));
        search_->sync(Root);
        WAIT_IDLE(*search_);
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{Root + "\\Work\\Later.pwi"});
    }

    void aLinkBackIntoAFolderAboveIsNotEnteredAgain() {
        // Work\Loop leads back to the root. A walk that followed it would meet Plan again as
        // Work\Loop\Work\Plan.pwi, giving a second hit and a count above 2.
        std::filesystem::create_directory_symlink(device_->host(Root),
                                                  device_->host(Root + "\\Work\\Loop"));
        start();
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{Plan});
        QCOMPARE(search_->notes(), 2);
    }

    // After a sync with another root the index holds that root's notes alone: the count falls from
    // 2 to 1, and "quarterly" no longer finds Plan.
    void aNewRootLeavesTheOldOneOut() {
        device_->writeFile("\\Other\\Elsewhere.pwi", noteBytes("quarterly elsewhere"));
        start();
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{Plan});
        search_->sync(QStringLiteral("\\Other"));
        WAIT_IDLE(*search_);
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{"\\Other\\Elsewhere.pwi"});
        QCOMPARE(search_->notes(), 1);
    }

    void aDamagedOrForeignIndexIsSetAsideAndRebuilt_data() {
        QTest::addColumn<QByteArray>("how");
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("another program's database") << QByteArray("foreign");
        QTest::newRow("a layout of another version") << QByteArray("version");
        QTest::newRow("pages damaged") << QByteArray("pages");
    }
    // The first two kinds of file are made before any search has run. The other two start from a
    // real index, which is closed and then altered.
    void aDamagedOrForeignIndexIsSetAsideAndRebuilt() {
        QFETCH(QByteArray, how);
        const std::filesystem::path file = pf::Device::searchIndexFile();
        if (how == "garbage") {
            std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
        } else if (how == "foreign") {
            QVERIFY(runSql(file, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES(1)"));
        } else {
            start();
            // Ends the search before its file is changed from outside, so the damage meets an
            // index that nobody has open.
            search_.reset();
            if (how == "version")
                QVERIFY(runSql(file, "PRAGMA user_version = 99"));
            else
                damagePages(file);
        }
        search_.emplace(file);
        QSignalSpy replaced(search_.operator->(), &NoteSearch::replaced);
        search_->sync(Root);
        WAIT_IDLE(*search_);
        // One replacement is announced, whichever way the file was bad, including damage that
        // shows only while notes are read.
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(findPaths(*search_, "quarterly"), QStringList{Plan});
        std::filesystem::path aside = file;
        // The suffix is added to the whole file name, extension included.
        aside += ".damaged";
        QVERIFY(std::filesystem::exists(aside));

        // The rebuilt index is this program's own: the next start keeps it.
        search_.reset();
        search_.emplace(file);
        QSignalSpy again(search_.operator->(), &NoteSearch::replaced);
        search_->sync(Root);
        WAIT_IDLE(*search_);
        QVERIFY(again.isEmpty());
        QCOMPARE(findPaths(*search_, "tickets"), QStringList{Trip});
    }

private:
    // Starts a search as a program start would and waits until it is idle. `emplace` first
    // destroys a search that is still there.
    void start() {
        search_.emplace(pf::Device::searchIndexFile());
        search_->sync(Root);
        QTRY_VERIFY_WITH_TIMEOUT(!search_->isBusy(), 10000);
    }

    // Works on the file through SQLite directly, which creates it when it is missing, as in the
    // foreign case. The handle is closed even after a failed open, since SQLite usually hands one
    // out then too and closing null does nothing.
    static bool runSql(const std::filesystem::path& file, const char* sql) {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    // Overwrites every page after the first: the file still opens as this program's index,
    // and the damage shows when the notes are read from it.
    static void damagePages(const std::filesystem::path& file) {
        const auto size = std::filesystem::file_size(file);
        // Opening for reading as well as writing keeps the content; an output stream opened for
        // writing alone would empty the file first.
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(4096);
        // The length stays as it was: a file of 40960 bytes gets 36864 bytes of filler after its
        // first 4096. The size is unsigned, so the file must not be shorter than 4096.
        out << std::string(size - 4096, '\x5a');
    }

    // Declared before `search_`, and so destroyed after it.
    std::optional<TempDevice> device_;
    // Optional so that a test can end one search and start the next on the same file, which is how
    // a restart of the program is played.
    std::optional<NoteSearch> search_;
};

// Runs the tests with an event loop but no GUI; the spies and timed waits need that loop.
QTEST_GUILESS_MAIN(SearchFollowingTest)
#include "search_following_test.moc"
