// Tree commands the storage refuses for real: a read-only folder, a read-only device, a folder
// that is in use as a mount point. Each says what failed and why, and loses nothing: the files
// keep their bytes and the tree still shows what the storage holds.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "platform/device/Device.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/Mount.hpp"
#include "tests/support/ReadOnlyFolder.hpp"
#include "tests/support/ReadOnlyMount.hpp"

#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/mount.h>

using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

const QString Root = TreeFixture::Root;

enum class Refusal { ReadOnlyFolder, ReadOnlyDevice, InUse };
enum class Command { DeleteNote, DeleteFolder, Rename, CopyHere, MoveHere, NewFolder };

// Whatever makes a folder refuse, for as long as it lives.
struct Refused {
    std::unique_ptr<testing_support::ReadOnlyFolder> folder;
    std::unique_ptr<testing_support::ReadOnlyMount> device;
    std::unique_ptr<testing_support::Mount> mountPoint; // a mount point: refused a move
    bool isActive() const {
        return (folder && folder->isActive()) || (device && device->isActive()) ||
               (mountPoint && mountPoint->isActive());
    }
};

Refused refuse(Refusal how, const std::filesystem::path& folder) {
    Refused refused;
    switch (how) {
    case Refusal::ReadOnlyFolder:
        refused.folder = std::make_unique<testing_support::ReadOnlyFolder>(folder);
        break;
    case Refusal::ReadOnlyDevice:
        refused.device = std::make_unique<testing_support::ReadOnlyMount>(folder);
        break;
    case Refusal::InUse:
        refused.mountPoint =
            std::make_unique<testing_support::Mount>(testing_support::Mount::bind(folder));
        break;
    }
    return refused;
}

// A tap-and-hold on `item` whose menu returns `command` and whose message boxes get `answers`.
void hold(TreeFixture& f, TreeItem item, int command, std::initializer_list<int> answers = {}) {
    f.prompts.answerPopup(command);
    for (const int answer : answers)
        f.prompts.answerMessage(answer);
    f.view().OnContextMenu(f.screenPointOf(item));
}

// The tree's shape with the folders' open or closed pictures and the mark left out.
QString shownEntries(TreeFixture& f) {
    return f.shape().replace(QRegularExpression(":[12]"), ":F").replace(":4", ":3");
}

// The shape a scan of the storage gives now.
QString entriesOnStorage(TreeFixture& f) {
    f.view().Refresh();
    return shownEntries(f);
}

} // namespace

class RefusedStorageTest : public QObject {
    Q_OBJECT

private slots:
    // A{a.pwi, Sub{s.pwi}} B{b.pwi} top.pwi; the refusal is on A, or on the root folder for New
    // Folder and for deleting A from it. `told` is the last message, after any question.
    void aRefusedCommandSaysWhyAndLosesNothing_data() {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("told");
        const QString a = Root + "\\A\\a.pwi";
        const QString folderA = Root + "\\A";
        const QString copied =
            "Note: \n" + Root + "\\top.pwi\ncould not be copied to \n" + Root + "\\A\\top.pwi: ";
        const QString noteReadOnly = QStringLiteral("the note or its folder is read-only");
        const QString folderReadOnly =
            QStringLiteral("the folder or the folder holding it is read-only");
        const QString device = QStringLiteral("the device is read-only");
        const QString inUse = QStringLiteral("it is in use by the system");
        const auto row = [](const char* name, Refusal refusal, Command command,
                            const QString& told) {
            QTest::newRow(name) << int(refusal) << int(command) << told;
        };
        row("delete a note in a read-only folder", Refusal::ReadOnlyFolder, Command::DeleteNote,
            "Note: \n" + a + "\ncould not be moved to the trash: " + noteReadOnly +
                ".\nNothing was deleted.");
        row("delete a folder in a read-only folder", Refusal::ReadOnlyFolder, Command::DeleteFolder,
            "Folder: \n" + folderA + "\ncould not be moved to the trash: " + folderReadOnly +
                ".\nNothing was deleted.");
        // The trash is on another device: the second question is asked, and its Yes fails.
        row("delete a note on a read-only device", Refusal::ReadOnlyDevice, Command::DeleteNote,
            "Note: \n" + a + "\ncould not be deleted: " + device + '.');
        row("delete a folder in use", Refusal::InUse, Command::DeleteFolder,
            "Folder: \n" + folderA + "\ncould not be moved to the trash: " + inUse +
                ".\nNothing was deleted.");
        row("rename a note in a read-only folder", Refusal::ReadOnlyFolder, Command::Rename,
            "Error Renaming!\nNote: \n" + a + "\ncould not be renamed to x.pwi: " + noteReadOnly +
                '.');
        row("rename a note on a read-only device", Refusal::ReadOnlyDevice, Command::Rename,
            "Error Renaming!\nNote: \n" + a + "\ncould not be renamed to x.pwi: " + device + '.');
        row("copy into a read-only folder", Refusal::ReadOnlyFolder, Command::CopyHere,
            copied + noteReadOnly + '.');
        row("copy onto a read-only device", Refusal::ReadOnlyDevice, Command::CopyHere,
            copied + device + '.');
        row("move into a read-only folder", Refusal::ReadOnlyFolder, Command::MoveHere,
            QString(copied).replace("copied", "moved") + noteReadOnly + '.');
        row("new folder in a read-only root folder", Refusal::ReadOnlyFolder, Command::NewFolder,
            "Folder: \n" + Root + "\\New Folder\ncould not be created: " + folderReadOnly + '.');
        row("new folder on a read-only device", Refusal::ReadOnlyDevice, Command::NewFolder,
            "Folder: \n" + Root + "\\New Folder\ncould not be created: " + device + '.');
    }
    void aRefusedCommandSaysWhyAndLosesNothing() {
        QFETCH(int, refusal);
        QFETCH(int, command);
        QFETCH(QString, told);
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\a.pwi", "a");
        f.device.writeFile(Root + "\\A\\Sub\\s.pwi", "s");
        f.device.writeFile(Root + "\\B\\b.pwi", "b");
        f.device.writeFile(Root + "\\top.pwi", "top");
        f.start();
        const Command what = Command(command);
        if (what == Command::CopyHere || what == Command::MoveHere)
            hold(f, f.at("top.pwi"), res::ID_SELECT_NOTE);
        const QString before = shownEntries(f);
        f.prompts.clear();

        const std::filesystem::path root = pf::Device::storageRoot() / "My Documents";
        const bool onRoot = what == Command::NewFolder ||
                            (what == Command::DeleteFolder && Refusal(refusal) != Refusal::InUse);
        Refused refused = refuse(Refusal(refusal), onRoot ? root : root / "A");
        if (!refused.isActive())
            QSKIP("needs the right to mount, or to change a folder's mode");
        switch (what) {
        case Command::DeleteNote:
        case Command::DeleteFolder:
            f.tree().selectItem(f.at(what == Command::DeleteNote ? "A\\a.pwi" : "A"));
            if (Refusal(refusal) == Refusal::ReadOnlyDevice)
                hold(f, f.tree().selectedItem(), res::ID_DELETE, {pf::IdYes, pf::IdYes, pf::IdOk});
            else
                hold(f, f.tree().selectedItem(), res::ID_DELETE, {pf::IdYes, pf::IdOk});
            break;
        case Command::Rename:
            f.prompts.answerMessage(pf::IdOk);
            f.tree().ensureVisible(f.at("A\\a.pwi"));
            QVERIFY(f.editLabel(f.at("A\\a.pwi"), "x.pwi"));
            break;
        case Command::CopyHere:
        case Command::MoveHere:
            hold(f, f.at("A\\a.pwi"),
                 what == Command::CopyHere ? res::ID_COPY_HERE : res::ID_MOVE_HERE, {pf::IdOk});
            break;
        case Command::NewFolder:
            f.prompts.answerMessage(pf::IdOk);
            f.view().NewFolder();
            break;
        }
        QVERIFY(f.prompts.allAnswered());
        const std::vector<pf::MessageRequest> messages = f.prompts.messages();
        QVERIFY(!messages.empty());
        QCOMPARE(messages.back().text, told);
        QCOMPARE(messages.back().buttons, pf::MessageButtons::Ok);

        refused = {};
        QCOMPARE(f.device.readFile(Root + "\\A\\a.pwi"), QByteArray("a"));
        QCOMPARE(f.device.readFile(Root + "\\A\\Sub\\s.pwi"), QByteArray("s"));
        QCOMPARE(f.device.readFile(Root + "\\top.pwi"), QByteArray("top"));
        QVERIFY(!f.device.exists(Root + "\\A\\x.pwi"));
        QVERIFY(!f.device.exists(Root + "\\A\\top.pwi"));
        QVERIFY(!f.device.exists(Root + "\\New Folder"));
        QCOMPARE(shownEntries(f), before);
        QCOMPARE(entriesOnStorage(f), before);
    }

    // Where no trash can be had and the removal for good fails part-way, what went is gone
    // from the tree and what could not be removed stays in it, the open note with it.
    void aFolderRemovedOnlyPartlyShowsWhatIsLeft() {
        TreeFixture f;
        const tree_testing::TrashlessDevice trashless(f);
        if (!trashless.isActive())
            QSKIP("needs the right to mount a file system");
        const std::filesystem::path folder = trashless.folder("A");
        std::filesystem::create_directory(folder / "Sub");
        std::ofstream(folder / "a.pwi") << "a";
        std::ofstream(folder / "Sub" / "s.pwi") << "s";
        f.doc.ActiveFileName = Root + "\\A\\Sub\\s.pwi";
        f.start();
        const testing_support::ReadOnlyMount readOnly(folder / "Sub");
        QVERIFY(readOnly.isActive());
        f.tree().selectItem(f.at("A"));
        f.probe.seen.clear();
        hold(f, f.at("A"), res::ID_DELETE, {pf::IdYes, pf::IdYes, pf::IdOk});

        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.messages().back().text,
                 "Folder: \n" + Root +
                     "\\A\ncould not be deleted: the device is read-only.\nWhat could not be "
                     "deleted is still there.");
        std::ifstream kept(folder / "Sub" / "s.pwi");
        QCOMPARE(std::string(std::istreambuf_iterator<char>(kept), {}), std::string("s"));
        // Which entries go before the failure is the listing's order; the tree shows the rest.
        const QString left = std::filesystem::exists(folder / "a.pwi")
                                 ? QStringLiteral("A:F{Sub:F{s.pwi:3} a.pwi:3}")
                                 : QStringLiteral("A:F{Sub:F{s.pwi:3}}");
        QCOMPARE(shownEntries(f), left);
        // The open note is still there, and still open.
        QCOMPARE(f.doc.ActiveFileName, Root + "\\A\\Sub\\s.pwi");
        QVERIFY(!f.probe.hints().contains(HINT_NOTE_DELETED));
        QCOMPARE(entriesOnStorage(f), left);
    }
};

QTEST_MAIN(RefusedStorageTest)
#include "refused_storage_test.moc"
