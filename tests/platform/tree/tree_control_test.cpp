// The tree control's operations and notifications, driven through its programming interface.
#include "RecordingTreeHandler.hpp"

#include "platform/tree/TreeControl.hpp"

#include <QTest>
#include <memory>

using pf::TreeControl;
using pf::TreeExpandAction;
using pf::TreeItem;
using testing_support::RecordingTreeHandler;

// Calls the tree's operations directly and checks their return values, the resulting structure and
// the notifications logged by the recording handler. Each test starts from the same six items with
// the folders closed and nothing selected. A handler hook that returns nonzero from a "changing"
// or "expanding" report refuses the step, and the matching "changed" or "expanded" entry is then
// absent. Several tests install hooks that alter the tree while a call is still in progress, so
// the call has to check its items again after each report.
class TreeControlTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TreeControl> tree;
    std::unique_ptr<RecordingTreeHandler> handler;
    // a { a1, a2 { a2x } }, b, c
    TreeItem a, a1, a2, a2x, b, c;

    // Empties the log as it reads it, so the next comparison sees only later reports.
    QStringList takeLog() { return std::exchange(handler->log, {}); }

private slots:
    // The tree is shown with a fixed size so that rows have real rectangles for itemRect and
    // hitTest.
    void init() {
        tree = std::make_unique<TreeControl>();
        tree->resize(240, 320);
        tree->show();
        handler = std::make_unique<RecordingTreeHandler>(*tree);
        a = tree->insertItem("a");
        a1 = tree->insertItem("a1", a);
        a2 = tree->insertItem("a2", a);
        a2x = tree->insertItem("a2x", a2);
        b = tree->insertItem("b");
        c = tree->insertItem("c");
    }
    void cleanup() {
        // The handler holds on to the tree it was built with, so it is destroyed before it.
        handler.reset();
        tree.reset();
    }

    void itemsKeepInsertionOrderAndParents() {
        QCOMPARE(tree->itemCount(), 6);
        // Without an argument, firstChild answers for the top level, and the null item marks the
        // end of a sibling chain or the lack of a parent.
        QCOMPARE(tree->firstChild(), a);
        QCOMPARE(tree->nextSibling(a), b);
        QCOMPARE(tree->nextSibling(b), c);
        QCOMPARE(tree->nextSibling(c), TreeItem());
        QCOMPARE(tree->firstChild(a), a1);
        QCOMPARE(tree->nextSibling(a1), a2);
        QCOMPARE(tree->childCount(a), 2);
        QCOMPARE(tree->parentItem(a2x), a2);
        QCOMPARE(tree->parentItem(a), TreeItem());
        QCOMPARE(tree->itemText(a2x), QString("a2x"));
        QVERIFY(tree->setItemText(a2x, "renamed"));
        QCOMPARE(tree->itemText(a2x), QString("renamed"));
        // 987654 is a handle the tree has not given out; inserting under it yields the null item
        // and adds nothing.
        QCOMPARE(tree->insertItem("orphan", TreeItem(987654)), TreeItem());
        // Building the tree and renaming an item by call are silent.
        QVERIFY(handler->log.isEmpty());
    }

    void insertAfterPlacesTheItemAmongItsSiblings() {
        // The second argument is the parent and the third the sibling to follow. A null parent
        // means the top level, and a null sibling puts the item first.
        const TreeItem first = tree->insertItemAfter("first", {}, {});
        const TreeItem between = tree->insertItemAfter("between", a, a1);
        const TreeItem last = tree->insertItemAfter("last", {}, c);
        QCOMPARE(tree->firstChild(), first);
        QCOMPARE(tree->nextSibling(first), a);
        QCOMPARE(tree->nextSibling(a1), between);
        QCOMPARE(tree->nextSibling(between), a2);
        QCOMPARE(tree->nextSibling(c), last);
        QCOMPARE(tree->parentItem(between), a);
        // The rows after the new item moved on: they are still found and drawn in place.
        QVERIFY(tree->ensureVisible(a2x));
        QVERIFY(tree->itemRect(a2).top() > tree->itemRect(between).top());
        // a1 is a child of a, not of b, so the pair does not fit and nothing is inserted.
        QCOMPARE(tree->insertItemAfter("wrong parent", b, a1), TreeItem());
        QCOMPARE(tree->insertItemAfter("unknown", TreeItem(987654), {}), TreeItem());
        // Six items plus the three accepted ones; the two refused calls leave the count alone.
        QCOMPARE(tree->itemCount(), 9);
    }

    void selectReportsChangingThenChangedWithTheOldItem() {
        QVERIFY(tree->selectItem(b));
        QVERIFY(tree->selectItem(c));
        QCOMPARE(takeLog(),
                 QStringList({"changing ->b", "changed ->b", "changing b>c", "changed b>c"}));
        QCOMPARE(tree->selectedItem(), c);
        // Selecting the selected item again changes nothing and reports nothing.
        QVERIFY(tree->selectItem(c));
        QVERIFY(takeLog().isEmpty());
        // An unknown handle fails without a report and, unlike null, does not clear the selection.
        QVERIFY(!tree->selectItem(TreeItem(987654)));
        QVERIFY(takeLog().isEmpty());
        // Null clears the selection, reported like any change.
        QVERIFY(tree->selectItem({}));
        QCOMPARE(takeLog(), QStringList({"changing c>-", "changed c>-"}));
    }

    void aVetoByTheChangingHandlerKeepsTheSelection() {
        tree->selectItem(b);
        takeLog();
        handler->onChanging = [](TreeItem, TreeItem) { return 1; };
        QVERIFY(!tree->selectItem(c));
        QCOMPARE(tree->selectedItem(), b);
        // The refusal comes after the "changing" entry, so that one is logged and no "changed"
        // follows.
        QCOMPARE(takeLog(), QStringList({"changing b>c"}));
    }

    void selectingOpensTheFoldersAboveBeforeTheChange() {
        QVERIFY(tree->selectItem(a2x));
        // The question comes before any folder opens, the folders then open from the outside in,
        // and "changed" comes last, when the new row can already be seen.
        QCOMPARE(takeLog(), QStringList({"changing ->a2x", "expanding 2 a", "expanded 2 a",
                                         "expanding 2 a2", "expanded 2 a2", "changed ->a2x"}));
        QVERIFY(tree->isExpanded(a) && tree->isExpanded(a2));
        QVERIFY(!tree->itemRect(a2x).isEmpty());
    }

    // The result tells whether the folder ends up in the wanted state, not whether it changed:
    // opening an open folder returns true. Six calls make two real changes, hence four log
    // entries.
    void expandAndCollapseReportOnlyRealChanges() {
        QVERIFY(!tree->expand(b)); // nothing to open
        QVERIFY(tree->expand(a));
        QVERIFY(tree->expand(a)); // already open
        QVERIFY(tree->collapse(a));
        QVERIFY(tree->collapse(a)); // already closed
        QVERIFY(!tree->expand(TreeItem(987654)));
        QCOMPARE(takeLog(),
                 QStringList({"expanding 2 a", "expanded 2 a", "expanding 1 a", "expanded 1 a"}));
        handler->onExpanding = [](TreeExpandAction, TreeItem) { return 1; };
        QVERIFY(!tree->expand(a));
        QVERIFY(!tree->isExpanded(a));
        // The refused folder stays closed, so its child has no row.
        QVERIFY(tree->itemRect(a1).isEmpty());
        QCOMPARE(takeLog(), QStringList({"expanding 2 a"}));
    }

    void collapsingMovesAHiddenSelectionToTheFolder() {
        tree->selectItem(a2x);
        takeLog();
        QVERIFY(tree->collapse(a));
        // The selection moves between the two expansion reports, so by the time "expanded 1 a"
        // arrives, the selected item is one that still has a row.
        QCOMPARE(takeLog(),
                 QStringList({"expanding 1 a", "changing a2x>a", "changed a2x>a", "expanded 1 a"}));
        QCOMPARE(tree->selectedItem(), a);
        QVERIFY(tree->isExpanded(a2)); // an inner folder keeps its state
    }

    void ensureVisibleOpensTheFoldersAboveAndScrolls() {
        TreeItem last;
        // Far more rows than fit into a height of 320, so the last one is reachable only by
        // scrolling. The new children also make a2x a folder, which gives three levels to open.
        for (int i = 0; i < 200; ++i)
            last = tree->insertItem(QString("n%1").arg(i), a2x);
        QVERIFY(tree->ensureVisible(last));
        QCOMPARE(takeLog(), QStringList({"expanding 2 a", "expanded 2 a", "expanding 2 a2",
                                         "expanded 2 a2", "expanding 2 a2x", "expanded 2 a2x"}));
        const QRect row = tree->itemRect(last);
        QVERIFY(tree->rect().contains(row.center()));
        QCOMPARE(tree->hitTest(row.center()), last);
        // Asking again finds the folders open and the row in view, so it succeeds without reports.
        QVERIFY(tree->ensureVisible(last));
        QVERIFY(takeLog().isEmpty());
        // Bringing an item into view does not select it.
        QVERIFY(tree->selectedItem().isNull());
    }

    void hitTestFindsTheRowUnderAPoint() {
        const QRect rowB = tree->itemRect(b);
        QVERIFY(!rowB.isEmpty());
        QCOMPARE(tree->hitTest(rowB.center()), b);
        QCOMPARE(tree->hitTest(QPoint(2, rowB.center().y())), b); // the indent is in the row
        QCOMPARE(tree->hitTest(tree->itemRect(a).center()), a);
        // The three top-level rows leave the bottom of the control empty, and a point there
        // belongs to no item.
        QCOMPARE(tree->hitTest(QPoint(rowB.center().x(), tree->height() - 2)), TreeItem());
        QCOMPARE(tree->hitTest(QPoint(-5, rowB.center().y())), TreeItem());
        QCOMPARE(tree->itemRect(a1), QRect()); // inside a closed folder
    }

    void deletingRemovesTheItemAndEverythingBelow() {
        tree->expand(a);
        QVERIFY(tree->deleteItem(a2));
        // Removing a2 takes a2x with it: 6 - 2 = 4.
        QCOMPARE(tree->itemCount(), 4);
        QVERIFY(!tree->contains(a2x));
        QCOMPARE(tree->nextSibling(a1), TreeItem());
        // A handle to a removed item is harmless to use: changes return false and the text reads
        // as empty.
        QVERIFY(!tree->deleteItem(a2));
        QVERIFY(!tree->setItemText(a2x, "x"));
        QVERIFY(!tree->setStateImage(a2x, 1));
        QCOMPARE(tree->itemText(a2x), QString());
        // A new item never takes a removed item's handle.
        const TreeItem fresh = tree->insertItem("fresh", a);
        QVERIFY(fresh != a2 && fresh != a2x);
        QCOMPARE(tree->hitTest(tree->itemRect(fresh).center()), fresh);
    }

    // A folder that loses its last child must forget that it was open. Otherwise a child added
    // later would show at once, without any "expanding" report.
    void deletingALastChildClosesTheFolder() {
        tree->expand(a);
        tree->expand(a2);
        takeLog();
        QVERIFY(tree->deleteItem(a2x));
        QVERIFY(!tree->isExpanded(a2));
        const TreeItem later = tree->insertItem("later", a2);
        QVERIFY(tree->itemRect(later).isEmpty());
        // The folder closes as a side effect of the deletion, and that is not reported.
        QVERIFY(takeLog().isEmpty());
    }

    void deletingTheSelectionLeavesNothingSelectedSilently() {
        tree->selectItem(a2x);
        takeLog();
        QVERIFY(tree->deleteItem(a)); // an item above the selection
        QCOMPARE(tree->selectedItem(), TreeItem());
        QVERIFY(takeLog().isEmpty());
        QVERIFY(tree->selectItem(b));
        // The old item is "-", not the deleted a2x, so no stale handle reaches the handlers.
        QCOMPARE(takeLog(), QStringList({"changing ->b", "changed ->b"}));
        tree->deleteAllItems();
        QCOMPARE(tree->itemCount(), 0);
        QCOMPARE(tree->selectedItem(), TreeItem());
        QCOMPARE(tree->firstChild(), TreeItem());
        QVERIFY(takeLog().isEmpty());
    }

    void aRebuildTakesTheOldItemsRoomButNoneOfTheirHandles() {
        tree->expand(a);
        tree->expand(a2);
        // Leaves a picture and two open folders behind, so that the checks after the rebuild can
        // catch any state carried over in a reused slot.
        tree->setStateImage(a2, 2);
        tree->deleteAllItems();
        // The same shape again: the same slots, under new handles, with nothing of the old.
        const TreeItem na = tree->insertItem("na");
        const TreeItem na1 = tree->insertItem("na1", na);
        const TreeItem na2 = tree->insertItem("na2", na);
        // Both a2 and na2 are the third item inserted into an empty tree, so they share a slot.
        // They still compare unequal, so a handle holds more than its slot.
        QCOMPARE(na2.slot(), a2.slot());
        // Old handles must fail even where their slot is in use again; a2, for instance, must not
        // reach na2.
        for (const TreeItem old : {a, a1, a2, a2x, b, c}) {
            QVERIFY(!tree->contains(old));
            QCOMPARE(tree->itemText(old), QString());
            QVERIFY(!tree->setStateImage(old, 1));
            QVERIFY(old != na && old != na1 && old != na2);
        }
        QCOMPARE(tree->itemCount(), 3);
        QCOMPARE(tree->childCount(na2), 0);
        QCOMPARE(tree->stateImage(na2), 0);
        QVERIFY(!tree->isExpanded(na));
        QCOMPARE(tree->firstChild(), na);
        QCOMPARE(tree->nextSibling(na), TreeItem());
        QCOMPARE(tree->nextSibling(na1), na2);
        QCOMPARE(tree->parentItem(na2), na);
        // Selecting na2 opens na, which gives na2 the row that the hit test needs.
        QVERIFY(tree->selectItem(na2));
        QCOMPARE(tree->hitTest(tree->itemRect(na2).center()), na2);
    }

    void takingAllItemsHandsBackTheirTextsByParent() {
        // Gives the tree a selection to lose, since taking the items must clear it as deleting
        // does.
        tree->selectItem(a2x);
        const pf::TreeOutline outline = tree->takeAllItems();
        QCOMPARE(tree->itemCount(), 0);
        QCOMPARE(tree->selectedItem(), TreeItem());
        QVERIFY(!tree->contains(a2x));
        // Copies the outline's span into a list, so that it can be compared directly.
        const auto texts = [&](pf::TreeOutline::Item item) {
            const std::span<const QString> children = outline.childTexts(item);
            return QStringList(children.begin(), children.end());
        };
        const pf::TreeOutline::Item top = outline.top();
        QCOMPARE(outline.size(), std::size_t(6));
        QCOMPARE(texts(top), QStringList({"a", "b", "c"}));
        QCOMPARE(texts(outline.child(top, 0)), QStringList({"a1", "a2"}));
        // Walks by position: child 0 of the top is a, and child 1 of that is a2, whose only child
        // is a2x.
        QCOMPARE(texts(outline.child(outline.child(top, 0), 1)), QStringList{"a2x"});
        QCOMPARE(texts(outline.child(outline.child(top, 0), 0)), QStringList());
        QCOMPARE(texts(outline.child(top, 2)), QStringList());
    }

    void stateImagesAreKeptPerItem() {
        QCOMPARE(tree->stateImage(b), 0);
        QVERIFY(tree->setStateImage(b, 3));
        QCOMPARE(tree->stateImage(b), 3);
        // A negative picture is refused and the earlier value stays.
        QVERIFY(!tree->setStateImage(b, -1));
        QCOMPARE(tree->stateImage(b), 3);
    }

    // Handlers that change the tree from inside a notification, as the notes tree does.
    void handlersMayRemoveItemsFromInsideNotifications_data() {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<bool>("selectResult");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("changed removes the old item") << "changed-old" << true << "c" << 5;
        QTest::newRow("changed removes the new item") << "changed-new" << true << "-" << 5;
        QTest::newRow("changing removes the new item") << "changing-new" << false << "b" << 5;
        QTest::newRow("changing removes all") << "changing-all" << false << "-" << 0;
        QTest::newRow("changed removes all") << "changed-all" << true << "-" << 0;
        QTest::newRow("changed removes old twice") << "changed-old-twice" << true << "c" << 5;
    }
    void handlersMayRemoveItemsFromInsideNotifications() {
        QFETCH(QString, hook);
        QFETCH(bool, selectResult);
        QFETCH(QString, selectedAfter);
        QFETCH(int, countAfter);
        // Makes b the old item and c the new one in the reports that the hooks see.
        tree->selectItem(b);
        takeLog();
        bool removedTwice = false;
        // Returns 0 in each case, so a failed selection comes from the deletion and not from a
        // refusal.
        handler->onChanging = [&](TreeItem, TreeItem newItem) {
            if (hook == "changing-new")
                tree->deleteItem(newItem);
            if (hook == "changing-all")
                tree->deleteAllItems();
            return 0;
        };
        handler->onChanged = [&](TreeItem oldItem, TreeItem newItem) {
            // Matches both "changed-old" and "changed-old-twice"; the second goes on to delete the
            // same item again.
            if (hook.startsWith("changed-old"))
                tree->deleteItem(oldItem);
            if (hook == "changed-old-twice")
                removedTwice = tree->deleteItem(oldItem);
            if (hook == "changed-new")
                tree->deleteItem(newItem);
            if (hook == "changed-all")
                tree->deleteAllItems();
            return 0;
        };
        QCOMPARE(tree->selectItem(c), selectResult);
        // The recorder names a null item "-", which is how the rows state that nothing is
        // selected.
        QCOMPARE(handler->name(tree->selectedItem()), selectedAfter);
        QCOMPARE(tree->itemCount(), countAfter);
        // The second deletion must return false; in the other rows the flag simply keeps its
        // initial value.
        QVERIFY(!removedTwice);
        // The control still works: the view shows what the tree holds.
        handler->onChanging = {};
        handler->onChanged = {};
        const TreeItem added = tree->insertItem("added");
        QVERIFY(tree->selectItem(added));
        QCOMPARE(tree->hitTest(tree->itemRect(added).center()), added);
    }

    void handlersMayRemoveTheItemBeingExpanded() {
        handler->onExpanding = [&](TreeExpandAction, TreeItem item) {
            tree->deleteItem(item);
            return 0;
        };
        // The handler agreed to the expansion but deleted the folder, so expand has to report
        // failure.
        QVERIFY(!tree->expand(a));
        QVERIFY(!tree->contains(a));
        handler->onExpanding = {};
        handler->onExpanded = [&](TreeExpandAction, TreeItem) {
            tree->deleteAllItems();
            return 0;
        };
        const TreeItem folder = tree->insertItem("folder");
        const TreeItem note = tree->insertItem("note", folder);
        // The note lies in a closed folder, so selecting it opens the folder first. The "expanded"
        // handler then empties the tree, and the selection must stop there.
        QVERIFY(!tree->selectItem(note));
        QCOMPARE(tree->itemCount(), 0);
        QCOMPARE(tree->selectedItem(), TreeItem());
    }

    // Asking for c makes the handler select b, whose own "changing" report does not match c, so
    // the nesting ends after one level.
    void handlersMaySelectFromInsideChanging() {
        // The handler's own choice wins over the request it interrupted.
        handler->onChanging = [&](TreeItem, TreeItem newItem) {
            if (newItem == c)
                tree->selectItem(b);
            return 0;
        };
        QVERIFY(!tree->selectItem(c));
        QCOMPARE(tree->selectedItem(), b);
        // The inner request still starts from nothing, as c was not selected yet, and no "changed
        // ->c" follows once b has won.
        QCOMPARE(takeLog(), QStringList({"changing ->c", "changing ->b", "changed ->b"}));
    }

    void aRebuildInsertsManyItemsAndShowsThemTogether() {
        tree->selectItem(b);
        tree->deleteAllItems();
        // Drops the reports from selecting b, so that the count of four below holds only the last
        // selection.
        takeLog();
        // 10,000 folders of 9 notes each, plus 10,000 top-level notes: 110,000 items.
        TreeItem lastFolder, lastNote;
        // Each pass adds 11 items, a folder, its 9 notes and a top-level note, of which 2 are at
        // the top level: 110,000 items and 20,000 top-level ones.
        for (int folder = 0; folder < 10000; ++folder) {
            lastFolder = tree->insertItem(QString("folder %1").arg(folder));
            tree->setStateImage(lastFolder, 2);
            for (int note = 0; note < 9; ++note)
                lastNote = tree->insertItem(QString("note %1.pwi").arg(note), lastFolder);
            tree->insertItem(QString("top %1.pwi").arg(folder));
        }
        QCOMPARE(tree->itemCount(), 110000);
        QCOMPARE(tree->childCount(), 20000);
        QCOMPARE(tree->itemText(tree->nextSibling(tree->firstChild())), QString("top 0.pwi"));
        QVERIFY(tree->selectItem(lastNote));
        QCOMPARE(tree->hitTest(tree->itemRect(lastNote).center()), lastNote);
        QVERIFY(tree->isExpanded(lastFolder));
        // Two entries for the selection and two for opening the one folder above the note.
        QCOMPARE(takeLog().size(), 4);
        // Without an explicit request, the items show once control returns to the loop.
        tree->deleteAllItems();
        const TreeItem first = tree->insertItem("first");
        // Retries while the event loop runs, and asks for the row's rectangle again on each try.
        QTRY_COMPARE(tree->hitTest(QPoint(tree->width() / 2, tree->itemRect(first).center().y())),
                     first);
    }
};

QTEST_MAIN(TreeControlTest)
#include "tree_control_test.moc"
