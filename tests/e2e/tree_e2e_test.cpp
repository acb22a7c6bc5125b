// The real main window driven as a person drives it: a new folder named by typing, a new note
// in it, leaving it for another note, and the last note opened again at the next start.
#include "app/Hints.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QLineEdit>
#include <QTest>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");

} // namespace

// Both tests run the app twice on one TempDevice. The first run sits in an inner scope and is
// closed there, so what the second shows can only come from what was stored on the device.
class TreeEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // New notes get the date in their name, so the clock is fixed at 9 March 2003 for the expected
    // names to hold on any day.
    void initTestCase() {
        pf::Clock::setSource([] { return pf::LocalTime{2003, 3, 9, 14, 5, 7}; });
    }
    // The source is shared by the whole process, so the fixed time is taken away again at the end.
    void cleanupTestCase() { pf::Clock::setSource({}); }

    void aFolderANoteInItAndTheLastNoteAtTheNextStart() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi"); // an empty file is a valid, empty note
        {
            RunningApp app;
            QVERIFY(app.start());
            QVERIFY(QTest::qWaitForWindowActive(app.frame()));
            pf::TreeControl& tree = app.treeControl();

            // The new folder's label opens for editing at once with the default name in it. Typing
            // replaces that name, so the result is "Groceries" and not the two run together.
            clickButton(app, res::ID_NEW_FOLDER);
            QLineEdit* editor = tree.labelEditor();
            QVERIFY(editor);
            QCOMPARE(editor->text(), QStringLiteral("New Folder"));
            QTest::keyClicks(editor, "Groceries");
            QTest::keyClick(editor, Qt::Key_Return);
            // Return commits the label, and the folder on the device must carry the typed name as
            // well as the tree item.
            QVERIFY(pf::Storage::isFolder(Root + "\\Groceries"));
            const TreeItem folder = itemNamed(tree, "Groceries");
            QVERIFY(folder);

            // A new note goes into the selected folder, so the folder is tapped first.
            tap(tree, folder);
            clickButton(app, res::ID_NEW_NOTE);
            const TreeItem note = tree.selectedItem();
            QCOMPARE(tree.parentItem(note), folder);
            // The folder's name followed by month, day and year of the fixed clock: Groceries, 03,
            // 09, 2003.
            QCOMPARE(tree.itemText(note), QStringLiteral("Groceries03092003.pwi"));
            QCOMPARE(app.doc()->ActiveFileName, Root + "\\Groceries\\Groceries03092003.pwi");

            // Left unsaved for another note, the new note goes and the other note opens.
            tap(tree, itemNamed(tree, "List.pwi"));
            // Looked up by the item itself, not by its name. Nothing was typed into the note, so
            // it is dropped without a question.
            QVERIFY(!tree.contains(note));
            QCOMPARE(app.doc()->ActiveFileName, Root + "\\List.pwi");
            app.close();
        }
        RunningApp again;
        QVERIFY(again.start());
        pf::TreeControl& tree = again.treeControl();
        QCOMPARE(again.doc()->ActiveFileName, Root + "\\List.pwi");
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("List.pwi"));
        QVERIFY(!itemNamed(tree, "Groceries")); // a folder without notes is not shown
        QVERIFY(prompts.asked().empty());
    }

    void aNewNoteTypedIntoIsNamedAfterItsFirstLineAndOpensAtTheNextStart() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi");
        {
            // The inner scope closes the key before the app starts, so the setting is in place for
            // the first run.
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            key.WriteDword(QStringLiteral("FirstLineAsNoteName"), 1);
        }
        const QString shopping = Root + "\\Groceries\\Shopping.pwi";
        {
            RunningApp app;
            QVERIFY(app.start());
            QVERIFY(QTest::qWaitForWindowActive(app.frame()));
            pf::TreeControl& tree = app.treeControl();

            clickButton(app, res::ID_NEW_FOLDER);
            QVERIFY(tree.labelEditor());
            QTest::keyClicks(tree.labelEditor(), "Groceries");
            QTest::keyClick(tree.labelEditor(), Qt::Key_Return);
            const TreeItem folder = itemNamed(tree, "Groceries");
            tap(tree, folder);
            clickButton(app, res::ID_NEW_NOTE);
            const TreeItem note = tree.selectedItem();
            QCOMPARE(tree.itemText(note), QStringLiteral("Groceries03092003.pwi"));

            pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
            QVERIFY(editor);
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::keyClicks(editor, "Shopping");
            // Return ends the first line, so only "Shopping" goes into the name and "milk, eggs"
            // stays out of it.
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, "milk, eggs");

            // Leaving the note names it after its first line, then asks about that name.
            prompts.answerMessage(pf::IdYes);
            tap(tree, itemNamed(tree, "List.pwi"));
            QVERIFY(prompts.allAnswered());
            // The question already shows the new name, so the naming comes before the asking, and
            // Yes saves under Shopping.pwi.
            QCOMPARE(prompts.messages().back().text, QStringLiteral("Save Note:\n") + shopping);
            QVERIFY(pf::Storage::exists(shopping));
            // The rename keeps the tree item: the same handle now reads Shopping.pwi under the
            // same folder, so it can be tapped again below.
            QVERIFY(tree.contains(note));
            QCOMPARE(tree.itemText(note), QStringLiteral("Shopping.pwi"));
            QCOMPARE(tree.parentItem(note), folder);

            // Leaving made List.pwi the open note. Going back makes the renamed note the last one
            // open, which is what the next start must bring up.
            tap(tree, note);
            QCOMPARE(app.doc()->ActiveFileName, shopping);
            app.close();
        }
        RunningApp again;
        QVERIFY(again.start());
        pf::TreeControl& tree = again.treeControl();
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Shopping.pwi"));
        QCOMPARE(again.frame()->notePane()->CurrentPath(), shopping);
        // Both lines come back: the first line names the note but also stays in its text.
        QCOMPARE(again.frame()->notePane()->Editor()->text(100),
                 QStringLiteral("Shopping\nmilk, eggs"));
        QCOMPARE(again.frame()->windowTitle(), QStringLiteral("QX-Shopping.pwi"));
    }
};

QTEST_MAIN(TreeEndToEndTest)
#include "tree_e2e_test.moc"
