// The open note replaced by another program, through the real main window: with the person's
// edits unsaved, leaving the note keeps the other program's bytes in the file and puts the
// person's text in a conflict copy that the tree shows; without edits, the new content shows.
// Renamed by another program, the open note is followed to its new name.
#include "app/CQuilleryDoc.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/SlowMachine.hpp"
#include "tests/support/TempDevice.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

using pf::TreeItem;
using testing_support::noteBytes;
using testing_support::RunningApp;
using testing_support::SlowMachineMs;
using namespace testing_support::person;
namespace fs = std::filesystem;

namespace {

const QString Root = QStringLiteral("\\My Documents");

// Another program puts `bytes` in place of the file at `target`, as sync tools do: written
// beside it, then renamed over it.
bool replaceFromOutside(const fs::path& target, const QByteArray& bytes) {
    QTemporaryDir scratch;
    const fs::path staged = fs::path(scratch.path().toStdString()) / "staged";
    std::ofstream(staged, std::ios::binary).write(bytes.constData(), bytes.size());
    const fs::path beside = target.parent_path() / ".sync-staged";
    return QProcess::execute(
               QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && mv \"$1\" \"$2\""),
                QString::fromStdString(staged.string()), QString::fromStdString(beside.string()),
                QString::fromStdString(target.string())}) == 0;
}

} // namespace

class OutsideChangeEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        pf::Clock::setSource([] { return pf::LocalTime{2003, 3, 9, 14, 5, 7}; });
    }
    void cleanupTestCase() { pf::Clock::setSource({}); }

    void editsOverAnotherProgramsVersionGoToAConflictCopy() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeNote(Root + "\\Plan.pwi", "plan");
        device.writeNote(Root + "\\Other.pwi", "other");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        app.doc()->AutoSave = 1;
        pf::TreeControl& tree = app.treeControl();
        tap(tree, itemNamed(tree, "Plan.pwi"));
        pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClicks(editor, "mine ");

        const QByteArray theirs = noteBytes("theirs");
        QVERIFY(replaceFromOutside(device.host(Root + "\\Plan.pwi"), theirs));
        prompts.answerMessage(pf::IdOk);
        tap(tree, itemNamed(tree, "Other.pwi"));

        const QString copy = Root + "\\Plan (conflict 2003-03-09 14-05-07).pwi";
        QCOMPARE(device.readFile(Root + "\\Plan.pwi"), theirs);
        QCOMPARE(pf::ink::NoteCodec::decode(device.readFile(copy))->text,
                 QStringLiteral("mine plan"));
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.asked().back().message.text,
                 "Another program changed the note:\n" + Root +
                     "\\Plan.pwi\nYour version was saved beside it as:\n" + copy);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(tree, "Plan (conflict 2003-03-09 14-05-07).pwi"),
                                 SlowMachineMs);
        QVERIFY(itemNamed(tree, "Plan.pwi"));
        app.close();
    }

    // A sync tool brings in a rename made on another machine while the note is open here: the
    // note goes on under its new name, edits and all, and its old name never comes back.
    void aNoteRenamedByAnotherProgramIsFollowed_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("without edits") << false;
        QTest::newRow("with edits") << true;
    }
    void aNoteRenamedByAnotherProgramIsFollowed() {
        QFETCH(bool, edited);
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeNote(Root + "\\Plan.pwi", "plan");
        device.writeNote(Root + "\\Other.pwi", "other");
        RunningApp app;
        QVERIFY(app.start());
        app.doc()->AutoSave = 1;
        pf::TreeControl& tree = app.treeControl();
        tap(tree, itemNamed(tree, "Plan.pwi"));
        if (edited)
            typeInNote(app, "mine ");

        fs::rename(device.host(Root + "\\Plan.pwi"), device.host(Root + "\\Goals.pwi"));
        const QString goals = Root + "\\Goals.pwi";
        QTRY_COMPARE_WITH_TIMEOUT(app.doc()->ActiveFileName, goals, SlowMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(tree, "Plan.pwi"), SlowMachineMs);
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Goals.pwi"));
        QCOMPARE(app.frame()->notePane()->CurrentPath(), goals);
        QCOMPARE(app.frame()->windowTitle(), CNotesPreview::TitleFor(goals));
        QCOMPARE(app.frame()->notePane()->Editor()->isModified(), edited);
        if (!edited) {
            // Watched under the new name: a later change there shows too.
            QVERIFY(replaceFromOutside(device.host(goals), noteBytes("plan, then theirs")));
            QTRY_COMPARE_WITH_TIMEOUT(app.frame()->notePane()->Editor()->text(100),
                                      QStringLiteral("plan, then theirs"), SlowMachineMs);
        }

        tap(tree, itemNamed(tree, "Other.pwi"));
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Other.pwi");
        QCOMPARE(pf::ink::NoteCodec::decode(device.readFile(goals))->text,
                 edited ? QStringLiteral("mine plan") : QStringLiteral("plan, then theirs"));
        QVERIFY(!device.exists(Root + "\\Plan.pwi"));
        QVERIFY(prompts.asked().empty());
        app.close();
    }

    void anUnmodifiedNoteShowsTheNewContent() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeNote(Root + "\\Plan.pwi", "plan");
        RunningApp app;
        QVERIFY(app.start());
        pf::TreeControl& tree = app.treeControl();
        tap(tree, itemNamed(tree, "Plan.pwi"));
        QVERIFY(replaceFromOutside(device.host(Root + "\\Plan.pwi"), noteBytes("theirs")));
        QTRY_COMPARE_WITH_TIMEOUT(app.frame()->notePane()->Editor()->text(100),
                                  QStringLiteral("theirs"), SlowMachineMs);
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Plan.pwi"));
        app.close();
        QCOMPARE(pf::ink::NoteCodec::decode(device.readFile(Root + "\\Plan.pwi"))->text,
                 QStringLiteral("theirs"));
        QVERIFY(prompts.asked().empty());
    }
};

QTEST_MAIN(OutsideChangeEndToEndTest)
#include "outside_change_e2e_test.moc"
