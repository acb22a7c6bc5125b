// The keys of a desktop through the real main window: arrows through the tree, Enter and Tab
// into the note, Alt-modified keys that never type, Delete, Shift+F10, the menu key and F2 on
// the tree, and the tips of the menu-bar buttons.
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <memory>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

// Both types are columns of the data tables below, and QTest keeps its columns as meta-types. The
// macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// As a storage path it starts with a backslash. The tree's label has none, so lookups of the root
// item use Root.mid(1), "My Documents".
const QString Root = QStringLiteral("\\My Documents");

} // namespace

// QtTest runs init and cleanup around each data row, so every row has a new device, script and
// window. The notes a, b and c each hold their own name as text, which lets a test tell from the
// editor alone which note is shown. Most tests put the focus in the tree with focusTreeOn, send a
// key to the widget that then has the focus, and compare the pane, the tree and the device.
class KeyboardEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing_support::TempDevice> device_;
    std::unique_ptr<testing_support::ScriptedPrompts> prompts_;
    // Dropped first in cleanup, because its close can still ask a question that prompts_ must
    // answer.
    std::unique_ptr<RunningApp> app_;

    pf::TreeControl& tree() { return app_->treeControl(); }
    pf::ink::InkEditor* editor() { return app_->frame()->notePane()->Editor(); }
    QString openNote() { return app_->frame()->notePane()->CurrentPath(); }
    // The widget in the tree that takes its keys.
    QWidget* treeKeys() { return QApplication::focusWidget(); }
    // isAncestorOf is false for the tree itself, so this holds only when a widget inside the tree
    // control has the focus. It is what makes treeKeys() meaningful, since that returns whatever
    // has the focus.
    bool focusInTree() {
        QWidget* focus = QApplication::focusWidget();
        return focus && tree().isAncestorOf(focus);
    }
    // The tree has the focus on note `name`.
    void focusTreeOn(const char* name) {
        // The tap comes first because it selects the row and opens its note; the focus is then
        // asked for separately and waited for, so that the next key goes to the tree.
        tap(tree(), itemNamed(tree(), QString::fromLatin1(name)));
        tree().setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focusInTree());
    }

private slots:
    // The notes are written before the application starts, so its first scan of the storage finds
    // them. A failed check here makes QtTest skip the test body.
    void init() {
        device_ = std::make_unique<testing_support::TempDevice>();
        prompts_ = std::make_unique<testing_support::ScriptedPrompts>();
        for (const char* name : {"a", "b", "c"})
            device_->writeNote(Root + "\\" + name + ".pwi", QString::fromLatin1(name));
        app_ = std::make_unique<RunningApp>();
        QVERIFY(app_->start());
        // Without an active window QApplication::focusWidget() is null, and each key in these
        // tests is sent to that widget.
        QVERIFY(QTest::qWaitForWindowActive(app_->frame()));
        // The notes' rows are taps and arrow targets, so their folder must be open.
        tree().expand(itemNamed(tree(), Root.mid(1)));
    }
    // Undoes init in reverse. The application goes while the script and the storage still exist: a
    // test that leaves a note modified gets its save question here, after its own body has ended.
    void cleanup() {
        app_.reset();
        prompts_.reset();
        device_.reset();
    }

    // Walks a, b, c and back to b. After each key the selected row, the path in the pane and the
    // text in the editor must name the same note, and the focus must not have followed the note
    // into the editor.
    void arrowsOpenEachNoteAndLeaveTheFocusInTheTree() {
        const TreeItem first = tree().firstChild(itemNamed(tree(), Root.mid(1)));
        tap(tree(), first);
        tree().setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focusInTree());
        // Starts with the note the tap opened, so the list ends as one path from the tap and three
        // from the keys.
        QStringList opened{openNote()};
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            // The focus widget is asked for anew at each key, as opening a note could have moved
            // the focus.
            QTest::keyClick(treeKeys(), key);
            const QString shown = Root + "\\" + tree().itemText(tree().selectedItem());
            QCOMPARE(openNote(), shown);
            // The path alone would not show that the content was loaded too. Note b holds "b", and
            // "b" + ".pwi" is its row's label.
            QCOMPARE(editor()->text(10) + ".pwi", tree().itemText(tree().selectedItem()));
            QVERIFY(focusInTree());
            opened << shown;
        }
        QCOMPARE(opened.size(), 4);
        QCOMPARE(QSet<QString>(opened.begin(), opened.end()).size(), 3); // a, b, c, then b again
    }

    void enterOrTabMovesTheFocusIntoTheNote_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Tab") << Qt::Key_Tab;
    }
    // The key may only move the focus. If it also reached the editor, a line break or a tab would
    // stand in the text beside the "x".
    void enterOrTabMovesTheFocusIntoTheNote() {
        QFETCH(Qt::Key, key);
        focusTreeOn("b.pwi");
        QTest::keyClick(treeKeys(), key);
        QTRY_COMPARE(QApplication::focusWidget(), editor());
        // Typed into whatever has the focus, with no click first, so "xb" also shows that the
        // caret starts before the note's text.
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QCOMPARE(editor()->text(10), QStringLiteral("xb"));
        prompts_->answerMessage(pf::IdNo); // the edited note, at the close
    }

    void aTapInTheNoteGivesItTheFocus() {
        focusTreeOn("b.pwi");
        // The mouse goes to the viewport, the inner widget that shows the text, while the focus is
        // expected on the editor around it.
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_COMPARE(QApplication::focusWidget(), editor());
    }

    void altModifiedKeysNeverType_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Alt+E and Alt+T open their menus (the commands test); these open nothing.
        QTest::newRow("Alt+Q") << Qt::Key_Q << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+X") << Qt::Key_X << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+Shift+Q")
            << Qt::Key_Q << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Alt+1") << Qt::Key_1 << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Meta+W") << Qt::Key_W << Qt::KeyboardModifiers(Qt::MetaModifier);
    }
    // The editor has the focus and an unmodified note "b" when the key comes, so a letter that
    // slips through shows in the text at once.
    void altModifiedKeysNeverType() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        focusTreeOn("b.pwi");
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_COMPARE(QApplication::focusWidget(), editor());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCOMPARE(editor()->text(10), QStringLiteral("b"));
        // Catches a change that leaves the text equal. It also means that the close in cleanup has
        // nothing to ask, and no answer is queued for it.
        QVERIFY(!editor()->isModified());
    }

    void deleteInTheTreeAsksAsTheMenusDelete_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(pf::IdYes);
        QTest::newRow("no") << int(pf::IdNo);
    }
    void deleteInTheTreeAsksAsTheMenusDelete() {
        QFETCH(int, answer);
        focusTreeOn("b.pwi");
        // Queued before the key, because the question is asked and answered inside keyClick; right
        // after it allAnswered() must already hold.
        prompts_->answerMessage(answer);
        QTest::keyClick(treeKeys(), Qt::Key_Delete);
        QVERIFY(prompts_->allAnswered());
        QCOMPARE(prompts_->messages().back().text,
                 QStringLiteral("Delete Note: \n") + Root + "\\b.pwi");
        // With yes the file must be gone: exists is false and answer != IdYes is false. With no
        // both are true.
        QCOMPARE(device_->exists(Root + "\\b.pwi"), answer != pf::IdYes);
        // The row must agree with the file. It is looked for under the selected item and under the
        // root folder: after a yes neither search may find it, after a no one hit is enough.
        QCOMPARE(bool(itemNamed(tree(), "b.pwi", tree().selectedItem())) ||
                     bool(itemNamed(tree(), "b.pwi", itemNamed(tree(), Root.mid(1)))),
                 answer != pf::IdYes);
    }

    void shiftF10AndTheMenuKeyOpenTheSelectedItemsMenu_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift+F10") << Qt::Key_F10 << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("menu key") << Qt::Key_Menu << Qt::KeyboardModifiers();
    }
    void shiftF10AndTheMenuKeyOpenTheSelectedItemsMenu() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        focusTreeOn("c.pwi");
        // The menu opens inside keyClick, so its answer has to be waiting.
        prompts_->answerPopup(0); // dismissed
        QTest::keyClick(treeKeys(), key, modifiers);
        QVERIFY(prompts_->allAnswered());
        QCOMPARE(prompts_->asked().size(), 1u);
        const pf::PopupRequest& popup = prompts_->asked().back().popup;
        // Delete among the entries shows that this is a menu for the item. The checks after it tie
        // it to c: still selected, the menu placed on its row, and its file untouched by the
        // dismissal.
        QVERIFY(popup.menu.find(res::ID_DELETE));
        QCOMPARE(tree().itemText(tree().selectedItem()), QStringLiteral("c.pwi"));
        // The menu stands on the selected item's row.
        QVERIFY(
            tree().itemRect(tree().selectedItem()).contains(tree().mapFromGlobal(popup.screenPos)));
        QVERIFY(device_->exists(Root + "\\c.pwi"));
    }

    void f2RenamesTheSelectedItem() {
        focusTreeOn("c.pwi");
        QTest::keyClick(treeKeys(), Qt::Key_F2);
        QLineEdit* label = tree().labelEditor();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("c.pwi"));
        // Escape ends the label edit, so c.pwi keeps its name and no edit is open when the window
        // closes.
        QTest::keyClick(label, Qt::Key_Escape);
    }

    void theEditAndToolsButtonsTipsNameTheirMenus() {
        const QStringList& tips = app_->frame()->toolTips();
        // value() gives an empty string past the end of the list, so a list that is too short
        // fails the comparison instead of reading out of range.
        QCOMPARE(tips.value(0), QStringLiteral("Edit"));
        QCOMPARE(tips.value(1), QStringLiteral("Tools"));
        const auto buttons = app_->frame()->commandBar().findChildren<QToolButton*>();
        for (const char* menu : {"Edit", "Tools"}) {
            // The tips are checked twice, in the frame's list by position and on the real button,
            // which is found by its text.
            const auto button = std::find_if(buttons.begin(), buttons.end(), [&](QToolButton* b) {
                return b->text() == QLatin1String(menu);
            });
            // Must come before the iterator is dereferenced; on failure it prints which menu had
            // no button.
            QVERIFY2(button != buttons.end(), menu);
            QCOMPARE((*button)->toolTip(), QString::fromLatin1(menu));
        }
    }
};

QTEST_MAIN(KeyboardEndToEndTest)
#include "keyboard_e2e_test.moc"
