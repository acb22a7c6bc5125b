// A note that can be neither saved nor kept in a recovery copy (a full disk, a read-only
// device): its changes stay in the pane, the tree keeps its selection, the message says why,
// and Close asks before they go.
#include "platform/device/Device.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/notepane/PaneHarness.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/ReadOnlyMount.hpp"

#include <QDir>
#include <memory>

using namespace notepane_testing;

namespace {

const QString A = QStringLiteral("\\My Documents\\A.pwi");
const QString B = QStringLiteral("\\My Documents\\B.pwi");

// The tree's item with the text `name`, anywhere below `parent`.
pf::TreeItem itemNamed(pf::TreeControl& tree, const QString& name, pf::TreeItem parent = {}) {
    for (pf::TreeItem item = tree.firstChild(parent); item; item = tree.nextSibling(item)) {
        if (tree.itemText(item) == name)
            return item;
        if (const pf::TreeItem below = itemNamed(tree, name, item))
            return below;
    }
    return {};
}

// The recovery copies (each with a file beside it that names its note).
QStringList recovered() {
    return QDir(QString::fromStdString(pf::Device::recoveryFolder().string()))
        .entryList({QStringLiteral("*.pwi")}, QDir::Files);
}

// What makes every write of the device fail: a limit on the size of the files written, or
// the device folder mounted read-only.
class Unwritable {
public:
    enum Kind { DiskFull, ReadOnly };
    Unwritable(Kind kind, const std::filesystem::path& device) {
        if (kind == DiskFull)
            limit_ = std::make_unique<testing_support::FileSizeLimit>(4096);
        else
            mount_ = std::make_unique<testing_support::ReadOnlyMount>(device);
    }
    bool isActive() const { return limit_ || mount_->isActive(); }
    void lift() {
        limit_.reset();
        mount_.reset();
    }

private:
    std::unique_ptr<testing_support::FileSizeLimit> limit_;
    std::unique_ptr<testing_support::ReadOnlyMount> mount_;
};

} // namespace

class UnsavableNoteTest : public QObject {
    Q_OBJECT
private slots:
    void changesThatCannotBeWrittenStayInThePane_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << int(Unwritable::DiskFull)
                                   << QStringLiteral("the note is larger than the device takes");
        QTest::newRow("read-only device")
            << int(Unwritable::ReadOnly) << QStringLiteral("the device is read-only");
    }
    void changesThatCannotBeWrittenStayInThePane() {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        pf::TreeControl& tree = h.app.treeControl();
        const pf::TreeItem itemA = itemNamed(tree, QStringLiteral("A.pwi"));
        const pf::TreeItem itemB = itemNamed(tree, QStringLiteral("B.pwi"));
        QVERIFY(itemA && itemB);
        tree.selectItem(itemA);
        QCOMPARE(h.pane()->CurrentPath(), A);
        // Larger than the limit on written files, so neither the note nor its copy fits.
        const QString edits = QString(20000, QLatin1Char('e'));
        h.type(QStringLiteral("x"));
        h.editor()->setContent({.text = edits});
        h.editor()->setModified(true);
        const QByteArray before = h.device.readFile(A);

        Unwritable unwritable(Unwritable::Kind(kind), h.device.folder());
        if (!unwritable.isActive())
            QSKIP("read-only mounts are not available here");
        h.prompts.answerMessage(pf::IdYes);
        h.prompts.answerMessage(pf::IdOk);
        tree.selectItem(itemB);
        QCOMPARE(h.messageTexts(),
                 QStringList({QStringLiteral("Save Note:\n") + A,
                              QStringLiteral("Could not save Note: ") + reason + ".\n" + A +
                                  QStringLiteral("\nNo copy of it could be kept either: the "
                                                 "note stays open with its changes.")}));
        QCOMPARE(tree.selectedItem(), itemA);
        QCOMPARE(h.pane()->CurrentPath(), A);
        QCOMPARE(h.doc()->ActiveFileName, A);
        QCOMPARE(h.editor()->content().text, edits);
        QVERIFY(h.editor()->isModified());
        QVERIFY(recovered().isEmpty());

        // Close asks before the changes go; kept open, the window comes back.
        h.prompts.answerMessage(pf::IdYes);
        h.prompts.answerMessage(pf::IdOk);
        h.prompts.answerMessage(pf::IdNo);
        h.app.close();
        QVERIFY(h.prompts.allAnswered());
        QCOMPARE(h.prompts.messages().back().text,
                 QStringLiteral("The changes to the note could not be saved, and no copy of "
                                "them could be kept. Close Quillery and discard them?"));
        QVERIFY(h.frame());
        QVERIFY(h.frame()->isVisible());
        QCOMPARE(h.editor()->content().text, edits);

        // With room again the same close saves them.
        unwritable.lift();
        h.prompts.answerMessage(pf::IdYes);
        h.app.close();
        QVERIFY(h.prompts.allAnswered());
        QCOMPARE(h.textOf(A), edits);
        QVERIFY(before != h.device.readFile(A));
    }

    void aCopyThatCouldBeKeptIsNamedAndTheNoteIsLeft() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("kept "));
        // The note's own file cannot be replaced; the recovery folder takes the copy.
        QVERIFY(std::filesystem::exists(h.device.host(A)));
        std::filesystem::permissions(h.device.host(A), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read);
        h.prompts.answerMessage(pf::IdYes);
        h.prompts.answerMessage(pf::IdOk);
        h.open(B);
        const QStringList copies = recovered();
        QCOMPARE(copies.size(), 1);
        const QString copy =
            QDir(QString::fromStdString(pf::Device::recoveryFolder().string())).filePath(copies[0]);
        QCOMPARE(h.messageTexts().last(),
                 "Could not save Note: the note or its folder is read-only.\n" + A +
                     "\nA copy of it was kept in " + copy);
        QCOMPARE(h.pane()->CurrentPath(), B);
        QCOMPARE(h.textOf(A), QStringLiteral("a"));
        QVERIFY(!h.doc()->NoteHeld);
    }
};

QTEST_MAIN(UnsavableNoteTest)
#include "unsavable_note_test.moc"
