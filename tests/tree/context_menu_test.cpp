// The tree's context menu: where it shows, what it grays, Delete, Select Note, Copy Here and
// Move Here, the marked note once its item has gone, and what the note pane is told.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "model/DevicePath.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tree/HoldGestureRecognizer.hpp"
#include "res/ResourceIds.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

const QString Root = TreeFixture::Root;
// In the text of shape() a marked note ends in 4 and a plain one in 3. Folders carry 1 or 2: in
// the expected shapes below, 1 goes with the folders that hold the open note.
constexpr int Marked = CQuilleryView::IMG_NOTE_MARKED;
constexpr int Plain = CQuilleryView::IMG_NOTE;

// A{a.pwi, keep.txt, Sub{s.pwi}} AB{x.pwi} B{b.pwi} top.pwi; nothing open.
void standardTree(TreeFixture& f, const QString& active = {}) {
    f.device.writeFile(Root + "\\A\\a.pwi", "a");
    f.device.writeFile(Root + "\\A\\keep.txt", "k");
    f.device.writeFile(Root + "\\A\\Sub\\s.pwi", "s");
    f.device.writeFile(Root + "\\AB\\x.pwi", "x");
    f.device.writeFile(Root + "\\B\\b.pwi", "b");
    f.device.writeFile(Root + "\\top.pwi", "top");
    // Set before start(), because the initial update takes the open note from here: with
    // "B\\b.pwi" the tree comes up with that item selected. The files come first for a similar
    // reason, since the scan in start() is what turns them into items.
    f.doc.ActiveFileName = active.isEmpty() ? QString() : Root + u'\\' + active;
    f.start();
    // Drops the hints of the start itself, so that a test counts from zero.
    f.probe.seen.clear();
}

// A tap-and-hold on `item` whose menu returns `command` (0: dismissed), and whose question,
// if `answer` is given, gets that answer (and a second question, if `second` is given, that one).
void hold(TreeFixture& f, TreeItem item, int command, int answer = 0, int second = 0) {
    // The answers are queued before the menu is opened, because OnContextMenu asks its prompts
    // before it returns. They must be queued in the order they are asked: a prompt without a
    // matching answer fails the test.
    f.prompts.answerPopup(command);
    // Zero means that no question is expected, so nothing is queued for it and an unforeseen
    // question fails the test instead of being answered.
    for (const int given : {answer, second})
        if (given)
            f.prompts.answerMessage(given);
    f.view().OnContextMenu(f.screenPointOf(item));
}

// As hold(), on an item that is already selected, with the hints seen so far forgotten: the
// hints recorded afterwards are the command's own.
void holdSelected(TreeFixture& f, TreeItem item, int command, int answer = 0, int second = 0) {
    // Selecting a note also opens it: doc.ActiveFileName becomes its path and the probe gets a
    // hint. Selecting a folder leaves the open note as it is. Tests that need a certain note open
    // must allow for this.
    f.tree().selectItem(item);
    f.probe.seen.clear();
    hold(f, item, command, answer, second);
}

// Marks through the menu command instead of setting the document's path, so the state image and
// the marked item are updated too. As a side effect the note is selected and opened; a test that
// wants another note open has to select that one afterwards.
void mark(TreeFixture& f, const QString& relative) {
    hold(f, f.at(relative), res::ID_SELECT_NOTE);
}

// The menu of the last popup, as "Delete SelectNote Copy Move Beam" with "-" for grayed.
QString offered(const TreeFixture& f) {
    // Reads the last prompt of any kind, so call it while the menu is still the latest one. A
    // message box asked after the menu would be the last entry, and its popup part is not filled
    // in.
    const pf::PopupRequest& popup = f.prompts.asked().back().popup;
    QStringList out;
    for (const auto& [id, name] : {std::pair{res::ID_DELETE, "Delete"},
                                   {res::ID_SELECT_NOTE, "SelectNote"},
                                   {res::ID_COPY_HERE, "Copy"},
                                   {res::ID_MOVE_HERE, "Move"},
                                   {res::ID_BEAM_NOTE, "Beam"}}) {
        // A command missing from the menu gives "?", which keeps it distinct from one that is
        // there but grayed.
        const pf::Menu::Item* item = popup.menu.find(id);
        out << (item ? (item->grayed ? QStringLiteral("-") : QString::fromLatin1(name))
                     : QStringLiteral("?"));
    }
    return out.join(u' ');
}

} // namespace

// Drives the real tree view, document and storage through TreeFixture, with scripted prompts in
// place of a user. Each test builds its own fixture, so no device, mark or selection carries over;
// what the tests share is the fixed clock. A typical test builds the tree, optionally marks a
// note, holds an item with a scripted command, then compares files, items, hints and document
// paths. TreeItem handles taken before a command are kept to check afterwards whether that very
// item survived.
class ContextMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // New notes get the date in their name, so the clock stands still at 9 March 2003: a note
        // made in folder B is then B03092003.pwi on whatever day the tests run.
        pf::Clock::setSource([] { return pf::LocalTime{2003, 3, 9, 14, 5, 7}; });
    }
    void cleanupTestCase() { pf::Clock::setSource({}); }

    void noMenuBelowTheLastItem() {
        TreeFixture f;
        standardTree(f, "B\\b.pwi");
        const QRect port = f.tree().viewport()->rect();
        // The point is 5 pixels in and 3 up from the bottom left corner: inside the viewport, but
        // below the rows of this small tree. No popup answer is queued, so a menu shown here would
        // fail the test by itself.
        f.view().OnContextMenu(f.tree().viewport()->mapToGlobal(port.bottomLeft() + QPoint(5, -3)));
        QVERIFY(f.prompts.asked().empty());
        QVERIFY(f.probe.seen.empty());
        QCOMPARE(f.tree().selectedItem(), f.at("B\\b.pwi"));
    }

    void aHeldNoteIsSelectedAndOpenedBeforeTheMenuShows() {
        TreeFixture f;
        standardTree(f, "top.pwi");
        const TreeItem note = f.at("B\\b.pwi");
        const QPoint at = f.screenPointOf(note);
        std::vector<std::size_t> promptsAtHint;
        // Notes how many prompts had been made when each hint arrived. A single 0 means the note
        // was opened while no menu had been asked for yet; the order could not be told from the
        // two final lists alone.
        f.probe.onHint = [&](int) { promptsAtHint.push_back(f.prompts.asked().size()); };
        f.prompts.answerPopup(0);
        // A real press held still on the row.
        f.tree().holdRecognizer()->setInterval(10);
        QWidget* port = f.tree().viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, port->mapFromGlobal(at));
        // Runs the event loop until the hold is recognised and the menu asked for. The button is
        // released only after that, as an earlier release would make it a tap.
        QTRY_COMPARE(f.prompts.asked().size(), std::size_t(1));
        QTest::mouseRelease(port, Qt::LeftButton, {}, port->mapFromGlobal(at));

        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        QCOMPARE(f.probe.seen[0].active, Root + "\\B\\b.pwi");
        QCOMPARE(promptsAtHint, std::vector<std::size_t>{0});
        QCOMPARE(f.tree().selectedItem(), note);
        const pf::PopupRequest& popup = f.prompts.asked()[0].popup;
        QCOMPARE(popup.screenPos, at);
        QCOMPARE(popup.flags,
                 unsigned(pf::PopupLeftAlign | pf::PopupTopAlign | pf::PopupReturnCommand));
        // The position is the pressed point itself, and PopupReturnCommand makes the menu hand
        // back the chosen command as its result.
        QCOMPARE(popup.owner, &f.view());
        // Dismissed: nothing else happens.
        QCOMPARE(f.probe.seen.size(), std::size_t(1));
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
        QVERIFY(f.device.exists(Root + "\\B\\b.pwi"));
    }

    // Each command has its own condition: Delete is offered for notes and folders, Select Note for
    // notes, Copy and Move once a note is marked, whatever is held. Beam is grayed in all four
    // rows. The marked note is top.pwi, so the held item is never the marked one.
    void theMenuGraysByItemAndMark_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("withMark");
        QTest::addColumn<QString>("menu");
        QTest::newRow("note") << "B\\b.pwi" << false << "Delete SelectNote - - -";
        QTest::newRow("note, marked") << "B\\b.pwi" << true << "Delete SelectNote Copy Move -";
        QTest::newRow("folder") << "B" << false << "Delete - - - -";
        QTest::newRow("folder, marked") << "B" << true << "Delete - Copy Move -";
    }
    void theMenuGraysByItemAndMark() {
        QFETCH(QString, held);
        QFETCH(bool, withMark);
        QFETCH(QString, menu);
        TreeFixture f;
        standardTree(f);
        if (withMark)
            mark(f, "top.pwi");
        hold(f, f.at(held), 0);
        QCOMPARE(offered(f), menu);
    }

    // The scripted menu returns a command even if it is grayed, which a real menu would not do.
    // The view therefore has to check for itself: Select Note on a folder marks nothing, and Copy
    // Here without a mark does nothing. No message is scripted, so neither may ask or report
    // anything.
    void aGrayedCommandIsNotCarriedOut() {
        TreeFixture f;
        standardTree(f);
        hold(f, f.at("B"), res::ID_SELECT_NOTE);
        hold(f, f.at("top.pwi"), res::ID_COPY_HERE);
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
        QCOMPARE(f.tree().stateImage(f.at("top.pwi")), Plain);
    }

    void deletingANoteAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(pf::IdYes);
        QTest::newRow("no") << int(pf::IdNo);
    }
    void deletingANoteAsksFirst() {
        QFETCH(int, answer);
        TreeFixture f;
        standardTree(f, "top.pwi");
        const QString path = Root + "\\A\\a.pwi";
        const TreeItem note = f.at("A\\a.pwi");
        const int items = f.tree().itemCount();
        // The note is selected first and so becomes the open one in place of top.pwi. Both
        // outcomes below rest on this: No leaves it open, Yes has to close it.
        holdSelected(f, note, res::ID_DELETE, answer);

        const std::vector<pf::MessageRequest> asked = f.prompts.messages();
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].text, "Delete Note: \n" + path);
        QCOMPARE(asked[0].buttons, pf::MessageButtons::YesNo);
        QCOMPARE(asked[0].icon, pf::MessageIcon::None);
        if (answer == pf::IdNo) {
            QCOMPARE(f.device.readFile(path), QByteArray("a"));
            QVERIFY(f.tree().contains(note));
            QCOMPARE(f.doc.ActiveFileName, path);
            QVERIFY(f.probe.seen.empty());
            return;
        }
        QVERIFY(!f.device.exists(path));
        // In the desktop's trash, to be restored from the file manager.
        std::ifstream trashed(f.device.trash() / "files" / "a.pwi");
        QCOMPARE(std::string(std::istreambuf_iterator<char>(trashed), {}), std::string("a"));
        QVERIFY(!f.tree().contains(note));
        QVERIFY(!f.view().noteMap().lookup(note));
        QCOMPARE(f.tree().itemCount(), items - 1);
        // The note pane lets the deleted note go instead of saving it back.
        QCOMPARE(f.probe.hints(), QList<int>{HINT_NOTE_DELETED});
        QCOMPARE(f.probe.seen[0].active, QString());
        // The probe recorded the path and the item count while the hint was being delivered. They
        // show the order inside the delete: the item is removed and ActiveFileName emptied before
        // the pane is told, so a pane that looks at the document finds no path to save to.
        QCOMPARE(f.probe.seen[0].items, items - 1);
        QCOMPARE(f.doc.ActiveFileName, QString());
        QCOMPARE(f.tree().selectedItem(), TreeItem());
    }

    void aLabelBeingEditedIsRenamedBeforeTheMenuActs() {
        TreeFixture f;
        standardTree(f, "B\\b.pwi");
        const TreeItem note = f.at("B\\b.pwi");
        // The note is already selected from the start, so this tap begins a label edit instead of
        // opening it. The editor comes up later from the event loop, hence the wait.
        f.tap(note);
        QTRY_VERIFY(f.tree().labelEditor());
        f.tree().labelEditor()->selectAll();
        QTest::keyClicks(f.tree().labelEditor(), "c.pwi");
        // The typed name is still uncommitted here. The command has to act on the path as it is
        // after the rename, which is why the question names c.pwi; with the old path it would look
        // for a file that is no longer there. The item handle stays valid across the rename.
        holdSelected(f, note, res::ID_DELETE, pf::IdYes);
        QCOMPARE(f.prompts.messages().size(), std::size_t(1));
        QCOMPARE(f.prompts.messages()[0].text, "Delete Note: \n" + Root + "\\B\\c.pwi");
        QVERIFY(!f.device.exists(Root + "\\B\\c.pwi"));
        QVERIFY(!f.device.exists(Root + "\\B\\b.pwi"));
    }

    // Where no trash can be had, the usual question is asked, then a second one that says the
    // entry would be gone for good; only a second Yes deletes it.
    void withoutATrashDeleteRemovesForGoodOnlyOnceConfirmed_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("answer");
        QTest::newRow("note, declined at the second question") << "A\\a.pwi" << int(pf::IdNo);
        QTest::newRow("note, confirmed") << "A\\a.pwi" << int(pf::IdYes);
        QTest::newRow("folder, declined at the second question") << "A" << int(pf::IdNo);
        QTest::newRow("folder, confirmed") << "A" << int(pf::IdYes);
    }
    void withoutATrashDeleteRemovesForGoodOnlyOnceConfirmed() {
        QFETCH(QString, held);
        QFETCH(int, answer);
        TreeFixture f;
        // Declared after the fixture so that it is destroyed first and can make the fixture's own
        // device current again while that still exists.
        const tree_testing::TrashlessDevice trashless(f);
        if (!trashless.isActive())
            QSKIP("needs the right to mount a file system");
        // These files are made through the device that is now current. standardTree() would not
        // do, as it writes to the fixture's own device, where the tree no longer looks. start()
        // follows once the files are in place, because it scans.
        const std::filesystem::path folder = trashless.folder("A");
        std::ofstream(folder / "a.pwi") << "a";
        std::ofstream(folder / "keep.txt") << "k";
        f.start();
        const TreeItem item = f.at(held);
        // The first question gets Yes in all rows; the row's answer goes to the second one. If the
        // second were not asked, its answer would be left over and allAnswered() would be false.
        holdSelected(f, item, res::ID_DELETE, pf::IdYes, answer);
        QVERIFY(f.prompts.allAnswered());

        // The first question is the one asked where a trash is at hand; the second names the
        // entry and says it would be deleted permanently.
        const std::vector<pf::MessageRequest> asked = f.prompts.messages();
        QCOMPARE(asked.size(), std::size_t(2));
        const QString path = Root + u'\\' + held;
        if (held == "A") {
            // The counts come from the two files made above: a.pwi is the 1 note, keep.txt the 1
            // other file.
            QCOMPARE(asked[0].text, "Delete Folder: \n" + path +
                                        "\nand its content?\nIt holds 1 note and 1 other file "
                                        "the tree does not show, which go with it.");
            QCOMPARE(asked[1].text, "Folder: \n" + path +
                                        "\ncannot be moved to the trash.\nDelete it and its "
                                        "content permanently? They cannot be restored.");
        } else {
            QCOMPARE(asked[0].text, "Delete Note: \n" + path);
            QCOMPARE(asked[1].text, "Note: \n" + path +
                                        "\ncannot be moved to the trash.\nDelete it "
                                        "permanently? It cannot be restored.");
        }
        QCOMPARE(asked[1].buttons, pf::MessageButtons::YesNo);
        QCOMPARE(asked[1].icon, pf::MessageIcon::Warning);
        if (answer == pf::IdNo) {
            std::ifstream note(folder / "a.pwi"), other(folder / "keep.txt");
            QCOMPARE(std::string(std::istreambuf_iterator<char>(note), {}), std::string("a"));
            QCOMPARE(std::string(std::istreambuf_iterator<char>(other), {}), std::string("k"));
            QVERIFY(f.tree().contains(item));
            QVERIFY(f.probe.seen.empty());
        } else {
            QVERIFY(!std::filesystem::exists(folder / "a.pwi"));
            // keep.txt goes with its folder when "A" is held, and has to stay when just a.pwi
            // beside it is deleted.
            QCOMPARE(std::filesystem::exists(folder / "keep.txt"), held != "A");
            QVERIFY(!f.tree().contains(item));
        }
        // No trash took it: the home trash is on another file system, none could be made at
        // the top of this one.
        std::error_code ec;
        // is_empty() reports an error if the folder was never made, and that is as good as an
        // empty one here.
        QVERIFY(std::filesystem::is_empty(f.device.trash() / "files", ec) || ec);
        QVERIFY(!std::filesystem::exists(trashless.fileSystem().top() /
                                         (".Trash-" + std::to_string(::getuid()))));
    }

    void deletingANewNoteNeverSavedTakesItsItem() {
        TreeFixture f;
        standardTree(f, "B\\b.pwi");
        // The new note has an item and a NoteMap entry but no file until it is saved. It goes into
        // B because b.pwi is selected.
        f.view().NewNote();
        const TreeItem created = f.tree().selectedItem();
        const QString path = Root + "\\B\\B03092003.pwi";
        QCOMPARE(f.view().noteMap().lookup(created), path);
        // One answer is queued, so the missing file must not lead to a failure message: the delete
        // counts as done, the item goes and the pane is told as for a saved note.
        holdSelected(f, created, res::ID_DELETE, pf::IdYes);
        QVERIFY(!f.tree().contains(created));
        QCOMPARE(f.probe.hints(), QList<int>{HINT_NOTE_DELETED});
        QCOMPARE(f.doc.ActiveFileName, QString());
        QVERIFY(!f.device.exists(path));
    }

    void aNoteTheStorageRefusesToDeleteStays() {
        TreeFixture f;
        // A folder whose name ends in ".pwi" counts as a note, but no file can be removed there.
        f.device.writeFile(Root + "\\odd.pwi\\in.pwi", "in");
        f.start();
        const TreeItem odd = f.at("odd.pwi");
        // Yes answers the question, Ok the message that reports the failure. After a failure the
        // item, the open path and the pane are left alone; in particular HINT_NOTE_DELETED is not
        // sent, since the pane would let go of a note that is still there.
        holdSelected(f, odd, res::ID_DELETE, pf::IdYes, pf::IdOk);
        QCOMPARE(f.prompts.messages().back().text,
                 "Note: \n" + Root +
                     "\\odd.pwi\ncould not be deleted: it is a folder, not a note.");
        QVERIFY(f.tree().contains(odd));
        QCOMPARE(f.device.readFile(Root + "\\odd.pwi\\in.pwi"), QByteArray("in"));
        QVERIFY(f.probe.seen.empty());
        QCOMPARE(f.doc.ActiveFileName, Root + "\\odd.pwi");
    }

    void deletingAFolderTakesEverythingInIt_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("dropsActive");
        QTest::addColumn<QString>("shape");
        QTest::newRow("top-level folder holding the open note")
            << "A"
            << "A\\Sub\\s.pwi" << true << "AB:2{x.pwi:3} B:2{b.pwi:3} top.pwi:3";
        QTest::newRow("folder inside a folder holding the open note")
            << "A\\Sub"
            << "A\\Sub\\s.pwi" << true << "A:1{a.pwi:3} AB:2{x.pwi:3} B:2{b.pwi:3} top.pwi:3";
        QTest::newRow("the open note elsewhere")
            << "B"
            << "A\\Sub\\s.pwi" << false << "A:1{Sub:1{s.pwi:3} a.pwi:3} AB:2{x.pwi:3} top.pwi:3";
        // "AB\\x.pwi" begins with the letter A but does not lie in folder A. Deciding whether the
        // open note goes must compare up to a separator; a bare prefix test would close x.pwi
        // here.
        QTest::newRow("the open note in a folder whose name starts alike")
            << "A"
            << "AB\\x.pwi" << false << "AB:1{x.pwi:3} B:2{b.pwi:3} top.pwi:3";
    }
    void deletingAFolderTakesEverythingInIt() {
        QFETCH(QString, held);
        QFETCH(QString, active);
        QFETCH(bool, dropsActive);
        QFETCH(QString, shape);
        TreeFixture f;
        standardTree(f, active);
        const QString path = Root + u'\\' + held;
        const int entries = f.view().noteMap().size();
        int below = 0;
        // Counts the items under the folder before it goes. For "A" these are a.pwi, Sub and
        // s.pwi, so the map must shrink by 4 with the folder itself: entries left behind would
        // keep paths for items that no longer exist.
        f.forEach(f.at(held), [&](TreeItem) { ++below; });
        holdSelected(f, f.at(held), res::ID_DELETE, pf::IdYes);

        QCOMPARE(f.prompts.messages().size(), std::size_t(1));
        // A\keep.txt is no note: the tree does not show it, and the question says it goes.
        const QString hidden = held == "A" ? "\nIt holds 2 notes and 1 other file the tree does "
                                             "not show, which go with it."
                                           : "";
        QCOMPARE(f.prompts.messages()[0].text,
                 "Delete Folder: \n" + path + "\nand its content?" + hidden);
        QVERIFY(!f.device.exists(path));
        // The trash keeps an entry under its last name alone, so "A\\Sub" is found there as "Sub".
        QVERIFY(std::filesystem::is_directory(f.device.trash() / "files" /
                                              held.section(u'\\', -1).toStdString()));
        QCOMPARE(f.shape(), shape);
        QCOMPARE(f.view().noteMap().size(), entries - 1 - below);
        if (dropsActive) {
            QCOMPARE(f.probe.hints(), QList<int>{HINT_NOTE_DELETED});
            QCOMPARE(f.doc.ActiveFileName, QString());
        } else {
            QVERIFY(f.probe.seen.empty());
            QCOMPARE(f.doc.ActiveFileName, Root + u'\\' + active);
        }
    }

    void selectNoteMarksOneNoteAtATime() {
        TreeFixture f;
        standardTree(f);
        mark(f, "A\\a.pwi");
        QCOMPARE(f.tree().stateImage(f.at("A\\a.pwi")), Marked);
        mark(f, "B\\b.pwi");
        // There is one mark for the whole tree, so marking b.pwi has to put the image of a.pwi
        // back to plain.
        QCOMPARE(f.tree().stateImage(f.at("A\\a.pwi")), Plain);
        QCOMPARE(f.tree().stateImage(f.at("B\\b.pwi")), Marked);
        QCOMPARE(f.doc.Marked.MarkedNotePath, Root + "\\B\\b.pwi");
        QCOMPARE(f.view().markedNoteItem(), f.at("B\\b.pwi"));
        mark(f, "B\\b.pwi"); // again: still marked
        QCOMPARE(f.tree().stateImage(f.at("B\\b.pwi")), Marked);
        QCOMPARE(f.doc.Marked.MarkedNotePath, Root + "\\B\\b.pwi");
    }

    // Marked: A\a.pwi. Each case fails, changes nothing and clears the mark.
    void aCopyOrMoveThatFailsChangesNothing_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("told"); // the message, with the destination folder for %1
        const QString copied = "Note: \n" + Root + "\\A\\a.pwi\ncould not be copied to \n" + Root +
                               "\\%1\\a.pwi: a note or folder of that name is already there.";
        // The two texts differ in one word, so the second is made from the first. The %1 stays
        // open in both until a row fills in its folder.
        QString moved = copied;
        moved.replace("copied", "moved");
        QTest::newRow("copy onto an existing name")
            << int(res::ID_COPY_HERE) << "B\\b.pwi" << copied.arg('B');
        QTest::newRow("move onto an existing name")
            << int(res::ID_MOVE_HERE) << "B\\b.pwi" << moved.arg('B');
        // Holding the top-level folder A makes A the destination, so the note would be copied onto
        // its own file. That is refused like any other taken name, while the move in the next row
        // is passed over without a message.
        QTest::newRow("copy onto itself") << int(res::ID_COPY_HERE) << "A" << copied.arg('A');
        // Already where it was to go: nothing to tell.
        QTest::newRow("move into its own folder") << int(res::ID_MOVE_HERE) << "A" << QString();
    }
    void aCopyOrMoveThatFailsChangesNothing() {
        QFETCH(int, command);
        QFETCH(QString, held);
        QFETCH(QString, told);
        TreeFixture f;
        // Written before standardTree() so that the scan finds it. Its content differs from the
        // marked note's "a", which would show an overwrite.
        f.device.writeFile(Root + "\\B\\a.pwi", "theirs");
        standardTree(f);
        mark(f, "A\\a.pwi");
        // Bringing the row into view and selecting it can open folders, which changes their
        // numbers in shape(). Doing both before the snapshot leaves the command as the sole
        // possible cause of a difference.
        f.tree().ensureVisible(f.at(held));
        f.tree().selectItem(f.at(held));
        // The snapshot is taken while a.pwi is marked and shows 4. The command clears the mark
        // even when it fails, so the expected text has 3 in that place; the rest must be
        // identical.
        const QString before = f.shape().replace("a.pwi:4", "a.pwi:3");
        holdSelected(f, f.at(held), command, told.isEmpty() ? 0 : int(pf::IdOk));
        QCOMPARE(f.prompts.messages().empty(), told.isEmpty());
        if (!told.isEmpty())
            QCOMPARE(f.prompts.messages().back().text, told);

        QCOMPARE(f.device.readFile(Root + "\\A\\a.pwi"), QByteArray("a"));
        QCOMPARE(f.device.readFile(Root + "\\B\\a.pwi"), QByteArray("theirs"));
        QCOMPARE(f.shape(), before);
        QVERIFY(f.probe.seen.empty());
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
        QCOMPARE(f.view().markedNoteItem(), TreeItem());
        QVERIFY(f.prompts.allAnswered());
    }

    // The open new note B\a.pwi has no file yet; the pane's stand-in saves it when it is left.
    void aCopyOrMoveOntoTheOpenNewNotesPathChangesNothing_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("copy") << int(res::ID_COPY_HERE);
        QTest::newRow("move") << int(res::ID_MOVE_HERE);
    }
    void aCopyOrMoveOntoTheOpenNewNotesPathChangesNothing() {
        QFETCH(int, command);
        TreeFixture f;
        // Makes NewNote() call the note a.pwi, the very name the marked note would take in B.
        f.doc.NewNoteFormat = "a";
        standardTree(f, "B\\b.pwi");
        mark(f, "A\\a.pwi");
        f.tree().selectItem(f.at("B\\b.pwi"));
        f.view().NewNote();
        const TreeItem created = f.tree().selectedItem();
        const QString path = Root + "\\B\\a.pwi";
        QCOMPARE(f.doc.ActiveFileName, path);
        // Plays a pane that saves the new note once another one is opened. If the command opened
        // something before noticing the clash, "new" would appear at the path, and the check that
        // no such file exists would fail.
        f.probe.onHint = [&](int hint) {
            if (hint == HINT_OPEN_NOTE)
                f.device.writeFile(path, "new");
        };
        // No file is at the destination yet, so a look at the storage alone would find the name
        // free. The command also has to count the open unsaved note as taking it.
        holdSelected(f, created, command, pf::IdOk);

        QCOMPARE(f.prompts.messages().back().text,
                 "Note: \n" + Root + "\\A\\a.pwi\ncould not be " +
                     (command == res::ID_COPY_HERE ? "copied" : "moved") + " to \n" + path +
                     ": a note or folder of that name is already there.");
        QCOMPARE(f.device.readFile(Root + "\\A\\a.pwi"), QByteArray("a"));
        QVERIFY(!f.device.exists(path));
        QVERIFY(f.probe.seen.empty());
        // The two children are b.pwi and the unsaved a.pwi; a third would be an item for a copy
        // that was never made.
        QCOMPARE(f.tree().childCount(f.at("B")), 2);
        QCOMPARE(f.tree().stateImage(f.at("A\\a.pwi")), Plain);
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
    }

    void moveHereToAnotherFolder() {
        TreeFixture f;
        // Gives B two notes that sort after a.pwi. Finding the moved note last then shows that it
        // is appended, not put in by name.
        f.device.writeFile(Root + "\\B\\c.pwi", "c");
        standardTree(f);
        mark(f, "A\\a.pwi");
        const TreeItem old = f.at("A\\a.pwi");
        holdSelected(f, f.at("B\\b.pwi"), res::ID_MOVE_HERE);

        const QString to = Root + "\\B\\a.pwi";
        QVERIFY(!f.device.exists(Root + "\\A\\a.pwi"));
        QCOMPARE(f.device.readFile(to), QByteArray("a"));
        const TreeItem moved = f.item(to);
        QVERIFY(moved);
        QCOMPARE(f.tree().parentItem(moved), f.at("B"));
        QVERIFY(!f.tree().nextSibling(moved)); // the last child
        QCOMPARE(f.tree().itemText(moved), QStringLiteral("a.pwi"));
        QCOMPARE(f.tree().stateImage(moved), Plain);
        QCOMPARE(f.tree().selectedItem(), moved);
        // No HINT_SAVE_NOTE comes first, because the open note is b.pwi and not the one being
        // moved.
        QCOMPARE(f.probe.hints(), QList<int>{HINT_OPEN_NOTE});
        QCOMPARE(f.probe.seen[0].active, to);
        QVERIFY(!f.tree().contains(old));
        QVERIFY(!f.view().noteMap().lookup(old));
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
    }

    // Marked: A\Sub\s.pwi.
    void copyAndMoveGoWhereTheTargetTableSays_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("parent"); // the new item's parent; "" for the top level
        QTest::addColumn<QString>("to");
        for (const auto& [command, op] :
             {std::pair{int(res::ID_COPY_HERE), "copy"}, {int(res::ID_MOVE_HERE), "move"}}) {
            const QByteArray name(op);
            QTest::newRow(name + " on a note in a folder") << command << "B\\b.pwi"
                                                           << "B"
                                                           << "B\\s.pwi";
            QTest::newRow(name + " on a folder in a folder") << command << "A\\Sub"
                                                             << "A"
                                                             << "A\\s.pwi";
            QTest::newRow(name + " on a top-level note") << command << "top.pwi"
                                                         << ""
                                                         << "s.pwi";
            QTest::newRow(name + " on a top-level folder") << command << "B"
                                                           << "B"
                                                           << "B\\s.pwi";
        }
    }
    void copyAndMoveGoWhereTheTargetTableSays() {
        QFETCH(int, command);
        QFETCH(QString, held);
        QFETCH(QString, parent);
        QFETCH(QString, to);
        TreeFixture f;
        standardTree(f);
        const QString from = Root + "\\A\\Sub\\s.pwi";
        mark(f, "A\\Sub\\s.pwi");
        const TreeItem source = f.at("A\\Sub\\s.pwi");
        hold(f, f.at(held), command);

        const QString dest = Root + u'\\' + to;
        QCOMPARE(f.device.readFile(dest), QByteArray("s"));
        const TreeItem added = f.item(dest);
        QVERIFY(added);
        // Items directly below the root folder have a null parent, so "" cannot be looked up as a
        // path and is compared with an empty TreeItem.
        QCOMPARE(f.tree().parentItem(added), parent.isEmpty() ? TreeItem() : f.at(parent));
        QVERIFY(!f.tree().nextSibling(added));
        QCOMPARE(f.tree().selectedItem(), added);
        QCOMPARE(f.doc.ActiveFileName, dest);
        // A move takes the old file and its item away. A copy leaves both and just puts the image
        // back to plain, because the mark is used up by either command.
        if (command == res::ID_MOVE_HERE) {
            QVERIFY(!f.device.exists(from));
            QVERIFY(!f.tree().contains(source));
        } else {
            QCOMPARE(f.device.readFile(from), QByteArray("s"));
            QCOMPARE(f.tree().stateImage(source), Plain);
        }
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
    }

    void deletingTheMarkedNoteOrItsFolderDropsTheMark_data() {
        QTest::addColumn<QString>("deleted");
        QTest::newRow("the note") << "A\\a.pwi";
        QTest::newRow("its folder") << "A";
    }
    void deletingTheMarkedNoteOrItsFolderDropsTheMark() {
        QFETCH(QString, deleted);
        TreeFixture f;
        standardTree(f);
        mark(f, "A\\a.pwi");
        // Deleting A has to drop a mark on A\a.pwi as well, though the marked path is not the
        // deleted one but lies below it.
        hold(f, f.at(deleted), res::ID_DELETE, pf::IdYes);
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
        // Opens the menu once more to see the effect: with the mark gone, Copy and Move are grayed
        // again.
        hold(f, f.at("B"), 0);
        QCOMPARE(offered(f), QStringLiteral("Delete - - - -"));
    }

    void theMarkOutlivesARebuild() {
        TreeFixture f;
        standardTree(f);
        mark(f, "A\\a.pwi");
        const TreeItem before = f.at("A\\a.pwi");
        // The rebuild makes new items for the same files, so a remembered item handle is worthless
        // afterwards. The mark survives because the document keeps it as a path, from which the
        // new item is found and given its image.
        f.view().Refresh();
        QVERIFY(!f.tree().contains(before));
        QCOMPARE(f.tree().stateImage(f.at("A\\a.pwi")), Marked);
        QCOMPARE(f.view().markedNoteItem(), f.at("A\\a.pwi"));
        hold(f, f.at("B\\b.pwi"), res::ID_MOVE_HERE);
        QCOMPARE(f.device.readFile(Root + "\\B\\a.pwi"), QByteArray("a"));
        // The rebuilt item of the moved note goes with it.
        QVERIFY(!f.at("A\\a.pwi"));
        // Sub is the one child left: a.pwi has moved and keep.txt is not shown.
        QCOMPARE(f.tree().childCount(f.at("A")), 1);
    }

    void theMarkFollowsARenameOfTheNoteOrItsFolder_data() {
        QTest::addColumn<QString>("renamed"); // the item renamed, below the root
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("markedAfter");
        QTest::newRow("the note") << "A\\Sub\\s.pwi"
                                  << "t.pwi" << Root + "\\A\\Sub\\t.pwi";
        // Renaming A to C changes the marked path in its middle, from A\Sub\s.pwi to C\Sub\s.pwi,
        // although the marked item itself is not touched.
        QTest::newRow("its folder") << "A"
                                    << "C" << Root + "\\C\\Sub\\s.pwi";
    }
    void theMarkFollowsARenameOfTheNoteOrItsFolder() {
        QFETCH(QString, renamed);
        QFETCH(QString, newName);
        QFETCH(QString, markedAfter);
        TreeFixture f;
        standardTree(f);
        mark(f, "A\\Sub\\s.pwi");
        QVERIFY(f.tree().beginLabelEdit(f.at(renamed)));
        f.tree().labelEditor()->setText(newName);
        QTest::keyClick(f.tree().labelEditor(), Qt::Key_Return);
        QCOMPARE(f.doc.Marked.MarkedNotePath, markedAfter);
        // Copying proves that the new path is usable and not just well spelled: with a stale one
        // the source would not be found. The copy in B carries the name after the rename, t.pwi in
        // the first row and s.pwi in the second.
        hold(f, f.at("B\\b.pwi"), res::ID_COPY_HERE);
        QCOMPARE(f.device.readFile(Root + "\\B\\" + DevicePath(markedAfter).lastComponent()),
                 QByteArray("s"));
    }

    void aMarkWhoseItemWasPrunedTouchesNoOtherItem() {
        TreeFixture f;
        standardTree(f, "B\\b.pwi");
        f.view().NewNote(); // B\B03092003.pwi, never saved
        const TreeItem created = f.tree().selectedItem();
        hold(f, created, res::ID_SELECT_NOTE);
        f.tap(f.at("top.pwi")); // leaving it unsaved prunes its item
        QVERIFY(!f.tree().contains(created));
        // Taken after the pruning, so the failing copy must neither bring the lost item back nor
        // alter the image of another one.
        const QString shape = f.shape();
        // Holding b.pwi makes B the destination, so source and destination are the same path here.
        // The message still speaks of the missing source, not of a taken name.
        hold(f, f.at("B\\b.pwi"), res::ID_COPY_HERE, pf::IdOk);
        QCOMPARE(f.prompts.messages().back().text,
                 "Note: \n" + Root + "\\B\\B03092003.pwi\ncould not be copied to \n" + Root +
                     "\\B\\B03092003.pwi: it is not on the storage.");
        QCOMPARE(f.shape(), shape);
        QVERIFY(!f.device.exists(Root + "\\B\\B03092003.pwi"));
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
    }

    // Marked: A\a.pwi; the note pane's stand-in saves "seen" into the open note on
    // HINT_SAVE_NOTE, as the pane does with a modified note.
    void theOpenMarkedNoteIsSavedBeforeItIsCopiedOrMoved_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("saved");
        QTest::newRow("copy, marked note open") << int(res::ID_COPY_HERE) << "A\\a.pwi" << true;
        QTest::newRow("move, marked note open") << int(res::ID_MOVE_HERE) << "A\\a.pwi" << true;
        QTest::newRow("copy, another note open") << int(res::ID_COPY_HERE) << "top.pwi" << false;
    }
    void theOpenMarkedNoteIsSavedBeforeItIsCopiedOrMoved() {
        QFETCH(int, command);
        QFETCH(QString, active);
        QFETCH(bool, saved);
        TreeFixture f;
        standardTree(f, active);
        mark(f, "A\\a.pwi");
        // mark() has just opened a.pwi, so the row's note is opened again; otherwise the third row
        // would not have top.pwi open.
        f.tree().selectItem(f.at(active));
        f.probe.onHint = [&](int hint) {
            if (hint == HINT_SAVE_NOTE)
                f.device.writeFile(f.doc.ActiveFileName, "seen");
        };
        // Holding a folder keeps the open note in the pane.
        holdSelected(f, f.at("B"), command);

        const QString to = Root + "\\B\\a.pwi";
        QCOMPARE(f.device.readFile(to), saved ? QByteArray("seen") : QByteArray("a"));
        // Saving comes before the file is copied or moved, otherwise the new file would hold the
        // old "a". The open hint follows for the note at its new place. With top.pwi open the
        // marked file is already up to date, so no save is asked for.
        const QList<int> hints =
            saved ? QList<int>{HINT_SAVE_NOTE, HINT_OPEN_NOTE} : QList<int>{HINT_OPEN_NOTE};
        QCOMPARE(f.probe.hints(), hints);
        if (saved)
            QCOMPARE(f.probe.seen[0].active, Root + "\\A\\a.pwi");
        QCOMPARE(f.probe.seen.back().active, to);
        // After a move the old file must stay away: a save sent too late would create it again.
        QCOMPARE(f.device.exists(Root + "\\A\\a.pwi"), command == res::ID_COPY_HERE);
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ContextMenuTest)
#include "context_menu_test.moc"
