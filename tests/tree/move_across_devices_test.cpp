// Move Here into a folder that a link puts on another file system: the note is copied there
// and removed where it was only once the copy is durable. A copy that fails removes nothing;
// a removal that fails leaves the note in both places, and the tree and the message say so.
#include "TreeFixture.hpp"

#include "res/ResourceIds.hpp"
#include "tests/support/Mount.hpp"
#include "tests/support/ReadOnlyFolder.hpp"

#include <QRegularExpression>
#include <filesystem>

using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

const QString Root = TreeFixture::Root;

// A tap-and-hold on `item` whose menu returns `command`, and whose message, if any, gets Ok.
void hold(TreeFixture& f, TreeItem item, int command, bool told) {
    f.prompts.answerPopup(command);
    if (told)
        f.prompts.answerMessage(pf::IdOk);
    f.view().OnContextMenu(f.screenPointOf(item));
}

// The tree's shape with the folders' open or closed pictures and the mark left out.
QString shownEntries(TreeFixture& f) {
    return f.shape().replace(QRegularExpression(":[12]"), ":F").replace(":4", ":3");
}

} // namespace

class MoveAcrossDevicesTest : public QObject {
    Q_OBJECT

private slots:
    // A{a.pwi} and Elsewhere, a link to a tmpfs of the test's own; A\a.pwi is open and marked,
    // then moved into Elsewhere.
    void aMoveAcrossDevicesCopiesThenRemoves_data() {
        QTest::addColumn<QString>("size"); // of the other file system
        QTest::addColumn<bool>("sourceReadOnly");
        QTest::addColumn<QString>("told"); // empty: moved
        const QString from = Root + "\\A\\a.pwi";
        const QString to = Root + "\\Elsewhere\\a.pwi";
        QTest::newRow("moved") << "1m" << false << QString();
        QTest::newRow("target full") << "64k" << false
                                     << "Note: \n" + from + "\ncould not be moved to \n" + to +
                                            ": no space left on the device.";
        QTest::newRow("original cannot be removed")
            << "1m" << true
            << "Note: \n" + from + "\nwas copied to \n" + to +
                   " but could not be removed where it was: the note or its folder is "
                   "read-only. It is now in both places.";
    }
    void aMoveAcrossDevicesCopiesThenRemoves() {
        QFETCH(QString, size);
        QFETCH(bool, sourceReadOnly);
        QFETCH(QString, told);
        TreeFixture f;
        QTemporaryDir elsewhere;
        const testing_support::Mount other =
            testing_support::Mount::tmpfs(elsewhere.path().toStdString(), size.toStdString());
        if (!other.isActive())
            QSKIP("no right to mount a file system of the test's own");
        const QString from = Root + "\\A\\a.pwi";
        const QString to = Root + "\\Elsewhere\\a.pwi";
        const QByteArray bytes(256 * 1024, 'n');
        f.device.writeFile(from, bytes);
        std::filesystem::create_directory_symlink(elsewhere.path().toStdString(),
                                                  f.device.host(Root + "\\Elsewhere"));
        f.doc.ActiveFileName = from;
        f.doc.ShowAllFolders = 1; // Elsewhere is empty
        f.start();
        hold(f, f.at("A\\a.pwi"), res::ID_SELECT_NOTE, false);
        f.tree().ensureVisible(f.at("A\\a.pwi"));
        {
            std::unique_ptr<testing_support::ReadOnlyFolder> readOnly;
            if (sourceReadOnly) {
                readOnly =
                    std::make_unique<testing_support::ReadOnlyFolder>(f.device.host(Root + "\\A"));
                if (!readOnly->isActive())
                    QSKIP("the folder cannot be made read-only here");
            }
            hold(f, f.at("Elsewhere"), res::ID_MOVE_HERE, !told.isEmpty());
        }

        QVERIFY(f.prompts.allAnswered());
        if (told.isEmpty())
            QVERIFY(f.prompts.messages().empty());
        else
            QCOMPARE(f.prompts.messages().back().text, told);
        const bool copied = size == "1m";
        const bool removed = copied && !sourceReadOnly;
        QCOMPARE(f.device.exists(from), !removed);
        if (!removed)
            QCOMPARE(f.device.readFile(from), bytes);
        QCOMPARE(f.device.exists(to), copied);
        if (copied)
            QCOMPARE(f.device.readFile(to), bytes);
        QCOMPARE(f.doc.ActiveFileName, copied ? to : from); // the item moved to is selected
        QCOMPARE(bool(f.item(to)), copied);
        QCOMPARE(bool(f.item(from)), !removed);
        QVERIFY(f.doc.Marked.MarkedNotePath.isEmpty());
        // The tree shows what a fresh scan of the storage shows.
        const QString shown = shownEntries(f);
        f.view().Refresh();
        QCOMPARE(shown, shownEntries(f));
    }
};

QTEST_MAIN(MoveAcrossDevicesTest)
#include "move_across_devices_test.moc"
