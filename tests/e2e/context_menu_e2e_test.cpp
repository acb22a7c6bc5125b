// The tree's context menu through the real main window: a right click on a note shows the
// menu, and Delete, once confirmed, removes the note from the storage and the tree; the note
// pane lets a deleted note go unsaved, and saves the marked note before it is copied.
#include "app/CQuilleryDoc.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");

} // namespace

// Each test builds its device, prompts and app as locals in that order, so the app is destroyed
// first and the device last. Answers are queued before the click that needs them, in the order in
// which the questions will come.
class ContextMenuEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aRightClickOnANoteOffersDeleteWhichRemovesIt() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi"); // empty files are valid, empty notes
        device.writeFile(Root + "\\Old.pwi");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = app.treeControl();
        // The item is kept so that the tree can be asked about this very item after the deletion.
        const TreeItem old = itemNamed(tree, "Old.pwi");
        QVERIFY(old);

        // The menu comes first and the confirmation second; the record in asked() has the same
        // order, the popup at 0 and the message at 1.
        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        const QPoint centre = rightClick(app, tree, old);

        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.asked().size(), std::size_t(2));
        const pf::PopupRequest& popup = prompts.asked()[0].popup;
        // The click point is in the frame's coordinates, while the popup request carries a screen
        // position.
        QCOMPARE(popup.screenPos, app.frame()->mapToGlobal(centre));
        QVERIFY(popup.menu.find(res::ID_DELETE));
        QVERIFY(!popup.menu.find(res::ID_SELECT_NOTE)->grayed);
        QCOMPARE(prompts.asked()[1].message.text, "Delete Note: \n" + Root + "\\Old.pwi");
        QVERIFY(!pf::Storage::exists(Root + "\\Old.pwi"));
        QVERIFY(!tree.contains(old));
        QVERIFY(itemNamed(tree, "List.pwi"));
        // No note is active after the deletion, although List.pwi is still in the tree.
        QCOMPARE(app.doc()->ActiveFileName, QString());
        app.close();
    }

    void aModifiedNoteDeletedFromTheMenuIsNotSavedBack() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi");
        device.writeFile(Root + "\\Old.pwi");
        // With auto save on, leaving a modified note would write it without a question, which is
        // just what must not happen to the deleted one.
        turnOnAutoSave();
        const QString old = Root + "\\Old.pwi";
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = app.treeControl();
        tap(tree, itemNamed(tree, "Old.pwi"));
        QCOMPARE(app.frame()->notePane()->CurrentPath(), old);
        typeInNote(app, "draft");
        // The note has to be modified here, or the checks below would pass without proving
        // anything.
        QVERIFY(app.frame()->notePane()->Editor()->isModified());

        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        rightClick(app, tree, itemNamed(tree, "Old.pwi"));
        QVERIFY(prompts.allAnswered());
        QVERIFY(!pf::Storage::exists(old));
        // The pane lets go of the path as soon as the note is deleted, so a later save has no old
        // path to write to.
        QCOMPARE(app.frame()->notePane()->CurrentPath(), QString());
        // Neither leaving it nor closing writes it back.
        tap(tree, itemNamed(tree, "List.pwi"));
        QCOMPARE(app.frame()->notePane()->CurrentPath(), Root + "\\List.pwi");
        app.close();
        // Checked again because closing is one more moment at which a note may be saved.
        QVERIFY(!pf::Storage::exists(old));
        // The draft must not end up in the note opened next either: List.pwi was created empty and
        // stays so.
        QCOMPARE(device.readFile(Root + "\\List.pwi"), QByteArray());
    }

    void copyHereCarriesTheChangesMadeToTheMarkedNote() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi");
        // Writing this note also gives the tree its "Work" folder, the target of the copy.
        device.writeFile(Root + "\\Work\\w.pwi");
        turnOnAutoSave();
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = app.treeControl();
        // This right click both marks List.pwi for the copy and opens it in the pane, so the text
        // typed next goes into it.
        prompts.answerPopup(res::ID_SELECT_NOTE);
        rightClick(app, tree, itemNamed(tree, "List.pwi"));
        typeInNote(app, "milk");

        // The held folder keeps the marked note open in the pane; it is saved, then copied.
        prompts.answerPopup(res::ID_COPY_HERE);
        // Taken before the copy, to check afterwards that the selected item sits under this
        // folder.
        const TreeItem work = itemNamed(tree, "Work");
        rightClick(app, tree, work);
        QVERIFY(prompts.allAnswered());
        const QString copy = Root + "\\Work\\List.pwi";
        // The pane and the selection have moved from the marked note to its copy.
        QCOMPARE(app.frame()->notePane()->CurrentPath(), copy);
        QCOMPARE(app.frame()->notePane()->Editor()->text(100), QStringLiteral("milk"));
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("List.pwi"));
        QCOMPARE(tree.parentItem(tree.selectedItem()), work);
        // The copy reads "milk", so equal bytes show that the typed text was saved to the marked
        // note too, and not only to the copy.
        QCOMPARE(device.readFile(copy), device.readFile(Root + "\\List.pwi"));
        app.close();
    }
};

QTEST_MAIN(ContextMenuEndToEndTest)
#include "context_menu_e2e_test.moc"
