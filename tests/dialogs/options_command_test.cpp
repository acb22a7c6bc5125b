// The document's Options command: what it hands to the dialog, what it stores after OK, and
// the two hints of a root-folder change.
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "dialogs/COptionsDlg.hpp"
#include "platform/framework/View.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/FailingSqlite.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

using namespace testing_support;

namespace {

// Sees each hint with the document's fields and the stored root folder at that moment.
class ProbeView : public pf::View {
public:
    // Each record is a copy made while the hint is being delivered, because the document's fields
    // move on before OnOptions returns and the order of changes could not be told afterwards.
    struct Seen {
        int hint;
        QString rootFolder;
        QString activeFileName;
        QString storedRoot;
    };
    // Reads the root folder through a key of its own rather than from the document, so a record
    // can show whether the store already held the new value when the hint arrived. A missing value
    // is recorded as a null string.
    void onUpdate(pf::View*, int hint) override {
        auto* doc = static_cast<CQuilleryDoc*>(document());
        CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
        seen.push_back({hint, doc->rootFolder, doc->ActiveFileName,
                        key.ReadString(QStringLiteral("rootFolder"), QString())});
    }
    std::vector<Seen> seen;
};

// These five texts and the five numbers below are the ten preferences that OK rewrites each time.
// rootFolder and ActiveFileName stay out of both lists because the command treats them
// differently, and tests check them by name.
const char* const TextValues[] = {"NewNoteFormat", "NewNoteZoom", "PreviewNoteZoom",
                                  "NewNoteViewType", "NewNoteUseTemplateName"};
const char* const NumberValues[] = {"NewNotePageStyle", "NewNoteUseTemplate", "AutoSave",
                                    "ShowAllFolders", "FirstLineAsNoteName"};

// Overwrites every stored preference behind the document's back, so a test sees which ones
// the command writes again.
void spoilStore() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    // No test expects "stale" or 99 as the result of a write, so finding either one later proves
    // that the value was left alone.
    for (const char* name : TextValues)
        key.WriteString(QLatin1String(name), QStringLiteral("stale"));
    for (const char* name : NumberValues)
        key.WriteDword(QLatin1String(name), 99);
    // These two are spoiled as well, to show that an OK without a root change leaves them
    // unwritten.
    key.WriteString(QStringLiteral("rootFolder"), QStringLiteral("stale"));
    key.WriteString(QStringLiteral("ActiveFileName"), QStringLiteral("stale"));
}

// A missing value reads as a null string, which compares equal to the empty text. A test that
// expects an empty text must therefore put another text in the store first, or it would pass
// without any write.
QString storedText(const char* name) {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    return key.ReadString(QLatin1String(name), QString());
}

// The result is unsigned, so a stored -1 comes back as 0xFFFFFFFF.
std::uint32_t storedNumber(const char* name) {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    return key.ReadDword(QLatin1String(name), CRegistryKey::NO_WRITE_BACK);
}

// Member order matters: the temporary device and the prompts are built before the document that
// uses them and destroyed after it. The probe comes last, so it goes away while its document still
// exists.
struct Fixture {
    TempDevice device;
    ScriptedPrompts prompts;
    CQuilleryDoc doc;
    ProbeView probe;
    Fixture() {
        doc.onNewDocument();
        // Attached only after onNewDocument, so hints sent by that call are not recorded and
        // `seen` starts out empty for the command under test.
        probe.attachTo(&doc);
        doc.ActiveFileName = QStringLiteral("\\My Documents\\Open.pwi");
    }
};

} // namespace

// Each test queues the dialog's answer before it issues the command, because the command blocks in
// the modal dialog and the script runs inside that call. Results are then read from three places:
// the document's fields, the store and the probe's hints.
class OptionsCommandTest : public QObject {
    Q_OBJECT
private slots:
    void okWithNothingChangedRewritesTheTenValuesAndSendsNoHint() {
        Fixture f;
        // These fields are set before the store is spoiled, and in the document alone, so the
        // values found in the store later can only have come from the command.
        f.doc.NewNoteUseTemplateName = QStringLiteral("\\T.pwi");
        f.doc.NewNotePageStyle = 3;
        f.doc.ShowAllFolders = 1;
        spoilStore();
        QString handedRoot;
        f.prompts.answerModal([&](QDialog& d) {
            // The dialog belongs to the running command and is reachable only from the script, so
            // its root folder is copied out here, before OK can change it.
            handedRoot = static_cast<COptionsDlg&>(d).rootFolder;
            return pressOk(d);
        });
        f.doc.OnOptions();
        QCOMPARE(handedRoot, QStringLiteral("\\My Documents"));
        QVERIFY(f.probe.seen.empty());
        QCOMPARE(f.prompts.asked().at(0).dialogClass, QStringLiteral("COptionsDlg"));
        // The lists store their items' texts: the default zoom "200" comes back as "200%".
        QCOMPARE(f.doc.NewNoteZoom, QStringLiteral("200%"));
        QCOMPARE(storedText("NewNoteFormat"), QStringLiteral("%f%m%d%y"));
        QCOMPARE(storedText("NewNoteZoom"), QStringLiteral("200%"));
        QCOMPARE(storedText("PreviewNoteZoom"), QStringLiteral("None"));
        QCOMPARE(storedText("NewNoteViewType"), QStringLiteral("Typing"));
        QCOMPARE(storedText("NewNoteUseTemplateName"), QStringLiteral("\\T.pwi"));
        QCOMPARE(storedNumber("NewNotePageStyle"), 3u);
        QCOMPARE(storedNumber("NewNoteUseTemplate"), 0u);
        QCOMPARE(storedNumber("AutoSave"), 0u);
        QCOMPARE(storedNumber("ShowAllFolders"), 1u);
        QCOMPARE(storedNumber("FirstLineAsNoteName"), 0u);
        // An unchanged root folder and the active note are not written.
        QCOMPARE(storedText("rootFolder"), QStringLiteral("stale"));
        QCOMPARE(storedText("ActiveFileName"), QStringLiteral("stale"));
        QCOMPARE(f.doc.ActiveFileName, QStringLiteral("\\My Documents\\Open.pwi"));
    }

    void okCopiesTheChangesBackAndStoresThem() {
        Fixture f;
        f.doc.NewNotePageStyle = 8; // no such item: OK stores -1, all 32 bits set
        f.prompts.answerModal([&](QDialog& d) {
            // The boxes start clear in a new document, so one click ticks each of them and OK
            // brings back 1.
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_AUTO_SAVE), Qt::LeftButton);
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_FIRST_LINE_AS_NAME), Qt::LeftButton);
            control<QLineEdit>(d, res::IDC_AUTO_NAME)->setText(QStringLiteral("%d%f"));
            // Index 2 is "100%" in the preview list, which has "None" at its top; the zoom list
            // for new notes has "100%" at index 1.
            control<QComboBox>(d, res::IDC_PREVIEW_ZOOM)->setCurrentIndex(2);
            return pressOk(d);
        });
        f.doc.OnOptions();
        QCOMPARE(f.doc.AutoSave, 1u);
        QCOMPARE(f.doc.FirstLineAsNoteName, 1u);
        QCOMPARE(f.doc.NewNoteFormat, QStringLiteral("%d%f"));
        QCOMPARE(f.doc.PreviewNoteZoom, QStringLiteral("100%"));
        QCOMPARE(f.doc.NewNotePageStyle, 0xFFFFFFFFu);
        QCOMPARE(storedNumber("AutoSave"), 1u);
        QCOMPARE(storedNumber("FirstLineAsNoteName"), 1u);
        QCOMPARE(storedText("NewNoteFormat"), QStringLiteral("%d%f"));
        QCOMPARE(storedText("PreviewNoteZoom"), QStringLiteral("100%"));
        QCOMPARE(storedNumber("NewNotePageStyle"), 0xFFFFFFFFu);
        QVERIFY(f.probe.seen.empty());
    }

    // Nothing picked in a list, the empty view item and a cleared field all store the empty
    // text; none may leave the old value in the store.
    void emptyTextsAreStoredToo() {
        Fixture f;
        f.doc.NewNoteZoom = QStringLiteral("25"); // no item begins with it
        f.doc.NewNoteUseTemplateName = QStringLiteral("\\T.pwi");
        // Without the stale texts, a value that was never written would read as empty too and the
        // test could not fail.
        spoilStore();
        f.prompts.answerModal([&](QDialog& d) {
            control<QComboBox>(d, res::IDC_VIEW_TYPE)->setCurrentIndex(3);
            control<QLineEdit>(d, res::IDC_AUTO_NAME)->clear();
            control<QLineEdit>(d, res::IDC_TEMPLATE_NAME)->clear();
            return pressOk(d);
        });
        f.doc.OnOptions();
        // Collects the names of the offending values instead of stopping at the first, so one
        // failure message shows them all.
        QStringList notEmpty;
        for (const char* name :
             {"NewNoteZoom", "NewNoteViewType", "NewNoteFormat", "NewNoteUseTemplateName"})
            if (!storedText(name).isEmpty())
                notEmpty << QLatin1String(name);
        QCOMPARE(notEmpty.join(u' '), QString());
    }

    void cancelAfterTypingARootKeepsEverything() {
        Fixture f;
        spoilStore();
        f.prompts.answerModal([&](QDialog& d) {
            // Changes one text and one box, so both kinds of control have something that Cancel
            // must drop.
            control<QComboBox>(d, res::IDC_ROOT_FOLDER)->setEditText(QStringLiteral("\\Work"));
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_AUTO_SAVE), Qt::LeftButton);
            return pressCancel(d);
        });
        f.doc.OnOptions();
        QCOMPARE(f.doc.rootFolder, QStringLiteral("\\My Documents"));
        QCOMPARE(f.doc.AutoSave, 0u);
        QVERIFY(f.probe.seen.empty());
        for (const char* name : TextValues)
            QCOMPARE(storedText(name), QStringLiteral("stale"));
        for (const char* name : NumberValues)
            QCOMPARE(storedNumber(name), 99u);
        QCOMPARE(storedText("rootFolder"), QStringLiteral("stale"));
    }

    void aRootChangeRebuildsTheTreeThenStartsAnEmptyNewNote_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("another folder") << QStringLiteral("\\Work");
        // The new root is compared with the old one exactly: "\my documents" counts as a change
        // from "\My Documents", although the history list matches entries without regard to case.
        QTest::newRow("letter case alone") << QStringLiteral("\\my documents");
    }

    void aRootChangeRebuildsTheTreeThenStartsAnEmptyNewNote() {
        QFETCH(QString, typed);
        Fixture f;
        // As the last close left it.
        CRegistryKey(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true)
            .WriteString(QStringLiteral("ActiveFileName"), f.doc.ActiveFileName);
        f.prompts.answerModal([&](QDialog& d) {
            QLineEdit* field = control<QComboBox>(d, res::IDC_ROOT_FOLDER)->lineEdit();
            // Selecting first makes the typed keys replace the root shown in the field; otherwise
            // they would be inserted into the old text.
            field->selectAll();
            QTest::keyClicks(field, typed);
            return pressOk(d);
        });
        f.doc.OnOptions();
        QCOMPARE(f.doc.rootFolder, typed);
        QCOMPARE(storedText("rootFolder"), typed);
        // A wrong count ends the test here, before the two records are read by index.
        QCOMPARE(f.probe.seen.size(), std::size_t(2));
        const auto& rootChanged = f.probe.seen[0];
        QCOMPARE(rootChanged.hint, int(HINT_ROOT_CHANGED));
        QCOMPARE(rootChanged.rootFolder, typed);
        QCOMPARE(rootChanged.storedRoot, typed); // stored before the tree rebuilds
        // The old note is still the active one while the tree rebuilds; its name is cleared only
        // by the time of the second hint.
        QCOMPARE(rootChanged.activeFileName, QStringLiteral("\\My Documents\\Open.pwi"));
        const auto& newNote = f.probe.seen[1];
        QCOMPARE(newNote.hint, int(HINT_NEW_NOTE));
        QCOMPARE(newNote.activeFileName, QString());
        QCOMPARE(storedRootList().last(), typed);
        // The empty active note is not written here; closing stores it, so the next start
        // does not reopen a note of the old root folder.
        QCOMPARE(storedText("ActiveFileName"), QStringLiteral("\\My Documents\\Open.pwi"));
        // Closing is the step that writes the active note's name, here replacing the old path with
        // the empty text.
        f.doc.onCloseDocument();
        QCOMPARE(storedText("ActiveFileName"), QStringLiteral(""));
    }

    // A store that fails halfway through the options (a full disk, or the program killed
    // between two writes) keeps every value it held, and the person is told.
    void okThatCannotStoreStoresNothingAndSaysSo() {
        Fixture f;
        spoilStore();
        f.prompts.answerModal([&](QDialog& d) {
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_AUTO_SAVE), Qt::LeftButton);
            QLineEdit* field = control<QComboBox>(d, res::IDC_ROOT_FOLDER)->lineEdit();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("\\Work"));
            return pressOk(d);
        });
        // Queued after the dialog's answer, since the warning comes up once the dialog has closed
        // with OK.
        f.prompts.answerMessage(pf::IdOk);
        {
            // The dialog's four root-folder entries, then four of the options, then a failure.
            FailingSqlite failing("INSERT INTO key_values", SQLITE_IOERR, 8);
            // The failure is confined to this block, so the checks that follow read the store
            // under normal conditions.
            f.doc.OnOptions();
            // Shows that the ninth insert was really reached and failed once; without this, a
            // change in the number of writes could let the test miss the failure.
            QCOMPARE(failing.failed(), 1);
        }
        QVERIFY(f.prompts.allAnswered());
        const auto messages = f.prompts.messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].text,
                 QStringLiteral("The options could not be stored: they apply until Quillery is "
                                "closed, and the next start uses the options stored before."));
        QCOMPARE(messages[0].icon, pf::MessageIcon::Warning);
        // Four options had been inserted before the failure, yet all ten must still be stale: the
        // writes take effect together or not at all.
        for (const char* name : TextValues)
            QCOMPARE(storedText(name), QStringLiteral("stale"));
        for (const char* name : NumberValues)
            QCOMPARE(storedNumber(name), 99u);
        QCOMPARE(storedText("rootFolder"), QStringLiteral("stale"));
        // This run goes on with what the person chose.
        QCOMPARE(f.doc.AutoSave, 1u);
        QCOMPARE(f.doc.rootFolder, QStringLiteral("\\Work"));
        // Both hints are sent even though nothing was stored, because the root folder did change
        // for this run.
        QCOMPARE(f.probe.seen.size(), std::size_t(2));
    }

    void theOptionsCommandReachesTheDocument() {
        Fixture f;
        // Cancel is enough here, as the test is only about the command's route: the answered
        // prompt proves that the dialog opened.
        f.prompts.answerModal([](QDialog& d) { return pressCancel(d); });
        QVERIFY(f.doc.onCommand(res::ID_OPTIONS));
        QVERIFY(f.prompts.allAnswered());
    }
};

// Supplies main() with an application object and runs the private slots. The include after it
// brings in the meta-object code that Q_OBJECT needs when a class is defined in a .cpp file.
QTEST_MAIN(OptionsCommandTest)
#include "options_command_test.moc"
