// Links in the storage through the real main window: a "My Documents" that is a link to a
// folder of one's own shows its notes, one whose folder is missing ends the start with a
// message and changes nothing, a link cycle under the root folder does not trap the scan, and
// deleting a link to a folder leaves that folder's files whole.
#include "app/CQuilleryDoc.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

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

QByteArray readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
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
        pf::TreeControl& tree = app.treeControl();
        QVERIFY(itemNamed(tree, "Plan.pwi"));
        const TreeItem work = itemNamed(tree, "Work");
        QVERIFY(itemNamed(tree, "Report.pwi", work));
        tap(tree, itemNamed(tree, "Plan.pwi"));
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Plan.pwi");
        app.close();
        QVERIFY(fs::is_symlink(device.host(Root)));
        QVERIFY(prompts.asked().empty());
    }

    void aLinkToAMissingFolderEndsTheStartAndChangesNothing_data() {
        QTest::addColumn<QString>("linked");
        QTest::newRow("My Documents") << "Storage/My Documents";
        QTest::newRow("the whole storage") << "Storage";
    }

    void aLinkToAMissingFolderEndsTheStartAndChangesNothing() {
        QFETCH(QString, linked);
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeNote(Root + "\\Plan.pwi", "plan");
        {
            RunningApp earlier;
            QVERIFY(earlier.start());
            pf::TreeControl& tree = earlier.treeControl();
            tap(tree, itemNamed(tree, "Plan.pwi"));
            earlier.close();
        }
        const QByteArray settings = readHostFile(device.folder() / "registry.db");
        QVERIFY(!settings.isEmpty());
        // The folder now lives in a synced folder of one's own, which is not mounted.
        QTemporaryDir own;
        const fs::path synced = fs::path(own.path().toStdString()) / "Notes";
        const fs::path unmounted = fs::path(own.path().toStdString()) / "Unmounted";
        const fs::path link = device.folder() / linked.toStdString();
        fs::rename(link, unmounted);
        fs::create_directory_symlink(synced, link);

        QVERIFY(pf::Device::open(device.folder()));
        QVERIFY(!pf::Device::isNew()); // no welcome note is written through the link
        RunningApp app;
        prompts.answerMessage(pf::IdOk);
        QVERIFY(!app.start());
        QVERIFY(!app.frame());
        QCOMPARE(prompts.messages().size(), std::size_t(1));
        const pf::MessageRequest said = prompts.messages()[0];
        QCOMPARE(said.icon, pf::MessageIcon::Error);
        QCOMPARE(said.buttons, pf::MessageButtons::Ok);
        QVERIFY2(said.text.contains("\"" + QString::fromStdString(link.string()) +
                                    "\" is a link to the folder \"" +
                                    QString::fromStdString(synced.string()) + "\""),
                 qPrintable(said.text));
        QVERIFY(said.text.contains("Your notes are not lost"));
        // The link stays as it was, nothing was made where it leads, no setting was written.
        QVERIFY(fs::is_symlink(link));
        QCOMPARE(fs::read_symlink(link), synced);
        QVERIFY(!fs::exists(fs::symlink_status(synced)));
        QCOMPARE(readHostFile(device.folder() / "registry.db"), settings);

        // Once the folder is back, the notes and the note that was open are there.
        fs::rename(unmounted, synced);
        prompts.clear();
        RunningApp later;
        QVERIFY(later.start());
        QVERIFY(itemNamed(later.treeControl(), "Plan.pwi"));
        QCOMPARE(later.doc()->ActiveFileName, Root + "\\Plan.pwi");
        later.close();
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
        pf::TreeControl& tree = app.treeControl();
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
        pf::TreeControl& tree = app.treeControl();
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
