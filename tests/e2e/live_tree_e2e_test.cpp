// The live tree through the real main window, with another program changing the storage: a
// note it writes into a listed folder appears without Refresh, one it removes leaves, and a
// thousand notes copied in at once come in one update.
#include "app/CQuilleryDoc.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/SlowMachine.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

using pf::TreeItem;
using testing_support::RunningApp;
using testing_support::SlowMachineMs;
using namespace testing_support::person;
namespace fs = std::filesystem;

namespace {

const QString Root = QStringLiteral("\\My Documents");

// Runs a shell command as another program would, to its end.
bool otherProgram(const QString& command) {
    // execute blocks until the shell has ended, and gives a negative value if it could not start
    // or crashed, so only a command that ran and succeeded counts. This thread's event loop stands
    // still meanwhile; the window can react only in the waits that follow.
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
}

// Single quotes keep the space in "My Documents" from splitting the argument. The path itself must
// not contain a single quote.
QString quoted(const fs::path& path) {
    return u'\'' + QString::fromStdString(path.string()) + u'\'';
}

} // namespace

// Each test starts the window on a prepared folder, changes that folder through a shell command in
// another process, and then waits with the event loop running until the tree agrees. No command of
// the application is used between the change and the check.
class LiveTreeEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aNoteWrittenOrRemovedByAnotherProgramShowsWithoutRefresh() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\Work\\Plan.pwi");
        RunningApp app;
        QVERIFY(app.start());
        pf::TreeControl& tree = app.treeControl();
        const TreeItem work = itemNamed(tree, "Work");
        QVERIFY(work);

        // The redirection creates the file, and printf writes nothing into it, so an empty note is
        // enough to get a row.
        QVERIFY(otherProgram("printf '' > " + quoted(device.host(Root + "\\Work\\Later.pwi"))));
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(tree, "Later.pwi", work), SlowMachineMs);
        QVERIFY(otherProgram("rm " + quoted(device.host(Root + "\\Work\\Plan.pwi"))));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(tree, "Plan.pwi", work), SlowMachineMs);
        // The handle taken before the changes must still be the one found by name: the folder's
        // row stayed, and only its children changed.
        QCOMPARE(itemNamed(tree, "Work"), work);
        app.close();
        QVERIFY(prompts.asked().empty());
    }

    void aThousandNotesCopiedInAtOnceGiveOneUpdate() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        // Gives Inbox one note, so the folder exists and has its row before the copy.
        device.writeFile(Root + "\\Inbox\\first.pwi");
        QTemporaryDir synced;
        const fs::path from = synced.path().toStdString();
        // Written to a folder outside the storage, so that making them cannot count as an update
        // of the tree.
        for (int i = 1; i <= 1000; ++i)
            std::ofstream(from / ("Synced " + std::to_string(i) + ".pwi"));
        RunningApp app;
        QVERIFY(app.start());
        CQuilleryView* view = app.frame()->tree();
        pf::TreeControl& tree = view->treeControl();
        const TreeItem inbox = itemNamed(tree, "Inbox");
        // Read after the start, so updates made while the window opened do not count.
        const int before = view->folderUpdates();

        // The pattern stands outside the quotes, or the shell would not expand it.
        QVERIFY(
            otherProgram("cp " + quoted(from) + "/*.pwi " + quoted(device.host(Root + "\\Inbox"))));
        // One note that was there and 1000 copied ones.
        QTRY_COMPARE_WITH_TIMEOUT(tree.childCount(inbox), 1001, SlowMachineMs);
        QCOMPARE(view->folderUpdates(), before + 1);
        // In natural order, the number counted by value.
        TreeItem at = tree.firstChild(inbox);
        QCOMPARE(tree.itemText(at), QStringLiteral("first.pwi"));
        // Compares each row by its number: "Synced 2" must come before "Synced 10", where a plain
        // comparison of characters would put "Synced 10" first.
        for (int i = 1; i <= 1000; ++i) {
            at = tree.nextSibling(at);
            QCOMPARE(tree.itemText(at), QStringLiteral("Synced %1.pwi").arg(i));
        }
        app.close();
    }
};

QTEST_MAIN(LiveTreeEndToEndTest)
#include "live_tree_e2e_test.moc"
