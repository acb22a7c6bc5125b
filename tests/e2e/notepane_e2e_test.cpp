// The note pane through the real main window: the welcome note of a new device, written on and
// kept across a new start; the toolbar popups and Undo on a note left and opened again; and
// the editing keys acting on a tree label while it is edited.
#include "notepane/CNotesPreview.hpp"
#include "notepane/WelcomeNote.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using pf::TreeItem;
using pf::ink::InkEditor;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");

pf::TreeControl& treeOf(RunningApp& app) {
    return app.treeControl();
}

// Asks the pane on each call, so a test need not assume that the editor is the same one after
// another note has been opened.
InkEditor* editorOf(RunningApp& app) {
    return app.frame()->notePane()->Editor();
}

} // namespace

// Each test builds the device, then the script, then the application, as locals; they are
// destroyed in reverse, so the window closes while its storage and its answers still exist.
// Answers are queued before the click or tap that raises the question, because it is answered
// inside that call.
class NotePaneEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void welcomeNoteOpensTakesWritingAndIsThereAtTheNextStart() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        QString typed;
        {
            // This scope ends the first run completely before the second one starts on the same
            // device; only what was saved there can pass between them.
            RunningApp app;
            // Has to come before start(), whose first window is already expected to show the
            // welcome note.
            app.app().onNewDevice(); // as the program does on a device folder it just made
            QVERIFY(app.start());
            QVERIFY(QTest::qWaitForWindowActive(app.frame()));
            pf::TreeControl& tree = treeOf(app);
            QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Welcome.pwi"));
            QCOMPARE(app.frame()->notePane()->CurrentPath(), WelcomeNote::Path);
            QCOMPARE(app.frame()->windowTitle(), QStringLiteral("QX-Welcome.pwi"));
            InkEditor* editor = editorOf(app);
            QVERIFY(editor->content().text.startsWith(QStringLiteral("Welcome to Quillery")));
            // Counted before drawing, so that the one pen line can be told from the strokes the
            // note comes with.
            const size_t strokes = editor->content().strokes.size();

            // Typing at the top of the note, then a pen stroke in writing view.
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
            QTest::keyClicks(editor, "My first words. ");
            typed = QStringLiteral("My first words. ");
            // The pen button opens a popup with the views; this is the entry chosen when it does.
            prompts.answerPopup(res::ID_VIEW_WRITING);
            clickButton(app, res::ID_PEN_MODE);
            QCOMPARE(editor->view(), int(pf::ink::ViewWriting));
            drawLine(editor->viewport(), QPoint(40, 60), QPoint(160, 90));
            QCOMPARE(editor->content().strokes.size(), strokes + 1);

            // The typing and the stroke have modified the note, so Close asks. Yes is what puts
            // them on the device for the second run.
            prompts.answerMessage(pf::IdYes);
            toolsClose(app);
            QVERIFY(prompts.allAnswered());
            QCOMPARE(prompts.messages().back().text,
                     QStringLiteral("Save Note:\n") + WelcomeNote::Path);
        }
        // Forgets the first run's questions, so the last check of this test speaks of the second
        // start alone.
        prompts.clear();
        RunningApp again;
        QVERIFY(again.start());
        pf::TreeControl& tree = treeOf(again);
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Welcome.pwi"));
        const pf::ink::NoteContent shown = editorOf(again)->content();
        // The click near the top left put the caret before the first letter, so the typed words
        // stand directly in front of the original opening.
        QVERIFY(shown.text.startsWith(typed + QStringLiteral("Welcome to Quillery")));
        // The note's own two strokes and the one drawn: 2 + 1 = 3.
        QCOMPARE(shown.strokes.size(), size_t(3));
        QCOMPARE(shown.view, int(pf::ink::ViewWriting));
        QVERIFY(prompts.asked().empty());
    }

    void popupsAndUndoOnANoteLeftAndOpenedAgain() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\A.pwi");
        device.writeFile(Root + "\\B.pwi");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = treeOf(app);
        tap(tree, itemNamed(tree, "A.pwi"));
        QCOMPARE(app.frame()->notePane()->CurrentPath(), Root + "\\A.pwi");
        // The note pane stays the view the commands go to, also after a tap in the tree.
        QCOMPARE(app.frame()->activeView(), app.frame()->notePane());

        prompts.answerPopup(res::ID_VIEW_WRITING);
        clickButton(app, res::ID_PEN_MODE);
        // Two separate lines, so that one Undo can take the second and leave the first.
        drawLine(editorOf(app)->viewport(), QPoint(30, 30), QPoint(120, 40));
        drawLine(editorOf(app)->viewport(), QPoint(30, 80), QPoint(120, 90));
        prompts.answerPopup(res::ID_ZOOM_150);
        clickButton(app, res::ID_ZOOM);
        prompts.answerPopup(res::ID_STYLE_RULED);
        clickButton(app, res::ID_STYLE);
        // Zoom and page style were changed after the second stroke, yet one Undo removes that
        // stroke: those two changes are not steps of their own in the undo history.
        QTest::keyClick(editorOf(app), Qt::Key_Z, Qt::ControlModifier); // the second stroke goes
        const std::vector<pf::ink::Stroke> kept = editorOf(app)->content().strokes;
        QCOMPARE(kept.size(), size_t(1));

        // Leaving A with unsaved changes asks first, and the yes stores the stroke, zoom, style
        // and view that are compared after A is opened again.
        prompts.answerMessage(pf::IdYes);
        tap(tree, itemNamed(tree, "B.pwi"));
        QCOMPARE(prompts.messages().back().text, QStringLiteral("Save Note:\n") + Root + "\\A.pwi");
        tap(tree, itemNamed(tree, "A.pwi"));
        InkEditor* reopened = editorOf(app);
        // Compares the strokes themselves, not just their number, with the copy taken before the
        // note was left.
        QCOMPARE(reopened->content().strokes, kept);
        QCOMPARE(reopened->zoom(), 150);
        QCOMPARE(reopened->pageStyle(), int(pf::ink::PageRuledLines));
        QCOMPARE(reopened->view(), int(pf::ink::ViewWriting));
        // Restoring zoom, style and view while loading must not count as an edit, or leaving the
        // note would ask to save it again.
        QVERIFY(!reopened->isModified());
        QVERIFY(prompts.allAnswered());

        // Each popup showed the values of the moment: the next Zoom opening checks 150%.
        prompts.answerPopup(0);
        clickButton(app, res::ID_ZOOM);
        const pf::Menu::Item* item = prompts.asked().back().popup.menu.find(res::ID_ZOOM_150);
        // The entry is tested for null before its check mark is read.
        QVERIFY(item && item->checked);
        // The button only opens a popup, so it must not stay pressed after the popup is dismissed.
        QVERIFY(!app.frame()->commandBar().isButtonChecked(res::ID_ZOOM));
    }

    void editingKeysActOnATreeLabelWhileItIsEdited() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\A.pwi");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = treeOf(app);
        tap(tree, itemNamed(tree, "A.pwi"));
        // Gives the note something to undo, so a Ctrl+Z that went to the wrong place would show.
        QTest::keyClicks(editorOf(app), "note text");

        clickButton(app, res::ID_NEW_FOLDER);
        QLineEdit* label = tree.labelEditor();
        QVERIFY(label);
        // The label takes the focus after the click has returned, so it is waited for before keys
        // are sent.
        QTRY_VERIFY(label->hasFocus());
        label->selectAll();
        QTest::keyClicks(label, "Trips");
        // The note is still there with its own undo history. The key must act on the label:
        // "Trips" goes back to "New Folder", and the note keeps "note text".
        QTest::keyClick(label, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(label->text(), QStringLiteral("New Folder"));
        QCOMPARE(editorOf(app)->content().text, QStringLiteral("note text"));
        QTest::keyClick(label, Qt::Key_Escape);

        // Back in the note, Ctrl+Z undoes the note's own typing.
        editorOf(app)->setFocus();
        QTest::keyClick(editorOf(app), Qt::Key_Z, Qt::ControlModifier);
        // Asks only that something was undone; how much of the typing one Undo takes back is left
        // open.
        QVERIFY(editorOf(app)->content().text != QStringLiteral("note text"));
    }
};

QTEST_MAIN(NotePaneEndToEndTest)
#include "notepane_e2e_test.moc"
