// Nothing the user writes is lost, through the real main window: SIGTERM closing in order with
// auto-save on and off, the start-up offer of unsaved work from an earlier run, the background
// snapshot, a deleted open note leaving a pane that takes nothing, and undo back to the saved
// state.
#include "app/CQuilleryDoc.hpp"
#include "notepane/CNotesPreview.hpp"
#include "notepane/NoteRecovery.hpp"
#include "notepane/NoteSnapshot.hpp"
#include "notepane/SnapshotWriter.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/SlowMachine.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using pf::TreeItem;
using testing_support::RunningApp;
using testing_support::ScriptedPrompts;
using testing_support::SlowMachineMs;
using testing_support::TempDevice;
using namespace testing_support::person;
namespace fs = std::filesystem;

namespace {

const QString Root = QStringLiteral("\\My Documents");
// Built from Root during static initialisation, which runs top to bottom in a file, so Root has to
// stay above these two.
const QString A = Root + QStringLiteral("\\A.pwi");
const QString B = Root + QStringLiteral("\\B.pwi");

// The encoder's result is dereferenced unchecked, so this is only for text that is known to
// encode.
QByteArray noteBytes(const QString& text) {
    pf::ink::NoteContent content;
    content.text = text;
    return *pf::ink::NoteCodec::encode(content);
}

// Bytes that do not decode give a marker text, so a failed comparison shows "<no note>" instead of
// the test reading an empty optional.
QString textOf(const TempDevice& device, const QString& path) {
    const auto note = pf::ink::NoteCodec::decode(device.readFile(path));
    return note ? note->text : QStringLiteral("<no note>");
}

// Call it after the TempDevice is made and before the app starts: the tests want the start itself
// to run under this setting.
void setAutoSave(bool on) {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    key.WriteDword(QStringLiteral("AutoSave"), on ? 1 : 0);
}

pf::TreeControl& treeOf(RunningApp& app) {
    return app.treeControl();
}

// Asked of the frame each time and not kept, because the frame goes away when the app closes;
// calling this after that would go through a null frame.
pf::ink::InkEditor* editorOf(RunningApp& app) {
    return app.frame()->notePane()->Editor();
}

// Types `text` at the top of the open note.
void write(RunningApp& app, const QString& text) {
    // The click near the top left corner puts the caret before the existing text, so "typed "
    // written into a note holding "a" gives "typed a".
    QTest::mouseClick(editorOf(app)->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClicks(editorOf(app), text);
}

// Bare file names, sorted because a directory is listed in no set order. The error code keeps a
// missing folder from throwing: it gives an empty list, so an empty result means "no files",
// whether or not the folder exists.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// Takes a path on the host, where textOf takes one on the device. A file that cannot be opened
// gives empty bytes.
QByteArray readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Message boxes alone, in the order they came up; asked() also counts popup menus.
QStringList messageTexts(const ScriptedPrompts& prompts) {
    QStringList texts;
    for (const auto& m : prompts.messages())
        texts << m.text;
    return texts;
}

QString offerFor(const QString& path) {
    return QStringLiteral("Unsaved work from an earlier run was kept for:\n") + path +
           QStringLiteral("\n\nOpen it as a new note?");
}

// A snapshot that a run killed before it could close left behind. This process has written
// none yet, so a snapshot under its id counts as one of an ended run.
void leaveSnapshot(const QByteArray& bytes) {
    // An ofstream makes no folders, so the folder comes first. The temporary stream closes at the
    // end of its statement, so the whole snapshot is on disk before the app starts.
    fs::create_directories(pf::Device::snapshotFolder());
    std::ofstream(SnapshotWriter::file(), std::ios::binary) << bytes.toStdString();
}

} // namespace

// Each test has its own TempDevice, declared before any RunningApp so that it outlives the app. A
// later run is a second RunningApp on the same device, started in most cases after the first has
// left its inner scope. Answers are queued before the action that asks, since the question comes
// up inside that call.
class RecoveryEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    // The signal changes nothing in what is expected; autoSave alone picks the outcome. Both
    // outcomes are run with SIGTERM and one each with SIGINT and SIGHUP.
    void terminationSignalClosesInOrder_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("SIGTERM, auto-save on: the note is saved") << SIGTERM << true;
        QTest::newRow("SIGTERM, auto-save off: a recovery copy, offered at the next start")
            << SIGTERM << false;
        QTest::newRow("SIGINT, auto-save on") << SIGINT << true;
        QTest::newRow("SIGHUP, auto-save off") << SIGHUP << false;
    }
    void terminationSignalClosesInOrder() {
        QFETCH(int, signal);
        QFETCH(bool, autoSave);
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        setAutoSave(autoSave);
        {
            RunningApp app;
            QVERIFY(app.start());
            QVERIFY(QTest::qWaitForWindowActive(app.frame()));
            tap(treeOf(app), itemNamed(treeOf(app), "A.pwi"));
            write(app, QStringLiteral("typed "));
            // The app runs inside the test process, so the signal goes to this very process.
            // Without a handler in place it would end the whole test run.
            QVERIFY(::kill(::getpid(), signal) == 0);
            // The handler only wakes the event loop; the close runs there.
            QTRY_VERIFY(!app.frame());
            // A closing session has nobody to answer, so the unsaved edit must be dealt with
            // without a question.
            QVERIFY(prompts.asked().empty());
        }
        // An orderly close takes its snapshot away in both cases. One left behind would be offered
        // at the next start, on top of any recovery copy.
        QVERIFY(filesIn(pf::Device::snapshotFolder()).empty());
        const std::vector<fs::path> copies = pf::Device::recoveryCopies();
        // With auto-save on the text is already in the note, so there is nothing to offer and the
        // second start is not needed.
        if (autoSave) {
            QCOMPARE(textOf(device, A), QStringLiteral("typed a"));
            QVERIFY(copies.empty());
            return;
        }
        // Auto-save off means the note may not be written unasked: it keeps "a" while the copy
        // holds "typed a".
        QCOMPARE(textOf(device, A), QStringLiteral("a"));
        QCOMPARE(copies.size(), std::size_t(1));
        QCOMPARE(pf::ink::NoteCodec::decode(readHost(copies[0]))->text, QStringLiteral("typed a"));

        // Queued before the start because the offer is made within start(), which returns only
        // once it is answered.
        prompts.answerMessage(pf::IdYes);
        RunningApp again;
        QVERIFY(again.start());
        QVERIFY(prompts.allAnswered());
        QCOMPARE(messageTexts(prompts), QStringList{offerFor(A)});
        // Beside the note, which stays as it was; opened and shown in the tree.
        const QString beside = Root + QStringLiteral("\\A (recovered).pwi");
        QCOMPARE(textOf(device, beside), QStringLiteral("typed a"));
        QCOMPARE(textOf(device, A), QStringLiteral("a"));
        QCOMPARE(again.frame()->notePane()->CurrentPath(), beside);
        pf::TreeControl& tree = treeOf(again);
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("A (recovered).pwi"));
        // An accepted copy is used up, or each later start would offer it again. Listing the
        // folder as well catches leftovers that recoveryCopies() might not report.
        QVERIFY(pf::Device::recoveryCopies().empty());
        QVERIFY(filesIn(pf::Device::recoveryFolder()).empty());
    }

    // The answers follow the order of the questions: open as a new note, put back into the note,
    // keep for later. No, Yes stops at the second and replaces "a" with "kept a"; a third question
    // is reached only by No, No, where Yes keeps the work and No drops it.
    void startOfferAsksBeforeTouchingTheNote_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("noteAfter");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("back into the note") << QList<int>{pf::IdNo, pf::IdYes} << "kept a" << false;
        QTest::newRow("kept for the next start")
            << QList<int>{pf::IdNo, pf::IdNo, pf::IdYes} << "a" << true;
        QTest::newRow("discarded") << QList<int>{pf::IdNo, pf::IdNo, pf::IdNo} << "a" << false;
    }
    void startOfferAsksBeforeTouchingTheNote() {
        QFETCH(QList<int>, answers);
        QFETCH(QString, noteAfter);
        QFETCH(bool, copyKept);
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        // The snapshot names the note it belongs to and carries a full encoded note. Its text
        // differs from the note's "a", which shows which of the two ended up in the file.
        leaveSnapshot(NoteSnapshot{A, noteBytes(QStringLiteral("kept a"))}.encode());
        for (int answer : answers)
            prompts.answerMessage(answer);
        {
            RunningApp app;
            QVERIFY(app.start());
            QVERIFY(prompts.allAnswered());
            QCOMPARE(prompts.messages()[0].text, offerFor(A));
            if (answers.size() > 1)
                QCOMPARE(prompts.messages()[1].text,
                         QStringLiteral("Put it back into the note itself?\n") + A +
                             QStringLiteral("\n\nWhat the note holds now is replaced."));
            // Checked while the app still runs, so the replacement is known to be done by the
            // start and not by the close.
            QCOMPARE(textOf(device, A), noteAfter);
            // Only putting the work back opens the note. In the other rows nothing was open
            // before, so the pane stays empty.
            QCOMPARE(editorOf(app)->content().text, noteAfter == "a" ? QString() : noteAfter);
            app.close();
        }
        QVERIFY(filesIn(pf::Device::snapshotFolder()).empty());
        // The snapshot is gone in every row. Work that is kept lives on as a recovery copy, which
        // is where the next start finds it.
        QCOMPARE(pf::Device::recoveryCopies().size(), std::size_t(copyKept ? 1 : 0));
        QCOMPARE(fs::exists(pf::Device::recoveryFolder()) &&
                     !filesIn(pf::Device::recoveryFolder()).empty(),
                 copyKept);
        // Only what was kept is offered again.
        prompts.clear();
        // Yes to the first question settles the offer, so one answer is enough here. With nothing
        // kept none is queued, and the message count must be zero.
        if (copyKept)
            prompts.answerMessage(pf::IdYes);
        RunningApp again;
        QVERIFY(again.start());
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.messages().size(), std::size_t(copyKept ? 1 : 0));
    }

    void unreadableSnapshotIsKeptAndNamed() {
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        // Five bytes cut from the end stand for a write that was broken off, so the snapshot no
        // longer decodes.
        const QByteArray torn =
            NoteSnapshot{A, noteBytes(QStringLiteral("kept"))}.encode().chopped(5);
        leaveSnapshot(torn);
        prompts.answerMessage(pf::IdOk);
        {
            RunningApp app;
            QVERIFY(app.start());
            QVERIFY(prompts.allAnswered());
            app.close();
        }
        // The program picks the name of the kept file, so the test reads it from the folder and
        // then expects that same path in the message.
        const std::vector<fs::path> kept = filesIn(pf::Device::recoveryFolder());
        QCOMPARE(kept.size(), std::size_t(1));
        const fs::path keptAt = pf::Device::recoveryFolder() / kept[0];
        QCOMPARE(prompts.messages()[0].text,
                 QStringLiteral("Unsaved work from an earlier run could not be read. It is kept "
                                "in:\n") +
                     QString::fromStdString(keptAt.string()));
        QCOMPARE(prompts.messages()[0].icon, pf::MessageIcon::Warning);
        // Kept byte for byte, still torn: what cannot be read is not repaired or trimmed.
        QCOMPARE(readHost(keptAt), torn);
        QCOMPARE(textOf(device, A), QStringLiteral("a"));
        // Told once: the next start asks nothing.
        prompts.clear();
        RunningApp again;
        QVERIFY(again.start());
        QVERIFY(prompts.asked().empty());
    }

    void snapshotFollowsTheEditsAndGoesWithTheSave() {
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        tap(treeOf(app), itemNamed(treeOf(app), "A.pwi"));
        write(app, QStringLiteral("draft "));
        const fs::path file = SnapshotWriter::file();
        // The snapshot is written some time after the edit, so the wait allows the writer's own
        // delay plus slack for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(file), SnapshotWriter::DelayMs + SlowMachineMs);
        const std::optional<NoteSnapshot> snapshot = NoteSnapshot::decode(readHost(file));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->notePath, A);
        QCOMPARE(pf::ink::NoteCodec::decode(snapshot->note)->text, QStringLiteral("draft a"));
        // Never into the storage, and the note itself is untouched.
        QCOMPARE(filesIn(device.host(Root)), std::vector<fs::path>{"A.pwi"});
        QCOMPARE(textOf(device, A), QStringLiteral("a"));

        QTest::keyClick(app.frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(textOf(device, A), QStringLiteral("draft a"));
        // The save is done when the key press returns, but the snapshot may go a little later, so
        // its removal is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(file), SlowMachineMs);
        app.close();
        QVERIFY(prompts.asked().empty());
    }

    void deletedOpenNoteLeavesAPaneThatTakesNothing() {
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        device.writeFile(B, noteBytes(QStringLiteral("b")));
        device.writeFile(Root + QStringLiteral("\\F\\Sub\\c.pwi"), noteBytes(QStringLiteral("c")));
        device.writeFile(Root + QStringLiteral("\\F\\d.pwi"), noteBytes(QStringLiteral("d")));
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = treeOf(app);
        tap(tree, itemNamed(tree, "A.pwi"));
        write(app, QStringLiteral("unsaved "));
        // The right click opens the menu, and choosing Delete asks its question, all before
        // rightClick returns; both answers must be waiting.
        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        rightClick(app, tree, itemNamed(tree, "A.pwi"));
        QVERIFY(prompts.allAnswered());

        QCOMPARE(app.frame()->windowTitle(), app.frame()->createdTitle());
        // The pane no longer has a note behind it. Text taken here would have nowhere to go, and a
        // save could bring the deleted file back, so typing and Ctrl+S must both do nothing.
        write(app, QStringLiteral("lost?"));
        QTest::keyClick(app.frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(editorOf(app)->textLength(), 0);
        QVERIFY(!editorOf(app)->isModified());
        QVERIFY(editorOf(app)->isReadOnly());
        tap(tree, itemNamed(tree, "B.pwi"));
        QCOMPARE(app.frame()->notePane()->CurrentPath(), B);
        // Read-only belongs to the pane without a note; opening B has to lift it again.
        QVERIFY(!editorOf(app)->isReadOnly());
        QCOMPARE(prompts.asked().size(), std::size_t(2)); // the menu and the Delete question
        QVERIFY(!device.exists(A));
        QCOMPARE(textOf(device, B), QStringLiteral("b"));

        // A folder goes to the trash with everything in it.
        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        rightClick(app, tree, itemNamed(tree, "F"));
        QVERIFY(prompts.allAnswered());
        QVERIFY(!device.exists(Root + QStringLiteral("\\F")));
        app.close();
        // Deleting the note drops its unsaved text too, so nothing is left for a later start to
        // offer.
        QVERIFY(filesIn(pf::Device::recoveryFolder()).empty());
        QVERIFY(filesIn(pf::Device::snapshotFolder()).empty());

        const fs::path files = device.trash() / "files";
        // The trash gets the file as last saved, "a", without the "unsaved " that was only in the
        // editor.
        QCOMPARE(pf::ink::NoteCodec::decode(readHost(files / "A.pwi"))->text, QStringLiteral("a"));
        QCOMPARE(pf::ink::NoteCodec::decode(readHost(files / "F" / "Sub" / "c.pwi"))->text,
                 QStringLiteral("c"));
        QCOMPARE(pf::ink::NoteCodec::decode(readHost(files / "F" / "d.pwi"))->text,
                 QStringLiteral("d"));
        // One info entry for each thing deleted: F has a single one, and the notes inside it have
        // none of their own.
        QCOMPARE(filesIn(device.trash() / "info"),
                 (std::vector<fs::path>{"A.pwi.trashinfo", "F.trashinfo"}));
    }

    void undoBackToTheSavedStateAsksNothingAndWritesNothing() {
        TempDevice device;
        ScriptedPrompts prompts;
        device.writeFile(A, noteBytes(QStringLiteral("a")));
        device.writeFile(B, noteBytes(QStringLiteral("b")));
        struct stat before {};
        // Taken before the app starts, so that a write at any point of the run shows up in the
        // comparison at the end.
        QCOMPARE(::stat(device.host(A).c_str(), &before), 0);
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = treeOf(app);
        tap(tree, itemNamed(tree, "A.pwi"));
        write(app, QStringLiteral("xyz"));
        // The pen-mode button opens a popup, and this answer picks drawing, so the drag below
        // makes a stroke instead of selecting text.
        prompts.answerPopup(res::ID_VIEW_DRAWING);
        clickButton(app, res::ID_PEN_MODE);
        drawLine(editorOf(app)->viewport(), QPoint(30, 60), QPoint(120, 90));
        QVERIFY(editorOf(app)->isModified());
        // The first undo takes back the stroke, the second the whole of "xyz", which was typed in
        // one go and counts as one step.
        QTest::keyClick(editorOf(app), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(editorOf(app), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editorOf(app)->content().text, QStringLiteral("a"));
        QVERIFY(!editorOf(app)->isModified());

        // Leaving the note and closing are the two moments when a modified note would be saved or
        // asked about.
        tap(tree, itemNamed(tree, "B.pwi"));
        app.close();
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.asked().size(), std::size_t(1)); // the pen-mode popup alone
        struct stat after {};
        QCOMPARE(::stat(device.host(A).c_str(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // a save would have put a new file in place
        // Catches a write in place, which would leave the inode as it was.
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(textOf(device, A), QStringLiteral("a"));
    }
};

QTEST_MAIN(RecoveryEndToEndTest)
#include "recovery_e2e_test.moc"
