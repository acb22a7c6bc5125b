// The Options dialog on its own: the root-folder history, the exchange rules, the token popup,
// the template browse, OK and Cancel, and its layout from dialog units.
#include "dialogs/COptionsDlg.hpp"
#include "platform/framework/DialogUnits.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <fstream>

using namespace testing_support;

namespace {

const QString MyDocuments = QStringLiteral("\\My Documents");
const QString Card = QStringLiteral("\\Storage Card\\My Documents");
const QString Card2 = QStringLiteral("\\Storage Card2\\My Documents");
// An ordinary entry of the list despite its look: it is stored and shifted along with the folders.
const QString Empty = QStringLiteral("-Empty-");
// Built from the four constants above, so it has to stay below them: objects in one source file
// are initialized in the order of their definition. This is the list shown when the store has
// none.
const QStringList Defaults = {MyDocuments, Card, Card2, Empty};

// The document's defaults, as the Options command hands them over.
void fillDefaults(COptionsDlg& dlg) {
    // Sets the texts alone. The check box values, the page style and the template name keep what a
    // new COptionsDlg starts with, and the Cancel test relies on AutoSave being 0 there.
    dlg.rootFolder = MyDocuments;
    dlg.NewNoteFormat = QStringLiteral("%f%m%d%y");
    dlg.NewNoteZoom = QStringLiteral("200");
    dlg.PreviewNoteZoom = QStringLiteral("None");
    dlg.NewNoteViewType = QStringLiteral("Typing");
}

// Runs `dlg` modally with `script` answering it.
int run(COptionsDlg& dlg, ScriptedPrompts& prompts, std::function<int(QDialog&)> script) {
    // The script must be queued before doModal, which returns only after the script has answered
    // the dialog. Its result is handed on for the caller to compare.
    prompts.answerModal(std::move(script));
    return dlg.doModal();
}

QComboBox* rootBox(QDialog& d) {
    return control<QComboBox>(d, res::IDC_ROOT_FOLDER);
}

void typeRoot(QDialog& d, const QString& text) {
    QLineEdit* edit = rootBox(d)->lineEdit();
    // Sends real keystrokes over the selected text instead of calling setText, so the field also
    // emits textEdited, the signal Qt keeps for a user's own editing.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// What the controls show is read inside the script, while the dialog is open; what OK or Cancel
// leaves behind is read afterwards from the COptionsDlg fields and the store. Each test has a
// temporary device, so no root list carries over from one test to the next.
class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void firstOpeningCreatesTheRootListEvenWhenCancelled() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        QStringList shown;
        QString field;
        const int result = run(dlg, prompts, [&](QDialog& d) {
            shown = entriesOf(*rootBox(d));
            field = rootBox(d)->currentText();
            return pressCancel(d);
        });
        QCOMPARE(result, pf::IdCancel);
        QCOMPARE(shown, Defaults);
        QCOMPARE(field, MyDocuments);
        QCOMPARE(dlg.RootListIndex, 0);
        // Opening the dialog is what writes the first list, so it is in the store even though
        // Cancel ended the run.
        QCOMPARE(storedRootList(), Defaults);
    }

    void okWithoutChangesMovesTheCurrentRootToTheEndEveryTime() {
        TempDevice device;
        ScriptedPrompts prompts;
        const QStringList expected = {Card, Card2, Empty, MyDocuments};
        // The first round finds the root at index 0 and moves it behind the other three. The
        // second round uses a new dialog, which reads that list back and finds the root at index
        // 3, where moving it to the end changes nothing.
        for (int round = 0; round < 2; ++round) {
            COptionsDlg dlg;
            fillDefaults(dlg);
            QCOMPARE(run(dlg, prompts, pressOk), pf::IdOk);
            QCOMPARE(dlg.RootListIndex, round == 0 ? 0 : 3);
            QCOMPARE(storedRootList(), expected);
            QCOMPARE(dlg.rootFolder, MyDocuments);
        }
    }

    void rootFolderHistory_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("typed");   // typed over the field; empty: nothing typed
        QTest::addColumn<int>("downPresses"); // picks an entry with the arrow key
        QTest::addColumn<int>("indexAtOk");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("newRoot");

        // The entry at index 0 is overwritten and then moved to the end, so "\My Documents" drops
        // out of the history and the list stays at four entries.
        QTest::newRow("typing a new folder replaces the current entry")
            << MyDocuments << QStringLiteral("\\Work") << 0 << 0
            << QStringList{Card, Card2, Empty, QStringLiteral("\\Work")}
            << QStringLiteral("\\Work");
        // Two presses go from index 0 to index 2. A picked entry is moved, not overwritten, so the
        // former root stays in the list at index 0.
        QTest::newRow("picking the third entry moves it to the end")
            << MyDocuments << QString() << 2 << 2 << QStringList{MyDocuments, Card, Empty, Card2}
            << Card2;
        // After the move the two spellings stand at indexes 0 and 3. The lookup that sets the new
        // root ignores letter case and takes the first match, so the result is the text at index 0
        // and not the one typed.
        QTest::newRow("another entry but for letter case: both kept, the earlier one wins")
            << MyDocuments << QStringLiteral("\\storage card\\my documents") << 0 << 0
            << QStringList{Card, Card2, Empty, QStringLiteral("\\storage card\\my documents")}
            << Card;
        // Index -1 means that no stored entry is current, so OK has nothing to move and the list
        // stays as it was, while the root folder itself is kept.
        QTest::newRow("a root in none of the entries becomes an unstored fifth")
            << QStringLiteral("\\Elsewhere") << QString() << 0 << -1 << Defaults
            << QStringLiteral("\\Elsewhere");
        // The entry's own spelling wins over the one handed in, both in the stored list and in the
        // new root folder.
        QTest::newRow("the current root matched ignoring letter case shows the entry's text")
            << QStringLiteral("\\MY DOCUMENTS") << QString() << 0 << 0
            << QStringList{Card, Card2, Empty, MyDocuments} << MyDocuments;
    }

    void rootFolderHistory() {
        QFETCH(QString, root);
        QFETCH(QString, typed);
        QFETCH(int, downPresses);
        QFETCH(int, indexAtOk);
        QFETCH(QStringList, stored);
        QFETCH(QString, newRoot);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        dlg.rootFolder = root;
        // -2 is neither an index nor the -1 for "no entry", so a script that never ran cannot pass
        // for a result.
        int index = -2;
        const int result = run(dlg, prompts, [&](QDialog& d) {
            // The keys go to the edit field with the list closed, and each Down moves the current
            // entry on by one. No row combines arrow keys with typing.
            for (int i = 0; i < downPresses; ++i)
                QTest::keyClick(rootBox(d)->lineEdit(), Qt::Key_Down);
            if (!typed.isEmpty())
                typeRoot(d, typed);
            index = dlg.RootListIndex;
            return pressOk(d);
        });
        QCOMPARE(result, pf::IdOk);
        QCOMPARE(index, indexAtOk);
        QCOMPARE(storedRootList(), stored);
        QCOMPARE(dlg.rootFolder, newRoot);
    }

    // Typing never counts as picking, even when the text is another entry's very text and the
    // field's editing ends (Enter in it, or the focus leaving it).
    void aClearedRootFieldIsStoredAsAnEmptyEntry() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        run(dlg, prompts, [&](QDialog& d) {
            // The empty text is taken like any other typed text: it replaces the entry at index 0,
            // moves to the end and becomes the root folder. It is distinct from the "-Empty-"
            // entry, which stays where it was.
            rootBox(d)->lineEdit()->clear();
            return pressOk(d);
        });
        // The whole list is stored, the empty entry included: none of it stays half written.
        QCOMPARE(storedRootList(), QStringList({Card, Card2, Empty, QStringLiteral("")}));
        QCOMPARE(dlg.rootFolder, QStringLiteral(""));
    }

    void typingAnotherEntrysTextStillReplacesTheCurrentEntry_data() {
        QTest::addColumn<bool>("enterInField");
        QTest::newRow("OK button") << false;
        QTest::newRow("Enter in the field") << true;
    }

    void typingAnotherEntrysTextStillReplacesTheCurrentEntry() {
        QFETCH(bool, enterInField);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        const int result = run(dlg, prompts, [&](QDialog& d) {
            typeRoot(d, Card);
            if (!enterInField)
                return pressOk(d);
            // Enter has to close the dialog by itself, so the script presses no button and only
            // reports the result the dialog already has.
            QTest::keyClick(rootBox(d)->lineEdit(), Qt::Key_Return);
            return d.result();
        });
        QCOMPARE(result, pf::IdOk);
        QCOMPARE(dlg.RootListIndex, 0);
        // The typed text equals the entry at index 1, but index 0 stays current and is
        // overwritten, which leaves the text in the list twice. Had it counted as a pick, the list
        // would be "\My Documents", Card2, "-Empty-", Card.
        QCOMPARE(storedRootList(), QStringList({Card, Card2, Empty, Card}));
        QCOMPARE(dlg.rootFolder, Card);
    }

    void cancelAfterTypingStoresNothing() {
        TempDevice device;
        const QStringList mine = {QStringLiteral("\\A"), QStringLiteral("\\B"),
                                  QStringLiteral("\\C"), QStringLiteral("\\D")};
        // A stored list without any of the defaults shows that opening the dialog keeps an
        // existing list and that Cancel does not reorder it, although "\B" is current at index 1.
        storeRootList(mine);
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        dlg.rootFolder = QStringLiteral("\\B");
        const int result = run(dlg, prompts, [&](QDialog& d) {
            typeRoot(d, QStringLiteral("\\Typed"));
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_AUTO_SAVE), Qt::LeftButton);
            return pressCancel(d);
        });
        QCOMPARE(result, pf::IdCancel);
        QCOMPARE(storedRootList(), mine);
        // The dialog's fields keep their values too: after Cancel the controls are not copied back
        // into them.
        QCOMPARE(dlg.rootFolder, QStringLiteral("\\B"));
        QCOMPARE(dlg.AutoSave, 0);
    }

    void anUnavailableStoreShowsTheDefaultsAndStoresNothing() {
        TempDevice device;
        const QByteArray garbage("not a settings store");
        {
            // SQLite rejects a file that lacks its header, so the store cannot be opened. The
            // inner scope closes the stream, and the bytes are on disk before the dialog first
            // looks for the store.
            std::ofstream out(device.folder() / "registry.db", std::ios::binary);
            out.write(garbage.constData(), garbage.size());
        }
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        QStringList shown;
        const int result = run(dlg, prompts, [&](QDialog& d) {
            shown = entriesOf(*rootBox(d));
            typeRoot(d, QStringLiteral("\\Work"));
            return pressOk(d);
        });
        QCOMPARE(result, pf::IdOk);
        QCOMPARE(shown, Defaults);
        // OK still works without a store: the typed root reaches the caller, and only the history
        // is lost.
        QCOMPARE(dlg.rootFolder, QStringLiteral("\\Work"));
        std::ifstream in(device.folder() / "registry.db", std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), {});
        // Compared byte for byte, since the unreadable file must be neither replaced by a new
        // store nor added to.
        QCOMPARE(QByteArray::fromStdString(after), garbage);
    }

    void textListsSelectTheFirstItemBeginningWithTheText_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the default 200 becomes 200%") << "200" << 3 << "200%";
        QTest::newRow("a full item") << "150%" << 2 << "150%";
        // Both "100%" at index 1 and "150%" at index 2 begin with "1"; the search goes from the
        // top and stops at the first.
        QTest::newRow("the first of several that begin so") << "1" << 1 << "100%";
        QTest::newRow("none begins with it") << "25" << -1 << "";
        // Every item begins with the empty text, so a plain prefix search would select index 0.
        // The empty value has to be handled as a case of its own.
        QTest::newRow("the empty text selects nothing") << "" << -1 << "";
    }

    void textListsSelectTheFirstItemBeginningWithTheText() {
        QFETCH(QString, value);
        QFETCH(int, selected);
        QFETCH(QString, stored);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        dlg.NewNoteZoom = value;
        // The same in all rows: "nONE" finds the item "None" at index 0, and OK hands back the
        // item's spelling rather than the one given.
        dlg.PreviewNoteZoom = QStringLiteral("nONE"); // letter case is ignored
        int shown = -2;
        int previewShown = -2;
        QCOMPARE(run(dlg, prompts,
                     [&](QDialog& d) {
                         shown = control<QComboBox>(d, res::IDC_NEW_NOTE_ZOOM)->currentIndex();
                         previewShown =
                             control<QComboBox>(d, res::IDC_PREVIEW_ZOOM)->currentIndex();
                         return pressOk(d);
                     }),
                 pf::IdOk);
        QCOMPARE(shown, selected);
        QCOMPARE(dlg.NewNoteZoom, stored);
        QCOMPARE(previewShown, 0);
        QCOMPARE(dlg.PreviewNoteZoom, QStringLiteral("None"));
    }

    void pageStyleAndCheckBoxes_data() {
        QTest::addColumn<int>("pageStyle");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("storedStyle");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("storedFlag");
        QTest::newRow("None, clear") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("Yellow Background, ticked") << 7 << 7 << 7 << 1 << 1;
        // The page style is the item's index, and the eight items end at 7. With nothing selected,
        // OK takes the list's -1. The flag 5 loses its value as well, because a ticked box gives
        // back 1.
        QTest::newRow("8 shows nothing and stores -1; any nonzero ticks")
            << 8 << -1 << -1 << 5 << 1;
        QTest::newRow("all bits set shows nothing") << -1 << -1 << -1 << 0 << 0;
    }

    void pageStyleAndCheckBoxes() {
        QFETCH(int, pageStyle);
        QFETCH(int, selected);
        QFETCH(int, storedStyle);
        QFETCH(int, flag);
        QFETCH(int, storedFlag);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        dlg.NewNotePageStyle = pageStyle;
        // All four boxes get the row's one flag, so the checks below can compare them with a
        // single expected value.
        dlg.AutoSave = dlg.ShowAllFolders = dlg.FirstLineAsNoteName = dlg.NewNoteUseTemplate = flag;
        int shown = -2;
        QList<bool> ticks;
        QCOMPARE(run(dlg, prompts,
                     [&](QDialog& d) {
                         shown = control<QComboBox>(d, res::IDC_PAGE_STYLE)->currentIndex();
                         for (int id : {res::IDC_AUTO_SAVE, res::IDC_SHOW_ALL_FOLDERS,
                                        res::IDC_FIRST_LINE_AS_NAME, res::IDC_USE_TEMPLATE})
                             ticks << control<QCheckBox>(d, id)->isChecked();
                         return pressOk(d);
                     }),
                 pf::IdOk);
        QCOMPARE(shown, selected);
        QCOMPARE(dlg.NewNotePageStyle, storedStyle);
        QCOMPARE(ticks, QList<bool>(4, flag != 0));
        for (int value :
             {dlg.AutoSave, dlg.ShowAllFolders, dlg.FirstLineAsNoteName, dlg.NewNoteUseTemplate})
            QCOMPARE(value, storedFlag);
    }

    void theEmptyFourthViewTypeStoresTheEmptyText() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        QCOMPARE(run(dlg, prompts,
                     [&](QDialog& d) {
                         auto* view = control<QComboBox>(d, res::IDC_VIEW_TYPE);
                         // A QVERIFY cannot stand in this lambda, because it returns without a
                         // value on failure. A wrong start leaves through Cancel instead, and the
                         // comparison with IdOk reports it.
                         if (view->currentIndex() != 0 || view->count() != 4)
                             return pressCancel(d);
                         view->setCurrentIndex(3);
                         return pressOk(d);
                     }),
                 pf::IdOk);
        QCOMPARE(dlg.NewNoteViewType, QString());

        // The empty text does not lead back to the empty fourth item: a second dialog given that
        // value selects nothing and shows -1, not 3, as an empty text selects no item in these
        // lists.
        COptionsDlg next;
        fillDefaults(next);
        next.NewNoteViewType = dlg.NewNoteViewType;
        int shown = -2;
        run(next, prompts, [&](QDialog& d) {
            shown = control<QComboBox>(d, res::IDC_VIEW_TYPE)->currentIndex();
            return pressCancel(d);
        });
        QCOMPARE(shown, -1);
    }

    void eachTokenCommandInsertsItsToken_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("token");
        QTest::newRow("Folder Name") << res::ID_TOKEN_FOLDER << "%f";
        QTest::newRow("Month") << res::ID_TOKEN_MONTH << "%m";
        QTest::newRow("Day") << res::ID_TOKEN_DAY << "%d";
        QTest::newRow("Year") << res::ID_TOKEN_YEAR << "%y";
        QTest::newRow("Hour") << res::ID_TOKEN_HOUR << "%h";
        // Minutes use "%u" because "%m" already stands for the month.
        QTest::newRow("Minute") << res::ID_TOKEN_MINUTE << "%u";
        QTest::newRow("Seconds") << res::ID_TOKEN_SECONDS << "%s";
        // Command 0 stands for a popup closed without a choice, after which the field must be
        // unchanged.
        QTest::newRow("dismissed") << 0 << "";
    }

    void eachTokenCommandInsertsItsToken() {
        QFETCH(int, command);
        QFETCH(QString, token);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        dlg.NewNoteFormat = QStringLiteral("%f");
        run(dlg, prompts, [&](QDialog& d) {
            // Puts the cursor behind "%f" and drops any selection, so the token is appended; with
            // text selected it would take that text's place.
            control<QLineEdit>(d, res::IDC_AUTO_NAME)->end(false);
            // The popup opens during the click and waits for an answer, so the answer has to be
            // queued first.
            prompts.answerPopup(command);
            QTest::mouseClick(control<QPushButton>(d, res::IDC_TOKENS), Qt::LeftButton);
            return pressOk(d);
        });
        QCOMPARE(dlg.NewNoteFormat, QStringLiteral("%f") + token);
    }

    void theTokenPopupReplacesTheSelectionUndoably() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        QString replaced, undone;
        QPoint buttonBottomLeft;
        QWidget* owner = nullptr;
        run(dlg, prompts, [&](QDialog& d) {
            auto* edit = control<QLineEdit>(d, res::IDC_AUTO_NAME);
            auto* tokens = control<QPushButton>(d, res::IDC_TOKENS);
            // Taken while the dialog is on screen, since the global position depends on where the
            // window stands. The popup is expected to open directly below the button.
            buttonBottomLeft = tokens->mapToGlobal(QPoint(0, tokens->height()));
            owner = &d;
            // "%f%m%d%y": select "%m%d" in the field, then click the button, which takes the
            // focus from the field.
            if (!QTest::qWaitForWindowActive(&d))
                return -1;
            edit->setFocus();
            // Start 2 and length 4 cover "%m%d", between "%f" and "%y", so inserting "%h" gives
            // "%f%h%y". The selection has to survive the loss of focus, or the token would be
            // inserted without removing anything.
            edit->setSelection(2, 4);
            prompts.answerPopup(res::ID_TOKEN_HOUR);
            QTest::mouseClick(tokens, Qt::LeftButton);
            replaced = edit->text();
            // One undo must bring back the whole old text, so the replacement has to be a single
            // edit in the field; setText would clear the undo history. The redo then restores the
            // new text for OK to store.
            edit->undo();
            undone = edit->text();
            edit->redo();
            return pressOk(d);
        });
        QCOMPARE(replaced, QStringLiteral("%f%h%y"));
        QCOMPARE(undone, QStringLiteral("%f%m%d%y"));
        QCOMPARE(dlg.NewNoteFormat, QStringLiteral("%f%h%y"));

        // Entry 0 is the Options dialog itself, and the popup opened from it is entry 1.
        const auto& popup = prompts.asked().at(1).popup;
        QCOMPARE(prompts.asked().at(1).kind, ScriptedPrompts::Asked::Kind::Popup);
        QCOMPARE(popup.screenPos, buttonBottomLeft);
        // The dialog has closed by now, so the two pointers are compared and not followed.
        QCOMPARE(popup.owner, owner);
        QStringList items;
        for (const auto& item : popup.menu.items())
            items << (item.separator ? QStringLiteral("-") : item.text);
        QCOMPARE(items, QStringList({"Folder Name", "Month", "Day", "Year", "-", "Hour", "Minute",
                                     "Seconds"}));
    }

    void theTemplateBrowseFillsOnlyTheTemplateField() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        const QString lined = QStringLiteral("\\My Documents\\Templates\\Lined.pwi");
        QString afterCancel, afterChoice;
        // Starts as true, so the check that the box is clear fails if the script never gets that
        // far.
        bool useTemplate = true;
        run(dlg, prompts, [&](QDialog& d) {
            auto* browse = control<QPushButton>(d, res::IDC_BROWSE_TEMPLATE);
            auto* field = control<QLineEdit>(d, res::IDC_TEMPLATE_NAME);
            field->setText(QStringLiteral("\\old.pwi"));
            // No file stands for a cancelled browse, which must leave the earlier text in the
            // field instead of clearing it.
            prompts.answerOpenFile(std::nullopt);
            QTest::mouseClick(browse, Qt::LeftButton);
            afterCancel = field->text();
            prompts.answerOpenFile(lined);
            QTest::mouseClick(browse, Qt::LeftButton);
            afterChoice = field->text();
            // Choosing a template fills in its name but does not tick the box that turns its use
            // on.
            useTemplate = control<QCheckBox>(d, res::IDC_USE_TEMPLATE)->isChecked();
            return pressOk(d);
        });
        QCOMPARE(afterCancel, QStringLiteral("\\old.pwi"));
        QCOMPARE(afterChoice, lined);
        QVERIFY(!useTemplate);
        QCOMPARE(dlg.NewNoteUseTemplateName, lined);
        QCOMPARE(dlg.NewNoteUseTemplate, 0);
        // Entry 0 is the dialog, so entry 1 is the first browse, the cancelled one.
        QCOMPARE(prompts.asked().at(1).openFile.filter, QStringLiteral("ink notes(*.pwi)|*.pwi||"));
    }

    void enterGivesOkAndEscapeCancel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inRootField");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter in the first list") << int(Qt::Key_Return) << false << int(pf::IdOk);
        QTest::newRow("Enter in the root folder's field")
            << int(Qt::Key_Return) << true << int(pf::IdOk);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << int(pf::IdOk);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << int(pf::IdCancel);
    }

    void enterGivesOkAndEscapeCancel() {
        QFETCH(int, key);
        QFETCH(bool, inRootField);
        QFETCH(int, expected);
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        QString focused;
        const int result = run(dlg, prompts, [&](QDialog& d) {
            // There is a focus widget only in an active window, and the keys below are sent to it.
            // If activation fails, -1 is returned and the comparison reports it.
            if (!QTest::qWaitForWindowActive(&d))
                return -1;
            focused =
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            if (inRootField) {
                typeRoot(d, QStringLiteral("\\Work"));
                QTest::keyClick(rootBox(d)->lineEdit(), Qt::Key(key));
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            }
            // The key alone must close the dialog. If it is still visible, the script reports -1
            // rather than closing it with a button and hiding the failure.
            return d.isVisible() ? -1 : d.result();
        });
        // Focus starts on the control with id 1000, as controls carry their id in their object
        // name.
        QCOMPARE(focused, QStringLiteral("control1000"));
        QCOMPARE(result, expected);
        // The order of the list tells whether OK stored it: OK moves the entry at index 0 to the
        // end and leaves Card first, while Cancel leaves "\My Documents" first. This holds for the
        // typed root too, which replaces index 0 before the move.
        const bool stored = storedRootList().first() == Card;
        QCOMPARE(stored, expected == pf::IdOk);
        if (inRootField)
            QCOMPARE(dlg.rootFolder, QStringLiteral("\\Work"));
    }

    void controlsAreLaidOutInDialogUnitsOfTheDialogsFont() {
        TempDevice device;
        ScriptedPrompts prompts;
        COptionsDlg dlg;
        fillDefaults(dlg);
        run(dlg, prompts, [&](QDialog& d) {
            // Runs inside the script because the widgets exist only while the dialog is open. A
            // failed check returns from checkLayout alone, and the script still goes on to close
            // the dialog.
            checkLayout(d, res::dialog(res::IDD_OPTIONS));
            return pressCancel(d);
        });
    }

    // A larger desktop font makes a larger dialog: its units come from the desktop's size.
    void theDialogTakesTheDesktopsFontSize() {
        TempDevice device;
        ScriptedPrompts prompts;
        const QFont desktop = QApplication::font();
        // The application font is shared by all tests. The guard puts it back even when a failed
        // comparison leaves the function early, so later tests do not run with the 16-point font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
        QSize sizes[2];
        int points[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            QFont font = desktop;
            font.setPointSize(i == 0 ? 8 : 16);
            QApplication::setFont(font);
            // Created after setFont, in each pass anew, so that the dialog measures its units from
            // the font just set.
            COptionsDlg dlg;
            fillDefaults(dlg);
            run(dlg, prompts, [&](QDialog& d) {
                checkLayout(d, res::dialog(res::IDD_OPTIONS));
                sizes[i] = d.size();
                points[i] = d.font().pointSize();
                return pressCancel(d);
            });
        }
        QCOMPARE(points[0], 8);
        QCOMPARE(points[1], 16);
        // Doubling the point size need not double the pixels exactly, because font measures are
        // rounded. Half as much again is the lower bound: a dialog 300 pixels wide at 8 points
        // must exceed 450 at 16.
        QVERIFY(sizes[1].width() > sizes[0].width() * 3 / 2);
        QVERIFY(sizes[1].height() > sizes[0].height() * 3 / 2);
    }

private:
    // Asserts each control's place and size against the template (QVERIFY needs a void body).
    static void checkLayout(QDialog& d, const pf::DialogTemplate& t) {
        // The cast requires a dialog built by pf::Dialog, which keeps the units it was laid out
        // with. Expected places are computed from these same units, so the checks hold for any
        // desktop font.
        const pf::DialogUnits& units = static_cast<pf::Dialog&>(d).units();
        // The desktop's font size, whatever the template says; the units follow it, grown
        // where a text needs more room, never shrunk.
        const pf::DialogUnits font(d.font());
        QCOMPARE(units.baseWidth(), font.baseWidth());
        QCOMPARE(units.baseHeight(), font.baseHeight());
        QVERIFY(units.widthScale() >= 1 && units.heightScale() >= 1);
        QVERIFY(units.baseWidth() > 2 && units.baseHeight() > 6);
        QCOMPARE(d.size(), units.toPixels(t.size));
        QCOMPARE(d.windowTitle(), QStringLiteral("Quillery Options"));
        QCOMPARE(d.font().pointSize(), QApplication::font().pointSize());
        for (const pf::DialogControl& c : t.controls) {
            // Controls with a negative id are passed over, so their places are not checked here.
            if (c.id < 0)
                continue;
            // The OK button is looked up by its object name, the other controls by their id.
            QWidget* w = c.id == pf::IdOkButton ? d.findChild<QWidget*>(QStringLiteral("okButton"))
                                                : control<QWidget>(d, c.id);
            QVERIFY2(w, qPrintable(QString::number(c.id)));
            // Named by itself, by its text or by a label whose buddy it is.
            const auto labels = d.findChildren<QLabel*>();
            const bool labelled = std::any_of(labels.begin(), labels.end(),
                                              [&](QLabel* label) { return label->buddy() == w; });
            // Null for anything that is not a button, hence the test of the pointer before its
            // text is read.
            const auto* button = qobject_cast<QAbstractButton*>(w);
            QVERIFY2(!w->accessibleName().isEmpty() || labelled ||
                         (button && !button->text().isEmpty()),
                     qPrintable(QString::number(c.id)));
            const QRect expected = units.toPixels(QRect(c.pos, c.size));
            QCOMPARE(w->pos(), expected.topLeft());
            QCOMPARE(w->width(), expected.width());
            if (qobject_cast<QComboBox*>(w)) // a list's size is its dropped-down size
                QVERIFY(w->height() <= expected.height());
            else
                QCOMPARE(w->height(), expected.height());
        }
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("okButton"));
        auto* cancel = control<QPushButton>(d, pf::IdCancelButton);
        QCOMPARE(ok->y(), cancel->y());
        // OK stands to the right of Cancel, on the same line and without overlap.
        QVERIFY(ok->x() > cancel->x() + cancel->width());
        // QRect::right() is x + width - 1, the last pixel column inside the button, so it has to
        // be less than the dialog's width.
        QVERIFY(ok->geometry().right() < d.width());
        // The default button is the one that Enter presses from another control, which the Enter
        // tests depend on.
        QVERIFY(ok->isDefault());
        // Eight items give the page styles 0 to 7, which is why a style of 8 selects nothing.
        QCOMPARE(control<QComboBox>(d, res::IDC_PAGE_STYLE)->count(), 8);
        QVERIFY(!control<QComboBox>(d, res::IDC_PAGE_STYLE)->isEditable());
        QVERIFY(rootBox(d)->isEditable());
    }
};

// Runs the private slots in the order they are declared; a slot whose name has a _data twin is run
// once for each row of that twin.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
