// Selecting, opening, pruning and renaming in the tree, with the hints the note pane sees.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "platform/system/Clock.hpp"

using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

// Drives the folder tree as a person or the note pane would, then compares what must agree
// afterwards: the items, the paths in the note map, the document's ActiveFileName, the files on
// the fixture's device and the hints the probe recorded. Each test builds its own TreeFixture,
// fills the device, and only then starts the view, which scans what it finds. The helpers clear
// the probe last, so a test counts only the hints its own steps cause. The clock is the one thing
// shared, set once for the whole run.
const QString Root = TreeFixture::Root;

// A{n.pwi, Sub{s.pwi}} b.pwi c.pwi, n.pwi open.
void standardTree(TreeFixture& f) {
    f.device.writeFile(Root + "\\A\\n.pwi", "n");
    f.device.writeFile(Root + "\\A\\Sub\\s.pwi", "s");
    f.device.writeFile(Root + "\\b.pwi", "b");
    f.device.writeFile(Root + "\\c.pwi", "c");
    // Set before start(), because the scan selects the note whose path equals ActiveFileName.
    f.doc.ActiveFileName = Root + "\\A\\n.pwi";
    f.start();
    // Selecting n.pwi during the start already sent an open hint.
    f.probe.seen.clear();
}

// New Note beside n.pwi: "\My Documents\A\A03092003.pwi", never saved.
TreeItem newNoteInA(TreeFixture& f) {
    // The selected note decides where NewNote puts the new one: beside it, in A. The result is an
    // item, a map entry and ActiveFileName, with no file behind them.
    f.tree().selectItem(f.at("A\\n.pwi"));
    f.view().NewNote();
    f.probe.seen.clear();
    return f.tree().selectedItem();
}

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // New notes are named from this time: 9 March 2003 gives the 03092003 in A03092003.pwi.
        pf::Clock::setSource([] { return pf::LocalTime{2003, 3, 9, 14, 5, 7}; });
    }
    void cleanupTestCase() { pf::Clock::setSource({}); }

    void tappingANoteOpensItAndTappingAFolderSendsNothing() {
        TreeFixture f;
        standardTree(f);
        f.tap(f.at("A"));
        // selectionChanging returns early for a path that is not a note, so the pane keeps n.pwi.
        // The item of n.pwi stays too, since its file exists.
        QVERIFY(f.probe.seen.empty());
        QCOMPARE(f.doc.ActiveFileName, Root + "\\A\\n.pwi");
        f.tap(f.at("b.pwi"));
        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        QCOMPARE(f.probe.seen[0].active, Root + "\\b.pwi");
        QCOMPARE(f.tree().selectedItem(), f.at("b.pwi"));
    }

    void theNewNoteIsNotOpenedAndTheNextNoteIs() {
        TreeFixture f;
        standardTree(f);
        const TreeItem created = newNoteInA(f);
        QCOMPARE(f.view().noteMap().lookup(created), Root + "\\A\\A03092003.pwi");
        // NewNote raises this flag just before it selects its item, and that selection must use it
        // up. Left standing, it would swallow the open hint for b.pwi below.
        QVERIFY(!f.view().skipNextOpen());
        f.tree().selectItem(f.at("b.pwi"));
        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        QCOMPARE(f.doc.ActiveFileName, Root + "\\b.pwi");
    }

    void anUnsavedNewNoteGoesWhenLeftAndASavedOneStays_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("saved");
        QTest::newRow("left for a note") << "b.pwi" << false;
        // A folder sends no open hint, yet the note being left must still be pruned: that happens
        // in selectionChanged, whatever the new item is.
        QTest::newRow("left for a folder") << "A\\Sub" << false;
        QTest::newRow("saved, left for a note") << "b.pwi" << true;
    }
    void anUnsavedNewNoteGoesWhenLeftAndASavedOneStays() {
        QFETCH(QString, target);
        QFETCH(bool, saved);
        TreeFixture f;
        standardTree(f);
        const TreeItem created = newNoteInA(f);
        // Stands in for the pane's save. The tree asks only whether a file exists at the old
        // item's path, so any content will do.
        if (saved)
            f.device.writeFile(Root + "\\A\\A03092003.pwi", "ink");
        f.tap(f.at(target));
        // The saved flag is also the expected answer: item and map entry stay together or go
        // together.
        QCOMPARE(f.tree().contains(created), saved);
        QCOMPARE(f.view().noteMap().lookup(created).has_value(), saved);
        QCOMPARE(f.tree().selectedItem(), f.at(target));
    }

    void aFolderThatLosesItsOnlyNewNoteShowsClosed() {
        TreeFixture f;
        f.device.makeFolder(Root + "\\Empty");
        f.device.writeFile(Root + "\\b.pwi");
        // Without this the scan would leave out a folder that holds no note, and there would be no
        // item to select.
        f.doc.ShowAllFolders = 1;
        f.start();
        f.tree().selectItem(f.at("Empty"));
        f.view().NewNote();
        // Bringing the new note into view expands its parent, which gives the folder its open
        // picture.
        QCOMPARE(f.tree().stateImage(f.at("Empty")), int(CQuilleryView::IMG_FOLDER_OPEN));
        f.tap(f.at("b.pwi"));
        QVERIFY(!f.tree().firstChild(f.at("Empty")));
        // The control closes an emptied folder without a notification, so RemoveItem has to change
        // the picture itself.
        QCOMPARE(f.tree().stateImage(f.at("Empty")), int(CQuilleryView::IMG_FOLDER_CLOSED));
    }

    void renamingASavedNoteMovesItsFileAndTellsTheNotePane() {
        TreeFixture f;
        standardTree(f);
        const TreeItem note = f.at("A\\n.pwi");
        QVERIFY(f.editLabel(note, "Plan.pwi"));
        QCOMPARE(f.device.readFile(Root + "\\A\\Plan.pwi"), QByteArray("n"));
        QVERIFY(!f.device.exists(Root + "\\A\\n.pwi"));
        QCOMPARE(f.tree().itemText(note), QStringLiteral("Plan.pwi"));
        QCOMPARE(f.view().noteMap().lookup(note), Root + "\\A\\Plan.pwi");
        // The renamed note is the open one, so the pane is told once, after ActiveFileName has the
        // new path.
        QCOMPARE(f.probe.hints(), QList<int>{HINT_NOTE_RENAMED});
        QCOMPARE(f.probe.seen[0].active, Root + "\\A\\Plan.pwi");
        QVERIFY(f.prompts.asked().empty());
    }

    // The two reasons come from different places: a taken name is found by the storage, while an
    // unusable one is refused before a move is tried.
    void aRenameTheStorageRefusesChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString taken = QStringLiteral("a note or folder of that name is already there");
        const QString refused = QStringLiteral("the name is not allowed");
        QTest::newRow("an existing note") << "b.pwi" << taken;
        QTest::newRow("an existing folder") << "A" << taken;
        QTest::newRow("a colon") << "x:y.pwi" << refused;
        // No b.pwi exists in A, so this path is free. Only the rule that a new name is a single
        // component can refuse it.
        QTest::newRow("into another folder") << "A\\b.pwi" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("dot dot") << ".." << refused;
    }
    void aRenameTheStorageRefusesChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TreeFixture f;
        standardTree(f);
        const TreeItem note = f.at("c.pwi");
        f.tree().selectItem(note);
        f.probe.seen.clear();
        // The answer must be waiting before the edit, because the message box opens while the edit
        // is ending.
        f.prompts.answerMessage(pf::IdOk);
        // True here does not mean the name was accepted: it holds for these refused names as well.
        QVERIFY(f.editLabel(note, name));
        QCOMPARE(f.prompts.messages().size(), size_t(1));
        QCOMPARE(f.prompts.messages()[0].text, "Error Renaming!\nNote: \n" + Root +
                                                   "\\c.pwi\ncould not be renamed to " + name +
                                                   ": " + reason + '.');
        QCOMPARE(f.prompts.messages()[0].buttons, pf::MessageButtons::Ok);
        QCOMPARE(f.tree().itemText(note), QStringLiteral("c.pwi"));
        QCOMPARE(f.view().noteMap().lookup(note), Root + "\\c.pwi");
        QCOMPARE(f.doc.ActiveFileName, Root + "\\c.pwi");
        // The contents are compared, not just the existence, so a move that replaced one of the
        // other notes would show.
        QCOMPARE(f.device.readFile(Root + "\\c.pwi"), QByteArray("c"));
        QCOMPARE(f.device.readFile(Root + "\\b.pwi"), QByteArray("b"));
        QCOMPARE(f.device.readFile(Root + "\\A\\n.pwi"), QByteArray("n"));
        QVERIFY(f.probe.seen.empty());
    }

    // With no file to move, Storage::move fails. renameOnStorage then sees that the old path does
    // not exist and accepts the name if it is valid and free, so the first save cannot replace
    // another note.
    void aNeverSavedNoteTakesAFreeStorableNameWithoutAMove_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("free") << "Shopping.pwi" << true;
        // Taken by the note beside it in A, whose content is checked below.
        QTest::newRow("taken") << "n.pwi" << false;
        QTest::newRow("unstorable") << "a?b.pwi" << false;
        QTest::newRow("into another folder") << "Sub\\x.pwi" << false;
    }
    void aNeverSavedNoteTakesAFreeStorableNameWithoutAMove() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TreeFixture f;
        standardTree(f);
        const TreeItem created = newNoteInA(f);
        const QString autoPath = Root + "\\A\\A03092003.pwi";
        if (!accepted)
            f.prompts.answerMessage(pf::IdOk);
        QVERIFY(f.editLabel(created, name));
        // A refused name leaves the automatic path in force, for the map and for the pane's next
        // save alike.
        const QString expected = accepted ? Root + "\\A\\" + name : autoPath;
        QCOMPARE(f.view().noteMap().lookup(created), expected);
        QCOMPARE(f.doc.ActiveFileName, expected);
        QCOMPARE(f.tree().itemText(created), accepted ? name : QStringLiteral("A03092003.pwi"));
        QCOMPARE(f.probe.hints(), accepted ? QList<int>{HINT_NOTE_RENAMED} : QList<int>{});
        QCOMPARE(f.prompts.messages().size(), size_t(accepted ? 0 : 1));
        QCOMPARE(f.device.readFile(Root + "\\A\\n.pwi"), QByteArray("n"));
        // Saved where the pane now saves, the note stays when it is left.
        f.device.writeFile(expected, "ink");
        f.tap(f.at("b.pwi"));
        QVERIFY(f.tree().contains(created));
    }

    // A rename adds no extension and accepts a name that is not a note's. The item lives on until
    // a scan lists the folder again and passes over notes.txt; A stays because Sub still holds
    // s.pwi.
    void aNameWithoutTheExtensionIsTakenExactlyAndLeavesTheTreeAtRefresh() {
        TreeFixture f;
        standardTree(f);
        const TreeItem note = f.at("A\\n.pwi");
        QVERIFY(f.editLabel(note, "notes.txt"));
        QCOMPARE(f.device.readFile(Root + "\\A\\notes.txt"), QByteArray("n"));
        QCOMPARE(f.tree().itemText(note), QStringLiteral("notes.txt"));
        QCOMPARE(f.doc.ActiveFileName, Root + "\\A\\notes.txt");
        f.view().Refresh();
        QCOMPARE(f.shape(), QStringLiteral("A:2{Sub:2{s.pwi:3}} b.pwi:3 c.pwi:3"));
    }

    void renamingAFolderMovesThePathsBelowItAndTheOpenNote() {
        TreeFixture f;
        standardTree(f);
        // The items are fetched before the rename, to show that the same items carry the new paths
        // afterwards, at one level below the folder and at two.
        const TreeItem folder = f.at("A");
        const TreeItem sub = f.at("A\\Sub");
        const TreeItem deep = f.at("A\\Sub\\s.pwi");
        const TreeItem open = f.at("A\\n.pwi");
        QVERIFY(f.editLabel(folder, "Work"));
        QVERIFY(f.device.exists(Root + "\\Work\\Sub\\s.pwi"));
        QVERIFY(!f.device.exists(Root + "\\A"));
        QCOMPARE(f.view().noteMap().lookup(folder), Root + "\\Work");
        QCOMPARE(f.view().noteMap().lookup(sub), Root + "\\Work\\Sub");
        QCOMPARE(f.view().noteMap().lookup(deep), Root + "\\Work\\Sub\\s.pwi");
        QCOMPARE(f.view().noteMap().lookup(open), Root + "\\Work\\n.pwi");
        QCOMPARE(f.doc.ActiveFileName, Root + "\\Work\\n.pwi");
        // One hint, though four map entries changed: only the open note matters to the pane.
        QCOMPARE(f.probe.hints(), QList<int>{HINT_NOTE_RENAMED});
        // The pane's next save goes to where the note now is, and the note stays when left.
        std::optional<pf::AtomicFile> file = pf::Storage::createForWriting(f.doc.ActiveFileName);
        QVERIFY(file && file->write("saved") && file->commit());
        // Leaving the note prunes it if no file exists at its mapped path. An entry still pointing
        // into the old folder A would lose the item here.
        f.tap(f.at("b.pwi"));
        QVERIFY(f.tree().contains(open));
        QCOMPARE(f.device.readFile(Root + "\\Work\\n.pwi"), QByteArray("saved"));
    }

    void renamingAFolderAwayFromTheOpenNoteSendsNothing() {
        TreeFixture f;
        standardTree(f);
        // The open note now lies outside the folder to be renamed, so ActiveFileName has nothing
        // to follow.
        f.tree().selectItem(f.at("b.pwi"));
        f.probe.seen.clear();
        QVERIFY(f.editLabel(f.at("A\\Sub"), "Old"));
        QVERIFY(f.device.exists(Root + "\\A\\Old\\s.pwi"));
        QCOMPARE(f.doc.ActiveFileName, Root + "\\b.pwi");
        QVERIFY(f.probe.seen.empty());
    }

    void aCancelledOrUnchangedLabelChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        // The typed name is valid and free, so only the key keeps it from being applied.
        QTest::newRow("escape") << "other.pwi" << int(Qt::Key_Escape);
        // The new path equals the old one, and labelEditEnded returns before it reaches the
        // storage.
        QTest::newRow("unchanged") << "c.pwi" << int(Qt::Key_Return);
    }
    void aCancelledOrUnchangedLabelChangesNothing() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        TreeFixture f;
        standardTree(f);
        const TreeItem note = f.at("c.pwi");
        f.tree().selectItem(note);
        f.probe.seen.clear();
        QVERIFY(f.editLabel(note, typed, Qt::Key(key)));
        QCOMPARE(f.tree().itemText(note), QStringLiteral("c.pwi"));
        QCOMPARE(f.view().noteMap().lookup(note), Root + "\\c.pwi");
        QCOMPARE(f.device.readFile(Root + "\\c.pwi"), QByteArray("c"));
        QVERIFY(f.probe.seen.empty());
        QVERIFY(f.prompts.asked().empty());
    }

    void noteNamedRelabelsTheNewNote() {
        TreeFixture f;
        standardTree(f);
        const TreeItem created = newNoteInA(f);
        QCOMPARE(f.doc.NewNoteItem, created);
        // The hint carries no data: the view reads NewNoteItem and NamedNotePath from the
        // document, so both must be set before it is sent.
        f.doc.NamedNotePath = Root + "\\A\\Shopping.pwi";
        f.doc.updateAllViews(nullptr, HINT_NOTE_NAMED);
        QCOMPARE(f.tree().itemText(created), QStringLiteral("Shopping.pwi"));
        QCOMPARE(f.view().noteMap().lookup(created), Root + "\\A\\Shopping.pwi");
        QCOMPARE(f.tree().stateImage(created), int(CQuilleryView::IMG_NOTE));
    }

    // The document keeps its handle to the new item after the item has gone. A rebuild may also
    // give the old slot to another item, which must not be relabelled by mistake.
    void noteNamedForAnItemThatLeftTheTreeTouchesNothing_data() {
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("pruned") << false;
        QTest::newRow("tree rebuilt") << true;
    }
    void noteNamedForAnItemThatLeftTheTreeTouchesNothing() {
        QFETCH(bool, rebuilt);
        TreeFixture f;
        standardTree(f);
        newNoteInA(f);
        if (rebuilt)
            f.view().Refresh();
        else
            f.tap(f.at("A\\Sub"));
        // Makes sure the item really went, by pruning or because the scan found no file for it;
        // otherwise the checks below would prove nothing.
        QVERIFY(!f.tree().contains(f.doc.NewNoteItem));
        // Taken after the item went, since the two rows leave different trees.
        const QString before = f.shape();
        const int entries = f.view().noteMap().size();
        f.doc.NamedNotePath = Root + "\\A\\Shopping.pwi";
        f.doc.updateAllViews(nullptr, HINT_NOTE_NAMED);
        QCOMPARE(f.shape(), before);
        QCOMPARE(f.view().noteMap().size(), entries);
        QVERIFY(!f.item(Root + "\\A\\Shopping.pwi"));
    }

    void aNewRootRebuildsTheTree() {
        TreeFixture f;
        standardTree(f);
        f.device.writeFile("\\Other\\x.pwi");
        f.doc.rootFolder = "\\Other";
        // The view copies the root at its start and on this hint, so setting rootFolder alone
        // would leave the old tree standing.
        f.doc.updateAllViews(nullptr, HINT_ROOT_CHANGED);
        QCOMPARE(f.view().rootPath(), QStringLiteral("\\Other"));
        QCOMPARE(f.shape(), QStringLiteral("x.pwi:3"));
        QCOMPARE(f.view().noteMap().lookup(f.item("\\Other\\x.pwi")),
                 QStringLiteral("\\Other\\x.pwi"));
    }

    void resizingKeepsTheSelectedItemInView() {
        TreeFixture f;
        for (int i = 0; i < 40; ++i)
            f.device.writeFile(Root + QStringLiteral("\\n%1.pwi").arg(i, 2, 10, QLatin1Char('0')));
        f.start();
        f.view().resize(320, 600);
        const TreeItem last = f.at("n39.pwi");
        // The lowest item is found from its drawn position, so the test does not depend on how the
        // notes are sorted.
        TreeItem lowest = last;
        for (TreeItem at = f.tree().firstChild(); at; at = f.tree().nextSibling(at))
            if (f.tree().itemRect(at).top() > f.tree().itemRect(lowest).top())
                lowest = at;
        // Selected while the view is 600 high. At 60 the item would fall outside the viewport
        // unless onSize scrolled back to it.
        f.tree().selectItem(lowest);
        f.view().resize(320, 60);
        QVERIFY(f.tree().viewport()->rect().contains(f.centreOf(lowest)));
    }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
