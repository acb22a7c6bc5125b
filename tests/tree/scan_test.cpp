// The folder scan and the tree it builds, on real folders of a device of the test's own.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "platform/framework/ImageList.hpp"
#include "search/NoteSearch.hpp"
#include "tests/support/Mount.hpp"

#include <QScopeGuard>
#include <filesystem>
#include <sys/resource.h>

using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

// The texts of the items below `parent`, siblings in the tree's order: "A{n.pwi} b.pwi".
QString orderedShape(const pf::TreeControl& tree, TreeItem parent = {}) {
    QStringList parts;
    for (TreeItem at = tree.firstChild(parent); at; at = tree.nextSibling(at))
        parts << tree.itemText(at) +
                     (tree.firstChild(at) ? u'{' + orderedShape(tree, at) + u'}' : QString());
    return parts.join(u' ');
}

} // namespace

class ScanTest : public QObject {
    Q_OBJECT

private slots:
    void isNoteLooksAtTheLastFourCharactersOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("note");
        QTest::newRow("a.pwi") << "a.pwi" << true;
        QTest::newRow("upper case") << "a.PWI" << false;
        QTest::newRow("a.pwi.bak") << "a.pwi.bak" << false;
        QTest::newRow("pwi") << "pwi" << false;
        QTest::newRow("a.pw") << "a.pw" << false;
        QTest::newRow(".pwi alone") << ".pwi" << true;
        QTest::newRow("shorter than four") << "wi" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a path") << "\\My Documents\\Work\\a.pwi" << true;
        QTest::newRow("a folder named so") << "\\My Documents\\x.pwi" << true;
    }
    void isNoteLooksAtTheLastFourCharactersOnly() {
        QFETCH(QString, name);
        QFETCH(bool, note);
        QCOMPARE(IsNote(name), note);
    }

    void onlyNotesAppearAtAnyLevel() {
        TreeFixture f;
        for (const char* name : {"a.pwi", "a.PWI", "a.pwi.bak", "pwi", "a.pw", ".pwi"}) {
            f.device.writeFile(TreeFixture::Root + "\\" + name);
            f.device.writeFile(TreeFixture::Root + "\\Sub\\" + name);
        }
        f.start();
        QCOMPARE(f.shape(), QStringLiteral(".pwi:3 Sub:2{.pwi:3 a.pwi:3} a.pwi:3"));
        QCOMPARE(f.view().noteMap().lookup(f.at("Sub\\.pwi")), TreeFixture::Root + "\\Sub\\.pwi");
        // Found by the whole path only: not by the same name elsewhere, a path of the same
        // length or a separator in another place.
        const NoteMap& map = f.view().noteMap();
        QCOMPARE(map.itemOf(TreeFixture::Root + "\\Sub\\a.pwi"), f.at("Sub\\a.pwi"));
        QCOMPARE(map.itemOf(TreeFixture::Root + "\\Sub"), f.at("Sub"));
        for (const char* other : {"\\Sux\\a.pwi", "\\Sub\\b.pwi", "\\Sub.a.pwi", "\\Sub\\\\a.pwi"})
            QCOMPARE(map.itemOf(TreeFixture::Root + other), pf::TreeItem());
    }

    void foldersNamedOnAnotherMachineAreEntered() {
        // Names the handheld refuses, made elsewhere, are folders like any other: at the top
        // and below a folder the scan holds open.
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\Meeting 10:30\\a.pwi");
        f.device.writeFile(TreeFixture::Root + "\\Sub\\Plan?\\b.pwi");
        f.start();
        QCOMPARE(f.shape(), QStringLiteral("Meeting 10:30:2{a.pwi:3} Sub:2{Plan?:2{b.pwi:3}}"));
    }

    void foldersWithoutNotesFollowShowAllFolders_data() {
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("shape");
        QTest::newRow("off") << false << "Deep:2{L2:2{L3:2{d.pwi:3}}} Keep:2{n.pwi:3}";
        QTest::newRow("on") << true
                            << "Deep:2{L2:2{L3:2{d.pwi:3}}} Empty:2{Inner:2} "
                               "Keep:2{Empty:2 n.pwi:3} OnlyOther:2";
    }
    void foldersWithoutNotesFollowShowAllFolders() {
        QFETCH(bool, showAll);
        QFETCH(QString, shape);
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\Keep\\n.pwi");
        f.device.makeFolder(TreeFixture::Root + "\\Keep\\Empty");
        f.device.writeFile(TreeFixture::Root + "\\OnlyOther\\x.txt");
        f.device.writeFile(TreeFixture::Root + "\\OnlyOther\\y.PWI");
        f.device.makeFolder(TreeFixture::Root + "\\Empty\\Inner");
        f.device.writeFile(TreeFixture::Root + "\\Deep\\L2\\L3\\d.pwi");
        f.doc.ShowAllFolders = showAll;
        f.start();
        QCOMPARE(f.shape(), shape);
        // Every item in the tree has its path; nothing else has an entry.
        int items = 0;
        f.forEach({}, [&](TreeItem item) {
            ++items;
            const std::optional<QString> path = f.view().noteMap().lookup(item);
            QVERIFY(path);
            QVERIFY(path->endsWith(u'\\' + f.tree().itemText(item)));
            QVERIFY(pf::Storage::exists(*path));
        });
        QCOMPARE(f.view().noteMap().size(), items);
        QCOMPARE(f.view().noteMap().lookup(f.at("Deep\\L2\\L3")),
                 TreeFixture::Root + "\\Deep\\L2\\L3");
    }

    void anEmptyOrMissingRootGivesAnEmptyTreeWithThePictures_data() {
        QTest::addColumn<QString>("root");
        QTest::newRow("empty") << "\\My Documents";
        QTest::newRow("missing") << "\\Nowhere";
        QTest::newRow("refused") << "\\My Documents\\..";
    }
    void anEmptyOrMissingRootGivesAnEmptyTreeWithThePictures() {
        QFETCH(QString, root);
        TreeFixture f;
        f.doc.rootFolder = root;
        f.doc.ActiveFileName = root + "\\a.pwi";
        f.start();
        QCOMPARE(f.tree().itemCount(), 0);
        QVERIFY(f.tree().stateImageList());
        QCOMPARE(f.tree().stateImageList()->count(), 10);
        QVERIFY(!f.tree().selectedItem());
        QVERIFY(f.probe.seen.empty());
    }

    void theActiveNoteTwoFoldersDownIsSelectedVisibleAndOpened() {
        TreeFixture f;
        for (const char* note : {"A\\B\\n.pwi", "A\\C\\m.pwi", "A\\top.pwi", "D\\o.pwi"})
            f.device.writeFile(TreeFixture::Root + "\\" + note);
        const QString active = TreeFixture::Root + "\\A\\B\\n.pwi";
        f.doc.ActiveFileName = active;
        f.start();
        const TreeItem note = f.at("A\\B\\n.pwi");
        QCOMPARE(f.view().itemToSelect(), note);
        QCOMPARE(f.tree().selectedItem(), note);
        QVERIFY(f.tree().viewport()->rect().contains(f.centreOf(note)));
        QCOMPARE(f.shape(),
                 QStringLiteral("A:1{B:1{n.pwi:3} C:2{m.pwi:3} top.pwi:3} D:2{o.pwi:3}"));
        QVERIFY(f.tree().isExpanded(f.at("A")) && f.tree().isExpanded(f.at("A\\B")));
        QVERIFY(!f.tree().isExpanded(f.at("A\\C")) && !f.tree().isExpanded(f.at("D")));
        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        QCOMPARE(f.probe.seen[0].active, active);
    }

    void anActivePathDifferingOnlyInCaseSelectsNothing() {
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\A\\n.pwi");
        f.doc.ActiveFileName = TreeFixture::Root + "\\a\\n.pwi";
        f.start();
        QVERIFY(!f.tree().selectedItem());
        QVERIFY(!f.view().itemToSelect());
        QVERIFY(f.probe.seen.empty());
        QCOMPARE(f.doc.ActiveFileName, TreeFixture::Root + "\\a\\n.pwi");
    }

    void aChainDeeperThanTheFoldersHeldOpenIsScannedWhole() {
        // Folders are listed from their open parents up to a depth, and from the root beyond:
        // with 448 descriptors a process may hold 256 folders open.
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        struct rlimit lowered = saved;
        lowered.rlim_cur = 448;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
        QCOMPARE(pf::Storage::openFoldersAllowed(), 256);
        TreeFixture f;
        constexpr int depth = 260;
        QString folder = TreeFixture::Root;
        QString deepest;
        for (int d = 0; d < depth; ++d) {
            folder += "\\d";
            if (d == 99 || d == depth - 1)
                f.device.writeFile(deepest = folder + "\\n.pwi");
        }
        const auto descriptors = [] {
            return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
        };
        // The note index walks the storage on a thread of its own after a start and a Refresh:
        // count once it has finished.
        f.start();
        QTRY_VERIFY(!f.doc.Search()->isBusy());
        const auto before = descriptors();
        f.view().Refresh();
        QTRY_VERIFY(!f.doc.Search()->isBusy());
        QCOMPARE(f.view().noteMap().size(), depth + 2);
        TreeItem item = f.tree().firstChild({});
        for (int d = 1; d < depth; ++d)
            item = f.tree().firstChild(item);
        QCOMPARE(f.tree().itemText(f.tree().firstChild(item)), QStringLiteral("n.pwi"));
        QCOMPARE(f.view().noteMap().lookup(f.tree().firstChild(item)), deepest);
        // Every folder opened is closed again: a leak would keep one per folder (260), while
        // other threads of the program open and close a few of their own meanwhile.
        QVERIFY(descriptors() < before + 32);
    }

    void twoRefreshesGiveTheSameTreeAndOneImageList() {
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\A\\n.pwi");
        f.device.writeFile(TreeFixture::Root + "\\b.pwi");
        f.doc.ActiveFileName = TreeFixture::Root + "\\A\\n.pwi";
        f.start();
        const QString first = f.shape();
        const pf::ImageList* list = f.tree().stateImageList();
        f.view().Refresh();
        QCOMPARE(f.shape(), first);
        QCOMPARE(f.view().imageListsMade(), 1);
        QCOMPARE(f.tree().stateImageList(), list);
        QCOMPARE(f.view().noteMap().size(), 3); // no stale entries of the first tree
        QCOMPARE(f.tree().selectedItem(), f.at("A\\n.pwi"));
        QCOMPARE(f.probe.hints(), QList<int>({HINT_OPEN_NOTE, HINT_OPEN_NOTE}));
    }

    void linksAreFollowedButNoFolderIsEnteredTwice_data() {
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("shape");
        // "loop" leads back to the root folder above it: an empty folder, never entered.
        // "again" is a second way to B, shown like B; "Linked" leads outside the storage and
        // shows its note; the dangling "gone.pwi" is not shown.
        QTest::newRow("all folders") << true
                                     << "A:2{again:2{b.pwi:3} link.pwi:3 loop:2 n.pwi:3} "
                                        "B:2{b.pwi:3} Linked:2{x.pwi:3}";
        QTest::newRow("note folders") << false
                                      << "A:2{again:2{b.pwi:3} link.pwi:3 n.pwi:3} B:2{b.pwi:3} "
                                         "Linked:2{x.pwi:3}";
    }
    void linksAreFollowedButNoFolderIsEnteredTwice() {
        QFETCH(bool, showAll);
        QFETCH(QString, shape);
        namespace fs = std::filesystem;
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\A\\n.pwi");
        f.device.writeFile(TreeFixture::Root + "\\B\\b.pwi");
        f.device.writeFile("\\Elsewhere\\x.pwi");
        fs::create_directory_symlink("..", f.device.host(TreeFixture::Root + "\\A\\loop"));
        fs::create_directory_symlink("../B", f.device.host(TreeFixture::Root + "\\A\\again"));
        fs::create_symlink("n.pwi", f.device.host(TreeFixture::Root + "\\A\\link.pwi"));
        fs::create_symlink("nowhere.pwi", f.device.host(TreeFixture::Root + "\\A\\gone.pwi"));
        fs::create_directory_symlink(f.device.host("\\Elsewhere"),
                                     f.device.host(TreeFixture::Root + "\\Linked"));
        f.doc.ShowAllFolders = showAll;
        f.start();
        QCOMPARE(f.shape(), shape);
        QCOMPARE(f.view().noteMap().lookup(f.at("Linked\\x.pwi")),
                 TreeFixture::Root + "\\Linked\\x.pwi");
    }

    void aRefreshSharesTheNamesOfTheEntriesThatStayed() {
        // Items of entries that are still there take the old items' strings, the same ones;
        // entries added, and those after them, still find theirs.
        TreeFixture f;
        const QString root = TreeFixture::Root;
        for (const char* name :
             {"A\\n1.pwi", "A\\n2.pwi", "A\\n3.pwi", "B\\x.pwi", "c.pwi", "Über\\ü.pwi", "e.pwi"})
            f.device.writeFile(root + "\\" + QString::fromUtf8(name));
        f.start();
        QHash<QString, QString> before; // path: the item's text, held so its room is not reused
        f.forEach({}, [&](TreeItem at) {
            before.insert(*f.view().noteMap().lookup(at), f.tree().itemText(at));
        });
        f.device.writeFile(root + "\\A\\n0.pwi");
        f.device.writeFile(root + "\\d.pwi");
        std::filesystem::remove(f.device.host(root + "\\A\\n2.pwi"));
        std::filesystem::remove(f.device.host(root + "\\B\\x.pwi"));
        f.view().Refresh();
        QCOMPARE(f.shape(), QString::fromUtf8("A:2{n0.pwi:3 n1.pwi:3 n3.pwi:3} c.pwi:3 d.pwi:3 "
                                              "e.pwi:3 Über:2{ü.pwi:3}"));
        int shared = 0;
        f.forEach({}, [&](TreeItem at) {
            const QString path = *f.view().noteMap().lookup(at);
            const QString text = f.tree().itemText(at);
            QCOMPARE(text, DevicePath(path).lastComponent());
            if (before.contains(path)) {
                QCOMPARE(text.constData(), before.value(path).constData());
                ++shared;
            }
        });
        QCOMPARE(shared, 7);
        // The smaller tree's items took the old entries over; no entry of an old item is left.
        QCOMPARE(f.view().noteMap().size(), f.tree().itemCount());
        for (const char* gone : {"\\A\\n2.pwi", "\\B\\x.pwi", "\\B"})
            QCOMPARE(f.view().noteMap().itemOf(root + gone), TreeItem());
    }

    void aRefreshAfterAChangeGivesTheTreeOfAFreshScan_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("a note renamed outside, as many names and as long") << "rename";
        QTest::newRow("a note renamed in the tree") << "label";
        QTest::newRow("a folder's entries made again in another order") << "remake";
        QTest::newRow("a folder's last note gone") << "emptied";
        QTest::newRow("a note added to an empty folder") << "filled";
    }
    void aRefreshAfterAChangeGivesTheTreeOfAFreshScan() {
        // A folder listed with the same names in the same order as at the last scan keeps the
        // order found then; whatever changed, the tree is the one a new view's scan builds.
        QFETCH(QString, change);
        TreeFixture f;
        const QString root = TreeFixture::Root;
        for (const char* name : {"A\\n1.pwi", "A\\n2.pwi", "A\\n10.pwi", "A\\B.pwi", "A\\c.pwi",
                                 "A\\Sub 2\\x.pwi", "A\\Sub 10\\y.pwi", "k.pwi", "Z\\z.pwi"})
            f.device.writeFile(root + "\\" + name);
        f.device.makeFolder(root + "\\Empty");
        f.start();
        const std::filesystem::path a = f.device.host(root + "\\A");
        if (change == "rename") {
            std::filesystem::rename(a / "n2.pwi", a / "a2.pwi");
        } else if (change == "label") {
            const TreeItem note = f.at("A\\n2.pwi");
            f.tree().ensureVisible(note);
            QVERIFY(f.editLabel(note, "zz.pwi"));
            QVERIFY(pf::Storage::exists(root + "\\A\\zz.pwi"));
        } else if (change == "remake") {
            std::filesystem::remove_all(a);
            for (const char* name :
                 {"c.pwi", "B.pwi", "n10.pwi", "n2.pwi", "n1.pwi", "Sub 10\\y.pwi", "Sub 2\\x.pwi"})
                f.device.writeFile(root + "\\A\\" + name);
        } else if (change == "emptied") {
            std::filesystem::remove(f.device.host(root + "\\Z\\z.pwi"));
        } else if (change == "filled") {
            f.device.writeFile(root + "\\Empty\\e.pwi");
        }
        f.view().Refresh();
        const QString refreshed = orderedShape(f.tree());
        CQuilleryView fresh;
        fresh.attachTo(&f.doc);
        fresh.onInitialUpdate();
        QCOMPARE(refreshed, orderedShape(fresh.treeControl()));
        QVERIFY(refreshed.contains("Sub 2{x.pwi} Sub 10{y.pwi}"));
    }

    void aMountOfAFolderAboveIsNotEntered() {
        // A folder of its own with the root folder mounted on it leads back as a link would.
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\top.pwi");
        f.device.writeFile(TreeFixture::Root + "\\A\\n.pwi");
        std::filesystem::create_directory(f.device.host(TreeFixture::Root + "\\A\\up"));
        const testing_support::Mount loop = testing_support::Mount::bind(
            f.device.host(TreeFixture::Root), f.device.host(TreeFixture::Root + "\\A\\up"));
        if (!loop.isActive())
            QSKIP("no right to mount here");
        f.doc.ShowAllFolders = true;
        f.start();
        QCOMPARE(f.shape(), QStringLiteral("A:2{n.pwi:3 up:2} top.pwi:3"));
    }

    void siblingsFollowTheStoragesNaturalOrder() {
        TreeFixture f;
        for (const char* name :
             {"Folder 10\\n.pwi", "folder 2\\n.pwi", "Note 10.pwi", "note 9.pwi", "Alpha.pwi"})
            f.device.writeFile(TreeFixture::Root + "\\" + name);
        f.start();
        QStringList names;
        for (TreeItem at = f.tree().firstChild(); at; at = f.tree().nextSibling(at))
            names << f.tree().itemText(at);
        QCOMPARE(names,
                 QStringList({"Alpha.pwi", "folder 2", "Folder 10", "note 9.pwi", "Note 10.pwi"}));
    }

    // "\" already ends in the separator: its entries are "\a.pwi", never "\\a.pwi".
    void theDeviceRootAsRootFolderJoinsPathsWithOneBackslash() {
        TreeFixture f;
        f.device.writeFile("\\a.pwi");
        f.device.writeFile("\\A\\n.pwi");
        f.doc.rootFolder = "\\";
        f.doc.ActiveFileName = "\\A\\n.pwi";
        f.start();
        QVERIFY(f.item("\\a.pwi"));
        QVERIFY(f.item("\\A"));
        QCOMPARE(f.tree().selectedItem(), f.item("\\A\\n.pwi"));
        QCOMPARE(f.view().noteMap().itemOf("\\a.pwi"), f.item("\\a.pwi"));
        QCOMPARE(f.view().noteMap().itemOf("\\\\a.pwi"), pf::TreeItem());
        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        f.view().NewFolder();
        QVERIFY(pf::Storage::isFolder("\\New Folder"));
        QCOMPARE(f.tree().editedItem(), f.item("\\New Folder"));
    }

    void expandingAndCollapsingByHandChangesTheFolderPicture() {
        TreeFixture f;
        f.device.writeFile(TreeFixture::Root + "\\A\\n.pwi");
        f.start();
        const TreeItem folder = f.at("A");
        QCOMPARE(f.tree().stateImage(folder), int(CQuilleryView::IMG_FOLDER_CLOSED));
        f.tapButton(folder);
        QVERIFY(f.tree().isExpanded(folder));
        QCOMPARE(f.tree().stateImage(folder), int(CQuilleryView::IMG_FOLDER_OPEN));
        f.tapButton(folder);
        QVERIFY(!f.tree().isExpanded(folder));
        QCOMPARE(f.tree().stateImage(folder), int(CQuilleryView::IMG_FOLDER_CLOSED));
        QVERIFY(f.probe.seen.empty());
    }

    void theViewAsksForButtonsLinesLinesAtRootEditingAndAlwaysShownSelection() {
        TreeFixture f;
        f.start();
        QCOMPARE(f.view().style() & 0xFFFF, 0x2Fu);
        QCOMPARE(f.view().style() & ~0xFFFFu, pf::TreeControlView::DefaultViewStyle);
        QCOMPARE(f.tree().treeStyle(), 0x2Fu);
        // Lines at root: top-level folders carry their button.
        QVERIFY(f.tree().findChild<QTreeView*>()->rootIsDecorated());
        const QPalette colours = f.tree().findChild<QTreeView*>()->palette();
        QCOMPARE(colours.color(QPalette::Inactive, QPalette::Highlight),
                 colours.color(QPalette::Active, QPalette::Highlight));
    }
};

QTEST_MAIN(ScanTest)
#include "scan_test.moc"
