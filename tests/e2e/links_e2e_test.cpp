// Links in the storage through the real main window: a "My Documents" that is a link to a
// folder of one's own shows its notes, a link cycle under the root folder does not trap the
// scan, and deleting a link to a folder leaves that folder's files whole.
#include "app/CQuilleryDoc.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;
namespace fs = std::filesystem;

namespace {

const QString Root = QStringLiteral("\\My Documents");

void writeHostFile(const fs::path& path, const char* content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

} // namespace

class LinksEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aLinkedMyDocumentsShowsTheNotesOfTheLinkedFolder() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        QTemporaryDir own;
        const fs::path notes = own.path().toStdString();
        writeHostFile(notes / "Plan.pwi", "");
        writeHostFile(notes / "Work" / "Report.pwi", "");
        fs::remove_all(device.host(Root));
        fs::create_directory_symlink(notes, device.host(Root));

        RunningApp app;
        QVERIFY(app.start());
        pf::TreeControl& tree = app.frame()->tree()->treeControl();
        QVERIFY(itemNamed(tree, "Plan.pwi"));
        const TreeItem work = itemNamed(tree, "Work");
        QVERIFY(itemNamed(tree, "Report.pwi", work));
        tap(tree, itemNamed(tree, "Plan.pwi"));
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Plan.pwi");
        app.close();
        QVERIFY(fs::is_symlink(device.host(Root)));
        QVERIFY(prompts.asked().empty());
    }

    void aLinkCycleUnderTheRootFolderEnds() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\A\\B\\n.pwi");
        fs::create_directory_symlink("../..", device.host(Root + "\\A\\B\\up"));
        fs::create_directory_symlink("..", device.host(Root + "\\A\\B\\self"));

        RunningApp app;
        QVERIFY(app.start());
        pf::TreeControl& tree = app.frame()->tree()->treeControl();
        const TreeItem b = itemNamed(tree, "B", itemNamed(tree, "A"));
        QVERIFY(itemNamed(tree, "n.pwi", b));
        // The links lead back into folders above them: not entered, and without notes of
        // their own they are not shown.
        QCOMPARE(tree.childCount(b), 1);
        QCOMPARE(tree.itemCount(), 3);
        app.close();
    }

    void deletingALinkToAFolderLeavesTheFolderWhole() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        QTemporaryDir own;
        const fs::path shared = own.path().toStdString();
        writeHostFile(shared / "Keep.pwi", "keep");
        writeHostFile(shared / "Sub" / "Deep.pwi", "deep");
        fs::create_directory_symlink(shared, device.host(Root + "\\Shared"));

        RunningApp app;
        QVERIFY(app.start());
        pf::TreeControl& tree = app.frame()->tree()->treeControl();
        const TreeItem link = itemNamed(tree, "Shared");
        QVERIFY(link);
        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        rightClick(app, tree, link);
        QVERIFY(prompts.allAnswered());
        QVERIFY(!tree.contains(link));
        QVERIFY(!pf::Storage::exists(Root + "\\Shared"));
        QVERIFY(fs::exists(shared / "Keep.pwi"));
        QVERIFY(fs::exists(shared / "Sub" / "Deep.pwi"));
        app.close();
    }
};

QTEST_MAIN(LinksEndToEndTest)
#include "links_e2e_test.moc"
