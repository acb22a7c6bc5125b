// The live tree: folders and notes that change on the storage while the tree shows it come
// and go in the tree without a Refresh, and what the person had open, selected and expanded
// stays as it was.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "model/IsNote.hpp"
#include "platform/storage/FolderWatcher.hpp"
#include "tree/LiveTree.hpp"

#include <QSignalSpy>
#include <filesystem>
#include <sys/stat.h>

using pf::TreeItem;
using tree_testing::TreeFixture;
namespace fs = std::filesystem;

namespace {

const QString Root = TreeFixture::Root;

// The names of the children of `parent`, in the tree's order.
QStringList childNames(pf::TreeControl& tree, TreeItem parent) {
    QStringList names;
    for (TreeItem at = tree.firstChild(parent); at; at = tree.nextSibling(at))
        names << tree.itemText(at);
    return names;
}

} // namespace

class LiveTreeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { pf::FolderWatcher::setWatchBudget(0); }

    void notesAndFoldersComeAndGoKeepingSelectionAndExpansion() {
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a 1.pwi");
        f.device.writeFile(Root + "\\A\\a 10.pwi");
        f.device.writeFile(Root + "\\B\\b.pwi");
        f.device.makeFolder(Root + "\\Hidden\\Deeper");
        f.start();
        const TreeItem a = f.at("A");
        const TreeItem b = f.at("B");
        QVERIFY(f.tree().selectItem(f.at("B\\b.pwi")));
        QVERIFY(f.tree().expand(a));
        QSignalSpy changed(&f.view(), &CQuilleryView::storageChanged);

        // Added in its natural place, into a folder without notes (which then shows), and a
        // whole new folder.
        f.device.writeFile(Root + "\\A\\a 2.pwi");
        f.device.writeFile(Root + "\\Hidden\\Deeper\\d.pwi");
        f.device.writeFile(Root + "\\New\\n.pwi");
        QTRY_VERIFY(f.at("Hidden\\Deeper\\d.pwi") && f.at("New\\n.pwi") && f.at("A\\a 2.pwi"));
        QCOMPARE(childNames(f.tree(), a), QStringList({"a 1.pwi", "a 2.pwi", "a 10.pwi"}));
        QCOMPARE(childNames(f.tree(), {}), QStringList({"A", "B", "Hidden", "New"}));
        QCOMPARE(f.tree().selectedItem(), f.at("B\\b.pwi"));
        QVERIFY(f.tree().isExpanded(a));
        QCOMPARE(f.at("A"), a); // the same items, not a rebuilt tree
        QCOMPARE(f.at("B"), b);
        QVERIFY(!changed.isEmpty());
        QStringList reported;
        for (const QList<QVariant>& batch : changed)
            reported += batch.at(0).toStringList();
        QVERIFY(reported.contains(Root + "\\A"));
        QVERIFY(reported.contains(Root + "\\Hidden\\Deeper"));

        // Removed: a note, the last note of a folder (the folder goes too), a whole folder.
        fs::remove(f.device.host(Root + "\\A\\a 1.pwi"));
        fs::remove(f.device.host(Root + "\\Hidden\\Deeper\\d.pwi"));
        fs::remove_all(f.device.host(Root + "\\New"));
        QTRY_VERIFY(!f.at("A\\a 1.pwi") && !f.at("Hidden") && !f.at("New"));
        QCOMPARE(f.shape(), QStringLiteral("A:1{a 10.pwi:3 a 2.pwi:3} B:1{b.pwi:3}"));
        QCOMPARE(f.tree().selectedItem(), f.at("B\\b.pwi"));
        QVERIFY(f.tree().isExpanded(a));

        // Renamed: the old name leaves, the new one comes.
        fs::rename(f.device.host(Root + "\\B"), f.device.host(Root + "\\C"));
        QTRY_VERIFY(f.at("C\\b.pwi"));
        QVERIFY(!f.at("B"));
        QVERIFY(f.prompts.asked().empty());
    }

    void aFolderMadeOrRenamedHereIsWatchedUnderItsName() {
        TreeFixture f;
        f.device.writeFile(Root + "\\a.pwi");
        f.device.makeFolder(Root + "\\Old");
        f.doc.ShowAllFolders = 1;
        f.start();
        f.view().NewFolder();
        QVERIFY(f.typeIntoLabel("Made"));
        QVERIFY(f.editLabel(f.at("Old"), "Renamed"));
        f.device.writeFile(Root + "\\Made\\m.pwi");
        f.device.writeFile(Root + "\\Renamed\\r.pwi");
        QTRY_VERIFY(f.at("Made\\m.pwi") && f.at("Renamed\\r.pwi"));
    }

    void aRefreshOfTheSameFoldersKeepsWatchingThem() {
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a.pwi");
        f.start();
        const pf::FolderWatcher& watcher = f.view().liveTree().watcher();
        QCOMPARE(watcher.watchedCount(), 2);
        f.view().Refresh();
        f.view().Refresh();
        QCOMPARE(watcher.watchedCount(), 2);
        f.device.writeFile(Root + "\\A\\b.pwi");
        f.device.writeFile(Root + "\\top.pwi");
        QTRY_VERIFY(f.at("A\\b.pwi") && f.at("top.pwi"));
        // A folder of the last Refresh is let go once a Refresh no longer finds it.
        fs::remove_all(f.device.host(Root + "\\A"));
        f.view().Refresh();
        QCOMPARE(watcher.watchedCount(), 1);
    }

    void aRefreshWatchesTheFoldersThatSwappedTheirPaths() {
        // The same paths, each another folder: the Refresh moves the watches along.
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a.pwi");
        f.device.writeFile(Root + "\\C\\c.pwi");
        f.start();
        fs::rename(f.device.host(Root + "\\A"), f.device.host(Root + "\\swap"));
        fs::rename(f.device.host(Root + "\\C"), f.device.host(Root + "\\A"));
        fs::rename(f.device.host(Root + "\\swap"), f.device.host(Root + "\\C"));
        const int updates = f.view().folderUpdates();
        f.view().Refresh();
        QCOMPARE(f.shape(), QStringLiteral("A:2{c.pwi:3} C:2{a.pwi:3}"));
        // The renames' own reports are brought in first; a note written into A after them
        // shows only through the watch of the folder now at A.
        QTRY_VERIFY(f.view().folderUpdates() > updates);
        f.device.writeFile(Root + "\\A\\new.pwi");
        QTRY_VERIFY(f.at("A\\new.pwi"));
    }

    void theOpenNoteKeepsItsItemWhenItsFileGoes() {
        TreeFixture f;
        f.device.writeFile(Root + "\\open.pwi");
        f.device.writeFile(Root + "\\other.pwi");
        f.doc.ActiveFileName = Root + "\\open.pwi";
        f.start();
        const TreeItem open = f.at("open.pwi");
        QCOMPARE(f.tree().selectedItem(), open);
        const int updates = f.view().folderUpdates();
        fs::remove(f.device.host(Root + "\\open.pwi"));
        fs::remove(f.device.host(Root + "\\other.pwi"));
        QTRY_VERIFY(!f.at("other.pwi"));
        QCOMPARE(f.at("open.pwi"), open);
        QCOMPARE(f.tree().selectedItem(), open);
        QVERIFY(f.view().folderUpdates() > updates);
    }

    // Another program renamed the open note: whether the live tree has listed the new name
    // before the note pane says so or after, one item shows the note, selected, and the note
    // is not opened again.
    void theOpenNoteRenamedOutsideKeepsOneSelectedItem_data() {
        QTest::addColumn<bool>("listedFirst");
        QTest::newRow("the pane tells first") << false;
        QTest::newRow("the live tree lists it first") << true;
    }
    void theOpenNoteRenamedOutsideKeepsOneSelectedItem() {
        QFETCH(bool, listedFirst);
        TreeFixture f;
        f.device.writeFile(Root + "\\Plan.pwi");
        f.device.writeFile(Root + "\\Other.pwi");
        f.doc.ActiveFileName = Root + "\\Plan.pwi";
        f.start();
        f.probe.seen.clear();
        const int updates = f.view().folderUpdates();
        fs::rename(f.device.host(Root + "\\Plan.pwi"), f.device.host(Root + "\\Goals.pwi"));
        const auto paneTells = [&] {
            f.doc.RenamedFromPath = Root + "\\Plan.pwi";
            f.doc.ActiveFileName = Root + "\\Goals.pwi";
            f.doc.updateAllViews(&f.probe, HINT_NOTE_RENAMED_OUTSIDE);
        };
        if (listedFirst) {
            QTRY_VERIFY(f.at("Goals.pwi"));
            QVERIFY(f.at("Plan.pwi")); // kept as the open note's
            paneTells();
        } else {
            paneTells();
            QTRY_VERIFY(f.view().folderUpdates() > updates);
        }
        QCOMPARE(childNames(f.tree(), {}).count(QStringLiteral("Goals.pwi")), 1);
        QVERIFY(!f.at("Plan.pwi"));
        QCOMPARE(f.tree().selectedItem(), f.at("Goals.pwi"));
        QVERIFY(!f.probe.hints().contains(HINT_OPEN_NOTE));
        // The next tap opens as ever.
        f.tap(f.at("Other.pwi"));
        QCOMPARE(f.probe.hints().count(HINT_OPEN_NOTE), 1);
    }

    void anUpdateWaitsForTheLabelBeingEdited() {
        TreeFixture f;
        f.device.writeFile(Root + "\\a.pwi");
        f.start();
        QVERIFY(f.tree().beginLabelEdit(f.at("a.pwi")));
        f.device.writeFile(Root + "\\b.pwi");
        // Longer than a batch takes to go out: still held back while the label is edited.
        QTest::qWait(LiveTree::LatestMs + 2 * LiveTree::QuietMs);
        QVERIFY(!f.at("b.pwi"));
        QVERIFY(f.tree().labelEditor());
        QVERIFY(f.tree().endLabelEdit(false));
        QTRY_VERIFY(f.at("b.pwi"));
    }

    void foldersPastTheWatchBudgetArePolled() {
        pf::FolderWatcher::setWatchBudget(1);
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a.pwi");
        f.device.writeFile(Root + "\\A\\B\\b.pwi");
        f.start();
        const pf::FolderWatcher& watcher = f.view().liveTree().watcher();
        QCOMPARE(watcher.watchedCount(), 1); // the root folder, the shallowest
        QCOMPARE(watcher.polledCount(), 2);
        f.device.writeFile(Root + "\\A\\B\\c.pwi");
        f.device.writeFile(Root + "\\top.pwi");
        QTRY_VERIFY_WITH_TIMEOUT(f.at("A\\B\\c.pwi") && f.at("top.pwi"),
                                 3 * pf::FolderWatcher::PollIntervalMs);
    }

    // A folder that another program changes after the scan listed it and before it is
    // watched (a sync tool writing while the tree starts) comes in as changed all the same,
    // watched by the kernel or polled; one unchanged since it was listed does not.
    void aChangeBetweenListingAndWatchingIsNotLost_data() {
        QTest::addColumn<int>("budget");
        QTest::newRow("watched") << 0;
        QTest::newRow("polled") << 1; // the root folder watched, the one below polled
    }
    void aChangeBetweenListingAndWatchingIsNotLost() {
        QFETCH(int, budget);
        pf::FolderWatcher::setWatchBudget(budget);
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a.pwi");
        f.device.writeFile(Root + "\\Still\\s.pwi");
        const auto listed = [](const QString& path) {
            pf::FolderWatcher::Folder folder{path, {}};
            pf::Storage::list(path, &folder.id);
            return folder;
        };
        const std::int64_t listedFrom = pf::FolderWatcher::listingStarts();
        const std::vector<pf::FolderWatcher::Folder> folders{listed(Root), listed(Root + "\\A")};
        f.device.writeFile(Root + "\\A\\b.pwi");

        pf::FolderWatcher watcher;
        QSignalSpy changed(&watcher, &pf::FolderWatcher::folderChanged);
        watcher.setFolders(folders, listedFrom);
        QCOMPARE(watcher.polledCount(), budget == 1 ? 1 : 0);
        QTRY_VERIFY(changed.contains(QVariantList{Root + "\\A"}));

        // Listed after its last change: nothing to report.
        struct stat still {};
        QCOMPARE(::stat(f.device.host(Root + "\\Still").c_str(), &still), 0);
        const std::int64_t afterChange =
            std::int64_t(still.st_ctim.tv_sec) * 1000000000 + still.st_ctim.tv_nsec + 1;
        pf::FolderWatcher unchanged;
        QSignalSpy quiet(&unchanged, &pf::FolderWatcher::folderChanged);
        unchanged.setFolders({listed(Root + "\\Still")}, afterChange);
        QCOMPARE(unchanged.pendingLooks(), 1);
        QTRY_COMPARE(unchanged.pendingLooks(), 0);
        QVERIFY(quiet.isEmpty());
    }

    void withShowAllFoldersAnEmptyNewFolderShows() {
        TreeFixture f;
        f.doc.ShowAllFolders = 1;
        f.start();
        f.device.makeFolder(Root + "\\Empty");
        QTRY_VERIFY(f.at("Empty"));
        fs::remove_all(f.device.host(Root + "\\Empty"));
        QTRY_VERIFY(!f.at("Empty"));
    }
};

QTEST_MAIN(LiveTreeTest)
#include "live_tree_test.moc"
