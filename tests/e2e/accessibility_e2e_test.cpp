// What a screen reader finds in the real main window, through Qt's accessibility interfaces:
// the note's text and caret, the tree and the panes by name, each Options control by its
// label, and the About box's version label by the text it shows. (Offscreen there is no
// accessibility bridge, so the change events themselves cannot be watched here.)
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

using testing_support::RunningApp;
using testing_support::ScriptedPrompts;

namespace {

const QString Root = QStringLiteral("\\My Documents");
// Offsets in the tests count into this string: "Hello" is 0 to 5, "world" 6 to 11, the line break
// sits at 11 and "second" starts at 12. Changing the text means recounting them.
const QString NoteText = QStringLiteral("Hello world\nsecond line");

// Every interface below `root` whose name is `name`.
QList<QAccessibleInterface*> named(QAccessibleInterface* root, const QString& name) {
    // Collected depth first, a parent before its children, and duplicates are kept. The match is
    // exact, so "Note" does not find "Note pane". The null check also ends the recursion at a
    // child that has no interface.
    QList<QAccessibleInterface*> found;
    if (!root)
        return found;
    if (root->text(QAccessible::Name) == name)
        found << root;
    for (int i = 0; i < root->childCount(); ++i)
        found << named(root->child(i), name);
    return found;
}

// The trigger returns only after a dialog it opens has closed, so the scripted answer must be
// queued before this call.
void triggerToolsItem(RunningApp& app, int command) {
    app.frame()->findCommandAction(command)->trigger();
}

} // namespace

// QTest runs init() before each test function and cleanup() after it, so every test gets its own
// device, prompts and running app, with Hello.pwi already open in the note pane.
class AccessibilityEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing_support::TempDevice> device_;
    std::unique_ptr<ScriptedPrompts> prompts_;
    std::unique_ptr<RunningApp> app_;

private slots:
    void init() {
        device_ = std::make_unique<testing_support::TempDevice>();
        prompts_ = std::make_unique<ScriptedPrompts>();
        // The note is stored before the app starts, so that the tree already has it when its first
        // item is selected below. That selection opens the note; if another item came first, the
        // final comparison would fail and the test function would not run.
        device_->writeNote(Root + "\\Hello.pwi", NoteText);
        app_ = std::make_unique<RunningApp>();
        QVERIFY(app_->start());
        QVERIFY(QTest::qWaitForWindowExposed(app_->frame()));
        pf::TreeControl& tree = app_->treeControl();
        tree.selectItem(tree.firstChild());
        QCOMPARE(app_->frame()->notePane()->CurrentPath(), Root + "\\Hello.pwi");
    }
    void cleanup() {
        // The app goes first: closing it may still ask about a modified note, which needs the
        // prompts, and its files live on the device, which therefore goes last.
        app_.reset();
        prompts_.reset();
        device_.reset();
    }

    void theNotesTextAndCaretAreReadThroughTheTextInterface() {
        pf::ink::InkEditor* editor = app_->frame()->notePane()->Editor();
        // Qt's accessibility cache owns the returned interface, so it is not deleted here.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().editable && iface->state().multiLine);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(NoteText.size()));
        QCOMPARE(text->text(0, text->characterCount()), NoteText);
        // The end offset is exclusive: 6 to 11 gives the five characters of "world".
        QCOMPARE(text->text(6, 11), QStringLiteral("world"));
        int start = -1, end = -1;
        // Offset 7 is the "o" inside "world", and the whole word around it is expected. The call
        // needs both out-parameters, though their values are only looked at after the selection
        // below.
        QCOMPARE(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("world"));
        QCOMPARE(text->cursorPosition(), 0);

        // The caret moved by keys, and what is typed, are read back.
        editor->setFocus();
        // End goes to the end of the first line, 11, and not to the end of the text, 23.
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(text->cursorPosition(), 11);
        QTest::keyClicks(editor, "!");
        QCOMPARE(text->text(0, 12), QStringLiteral("Hello world!"));
        QCOMPARE(text->cursorPosition(), 12);
        // Characters have their place on the screen, and a place gives its character.
        const QRect w = text->characterRect(6);
        QVERIFY(w.isValid());
        QVERIFY(QRect(editor->viewport()->mapToGlobal(QPoint(0, 0)), editor->viewport()->size())
                    .contains(w));
        // The typed "!" moved the line break from 11 to 12, so "second" now starts at 13.
        QVERIFY(text->characterRect(13).top() > w.bottom()); // "second", one line down
        // A quarter of the width left of the centre is still in the left half of the "w", so the
        // answer is 6 even if a hit is rounded to the nearest gap between characters.
        QCOMPARE(text->offsetAtPoint(w.center() - QPoint(w.width() / 4, 0)), 6);
        text->setSelection(0, 0, 5);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 5);
        // The app is closed in cleanup(), after this function has returned, so the answer has to
        // be queued by now. The other tests leave the note unmodified and queue none.
        prompts_->answerMessage(pf::IdNo); // the typed note, at the close
    }

    void theTreeAndThePanesHaveNames() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(app_->frame());
        const QList<QAccessibleInterface*> trees =
            named(window, QStringLiteral("Folders and notes"));
        // Several interfaces may share the name; it is enough that one of them has the tree role.
        QVERIFY(std::any_of(trees.begin(), trees.end(), [](QAccessibleInterface* i) {
            return i->role() == QAccessible::Tree;
        }));
        QVERIFY(!named(window, QStringLiteral("Note pane")).isEmpty());
        const QList<QAccessibleInterface*> notes = named(window, QStringLiteral("Note"));
        // The text interface tells the editor from anything else that is called "Note".
        QVERIFY(std::any_of(notes.begin(), notes.end(),
                            [](QAccessibleInterface* i) { return i->textInterface(); }));
    }

    void eachOptionsControlIsLabelledByItsLabel() {
        const std::pair<const char*, int> labelled[] = {
            {"Root Folder", res::IDC_ROOT_FOLDER}, {"Preview Zoom Level", res::IDC_PREVIEW_ZOOM},
            {"Auto Name", res::IDC_AUTO_NAME},     {"Zoom Level", res::IDC_NEW_NOTE_ZOOM},
            {"View Type", res::IDC_VIEW_TYPE},     {"Page Style", res::IDC_PAGE_STYLE},
        };
        QStringList unlabelled;
        // This runs while the dialog is open. Missing labels are collected instead of checked on
        // the spot, so the dialog is still cancelled and one failure message can list them all.
        prompts_->answerModal([&](QDialog& d) {
            for (const auto& [label, id] : labelled) {
                QWidget* w = testing_support::control<QWidget>(d, id);
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
                // Each relation pairs an interface with its kind; the first half is the label,
                // whose name must equal the expected text.
                const auto relations = iface->relations(QAccessible::Label);
                const bool found = std::any_of(relations.begin(), relations.end(), [&](auto r) {
                    return r.first->text(QAccessible::Name) == QLatin1String(label);
                });
                if (!found)
                    unlabelled << QLatin1String(label);
            }
            return testing_support::pressCancel(d);
        });
        triggerToolsItem(*app_, res::ID_OPTIONS);
        // Without this check, a dialog that never opened would leave the list empty and the test
        // would pass.
        QVERIFY(prompts_->allAnswered());
        QVERIFY2(unlabelled.isEmpty(), qPrintable(unlabelled.join(", ")));
    }

    void theAboutBoxsVersionLabelIsReadAsItReads() {
        QString name;
        prompts_->answerModal([&](QDialog& d) {
            auto* version = testing_support::control<QLabel>(d, res::IDC_OS_VERSION);
            // The name is copied out while the box is open, because the label is not available for
            // the checks after it closes.
            name = QAccessible::queryAccessibleInterface(version)->text(QAccessible::Name);
            return name == version->text() ? QDialog::Accepted : QDialog::Rejected;
        });
        triggerToolsItem(*app_, res::ID_APP_ABOUT);
        QVERIFY(prompts_->allAnswered());
        QCOMPARE(prompts_->asked().back().kind, ScriptedPrompts::Asked::Kind::Modal);
        // Only the fixed parts are compared, since the rest depends on the system.
        QVERIFY2(name.startsWith(QStringLiteral("OS Ver ")) &&
                     name.contains(QStringLiteral("Build:")),
                 qPrintable(name));
    }
};

QTEST_MAIN(AccessibilityEndToEndTest)
#include "accessibility_e2e_test.moc"
