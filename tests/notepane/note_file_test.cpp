// Loading and saving note files: what reaches the file, CurrentPath and the title, and the
// failures that must leave every file whole.
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/notepane/PaneHarness.hpp"
#include "tests/support/FileSizeLimit.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace notepane_testing;
using pf::ink::NoteContent;

namespace {

// Checks how the note pane moves a note between the editor and its file. The tests call SaveNote
// and LoadNote directly or send the document's hints, then compare the file, CurrentPath, the
// window title and the prompts shown. Where a call is expected to fail, its message box is
// answered in advance. The two kinds of failure end differently: a failed save keeps the pane on
// the note it had, while a failed load leaves it holding none, so that later typing and saving
// reach no file.
const QString Plan = QStringLiteral("\\My Documents\\Work\\Plan.pwi");

// Each stroke has 50 points and starts one unit to the right of the one before, so no two are
// alike. Asking for 200 gives 10,000 points, which is how a test makes a note large.
NoteContent noteWith(const QString& text, int strokes = 0) {
    NoteContent content;
    content.text = text;
    for (int s = 0; s < strokes; ++s) {
        pf::ink::Stroke stroke;
        for (int i = 0; i < 50; ++i)
            stroke.points.push_back({float(s + i), float(i * 2), 1.0f});
        content.strokes.push_back(stroke);
    }
    return content;
}

} // namespace

class NoteFileTest : public QObject {
    Q_OBJECT
private slots:
    void savedNoteLoadsBackAsItWasAndNamesTheTitle() {
        PaneHarness h;
        QVERIFY(h.start());
        h.editor()->setContent(noteWith(QStringLiteral("Shopping\nmilk"), 2));
        // The folder must be there before the save, since saving into a missing folder fails.
        h.device.makeFolder(QStringLiteral("\\My Documents\\Work"));
        QVERIFY(h.pane()->SaveNote(Plan));
        QCOMPARE(h.pane()->CurrentPath(), Plan);
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Plan.pwi"));
        // The file holds exactly what the editor streams out.
        QCOMPARE(h.readNote(Plan), h.editor()->content());

        // The save has already set the right title, so it is overwritten here; otherwise a load
        // that set none would pass.
        h.frame()->setWindowTitle(QStringLiteral("other"));
        QVERIFY(h.pane()->LoadNote(Plan));
        QCOMPARE(h.editor()->content().text, QStringLiteral("Shopping\nmilk"));
        QCOMPARE(h.editor()->content().strokes.size(), size_t(2));
        QVERIFY(!h.editor()->isModified());
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Plan.pwi"));
        QVERIFY(h.prompts.asked().empty());
    }

    void emptyFileLoadsAsAnEmptyNote() {
        PaneHarness h;
        QVERIFY(h.start());
        const QString empty = QStringLiteral("\\My Documents\\Empty.pwi");
        // No bytes at all count as an empty note, unlike bytes that are not a note, which are
        // refused.
        h.device.writeFile(empty, QByteArray());
        QVERIFY(h.pane()->LoadNote(empty));
        QCOMPARE(h.editor()->textLength(), 0);
        QCOMPARE(h.pane()->CurrentPath(), empty);
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Empty.pwi"));
    }

    void shorterNoteOverALongerOneLeavesNothingOfIt() {
        PaneHarness h;
        QVERIFY(h.start());
        h.writeNote(Plan, noteWith(QString(5000, QLatin1Char('x')), 20));
        const qsizetype longer = h.device.readFile(Plan).size();
        h.editor()->setContent(noteWith(QStringLiteral("short")));
        QVERIFY(h.pane()->SaveNote(Plan));
        // The size is compared as well as the text, because a decoder might read the short note
        // and pass over an old tail behind it.
        QVERIFY(h.device.readFile(Plan).size() < longer);
        QCOMPARE(h.textOf(Plan), QStringLiteral("short"));
    }

    void pathWithoutBackslashIsNoStoragePath() {
        PaneHarness h;
        QVERIFY(h.start());
        // One answer for each of the two calls below, as both fail and show a message.
        h.prompts.answerMessage(pf::IdOk);
        h.prompts.answerMessage(pf::IdOk);
        QVERIFY(!h.pane()->SaveNote(QStringLiteral("Loose.pwi")));
        QVERIFY(!h.pane()->LoadNote(QStringLiteral("Loose.pwi")));
        QCOMPARE(h.messageTexts(), QStringList({QStringLiteral("Could not save Note"),
                                                QStringLiteral("Could not open Note")}));
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("Quillery"));
        // Were it loaded, its title would be "QX-" and the whole path.
        QCOMPARE(CNotesPreview::TitleFor(QStringLiteral("Loose.pwi")),
                 QStringLiteral("QX-Loose.pwi"));
        QCOMPARE(CNotesPreview::TitleFor(Plan), QStringLiteral("QX-Plan.pwi"));
    }

    // Failures of a save: the message, nothing written, CurrentPath and the title kept.
    void failedSaveChangesNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("unwritableFolder");
        // The folder Gone is never made: a save reports the failure and does not create folders on
        // the way.
        QTest::newRow("missing folder") << QStringLiteral("\\My Documents\\Gone\\a.pwi") << false;
        // The colon is refused for a file that does not exist yet. A file already there under such
        // a name can be saved, as a later test shows.
        QTest::newRow("refused name") << QStringLiteral("\\My Documents\\a:b.pwi") << false;
        QTest::newRow("unwritable folder") << QStringLiteral("\\My Documents\\RO\\a.pwi") << true;
    }
    void failedSaveChangesNothing() {
        QFETCH(QString, path);
        QFETCH(bool, unwritableFolder);
        if (unwritableFolder && ::geteuid() == 0)
            QSKIP("permissions do not hold for root");
        PaneHarness h;
        QVERIFY(h.start());
        h.writeNote(Plan, QStringLiteral("plan"));
        // Gives the pane a path and a title to lose, so the checks below can tell that the failed
        // save kept them.
        QVERIFY(h.pane()->LoadNote(Plan));
        if (unwritableFolder) {
            h.device.makeFolder(QStringLiteral("\\My Documents\\RO"));
            // The folder can still be listed and entered, but no file can be created in it.
            std::filesystem::permissions(h.device.host(QStringLiteral("\\My Documents\\RO")),
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
        }
        h.prompts.answerMessage(pf::IdOk);
        QVERIFY(!h.pane()->SaveNote(path));
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not save Note")});
        QCOMPARE(h.prompts.messages().front().buttons, pf::MessageButtons::Ok);
        QCOMPARE(h.pane()->CurrentPath(), Plan);
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Plan.pwi"));
        QVERIFY(!h.device.exists(path));
    }

    void writeFailingInsideTheStreamKeepsTheOldFileWhole() {
        PaneHarness h;
        QVERIFY(h.start());
        h.writeNote(Plan, QStringLiteral("the earlier plan"));
        const QByteArray before = h.device.readFile(Plan);
        QVERIFY(h.pane()->LoadNote(Plan));
        // Large enough to need many writes, most of them past the limit.
        h.editor()->setContent(noteWith(QString(200000, QLatin1Char('y')), 200));
        h.prompts.answerMessage(pf::IdOk);
        // Starts as true, so that only the answer of SaveNote can make the check below pass.
        bool saved = true;
        {
            // The limit holds just for the save. It ends with the block, before the test looks at
            // the files again.
            testing_support::FileSizeLimit limit(16 * 1024);
            saved = h.pane()->SaveNote(Plan);
        }
        QVERIFY(!saved);
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not save Note")});
        // The old bytes can survive only if the new ones are not written over them before they are
        // complete.
        QCOMPARE(h.device.readFile(Plan), before);
        QCOMPARE(h.pane()->CurrentPath(), Plan);
        // No temporary file is left beside it.
        int files = 0;
        // Counts the regular files in the folder, where only Plan.pwi may remain.
        for (const auto& entry : std::filesystem::directory_iterator(
                 h.device.host(QStringLiteral("\\My Documents\\Work"))))
            files += entry.is_regular_file();
        QCOMPARE(files, 1);
    }

    // A note that could not be opened leaves the pane holding no note, so nothing written next
    // can land in the note shown before or in the file that failed.
    void noteThatCannotBeOpenedIsHeldByNoOne_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a note") << QByteArray("GIF89a, not a note at all") << true;
        // A real note short of its last ten bytes: it begins as it should and fails only later in
        // the reading, unlike the row above, which is wrong from its first byte.
        QByteArray truncated = *pf::ink::NoteCodec::encode(noteWith(QStringLiteral("t"), 3));
        truncated.chop(10);
        QTest::newRow("damaged note") << truncated << true;
    }
    void noteThatCannotBeOpenedIsHeldByNoOne() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        PaneHarness h;
        QVERIFY(h.start());
        const QString bad = QStringLiteral("\\My Documents\\Bad.pwi");
        if (exists)
            h.device.writeFile(bad, bytes);
        h.writeNote(Plan, QStringLiteral("plan"));
        // A good note is loaded first, so that its text, path and title are there for the failed
        // load to clear.
        QVERIFY(h.pane()->LoadNote(Plan));
        h.prompts.answerMessage(pf::IdOk);
        QVERIFY(!h.pane()->LoadNote(bad));
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not open Note")});
        QCOMPARE(h.editor()->textLength(), 0);
        QCOMPARE(h.pane()->CurrentPath(), QString());
        QCOMPARE(h.frame()->windowTitle(), h.frame()->createdTitle());
        QVERIFY(h.editor()->isReadOnly());

        // The pane takes no writing, and nothing is saved over either file.
        h.type(QStringLiteral("scribble"));
        QCOMPARE(h.editor()->textLength(), 0);
        h.writeNote(QStringLiteral("\\My Documents\\Next.pwi"), QStringLiteral("next"));
        // Moving to another note is when the pane would save the one it holds. Holding none, it
        // must write neither to Plan nor to the file that failed.
        h.open(QStringLiteral("\\My Documents\\Next.pwi"));
        QCOMPARE(h.textOf(Plan), QStringLiteral("plan"));
        QCOMPARE(h.device.readFile(bad), bytes);
        // For the missing file this shows that the failed load did not create it.
        QCOMPARE(h.device.exists(bad), exists);
        // The one prompt is the message of the failed load; opening the next note asked nothing.
        QCOMPARE(h.prompts.asked().size(), size_t(1));
    }

    // A note named on another machine with what the handheld refused is listed, opened and
    // saved under its own name.
    void noteNamedElsewhereIsListedOpenedAndSaved() {
        PaneHarness h;
        const QString meeting = QStringLiteral("\\My Documents\\Meeting 10:30.pwi");
        // Folder and file are made before the program starts, so they are already there when the
        // tree is first filled.
        h.device.makeFolder(QStringLiteral("\\My Documents"));
        {
            // Written through the host's file system, as another machine would do it. The block
            // closes the stream, so all the bytes are in the file before the program starts.
            std::ofstream out(h.device.host(QStringLiteral("\\My Documents")) /
                              "Meeting 10:30.pwi");
            const QByteArray bytes =
                *pf::ink::NoteCodec::encode(noteWith(QStringLiteral("agenda")));
            out.write(bytes.constData(), bytes.size());
        }
        QVERIFY(h.start());
        pf::TreeControl& tree = h.app.treeControl();
        bool listed = false;
        // Goes from the first child along its siblings, so just that one level of the tree is
        // searched.
        for (pf::TreeItem i = tree.firstChild(); i; i = tree.nextSibling(i))
            listed = listed || tree.itemText(i) == QStringLiteral("Meeting 10:30.pwi");
        QVERIFY(listed);
        QVERIFY(h.pane()->LoadNote(meeting));
        QCOMPARE(h.editor()->content().text, QStringLiteral("agenda"));
        // After loading, the cursor stands at the start of the text, so the typed word comes
        // before "agenda".
        h.type(QStringLiteral("new "));
        QVERIFY(h.pane()->SaveNote(meeting));
        QCOMPARE(h.textOf(meeting), QStringLiteral("new agenda"));
    }

    void fileLargerThanANoteIsRefusedWhole() {
        PaneHarness h;
        QVERIFY(h.start());
        const QString huge = QStringLiteral("\\My Documents\\x.pwi");
        // The file begins as a valid note, so its first bytes give no reason to refuse it. It then
        // grows to 2,147,483,648 bytes, one more than a signed 32-bit number can hold.
        h.device.writeFile(huge, *pf::ink::NoteCodec::encode(noteWith(QStringLiteral("x"))));
        // Sparse: two gigabytes that take no room on the disk.
        std::filesystem::resize_file(h.device.host(huge), std::uintmax_t{2} << 30);
        h.prompts.answerMessage(pf::IdOk);
        QVERIFY(!h.pane()->LoadNote(huge));
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not open Note")});
        // Refusing the file must not cut it short either.
        QCOMPARE(std::filesystem::file_size(h.device.host(huge)), std::uintmax_t{2} << 30);
    }

    // The tree renames the file that failed (it is still the active note): the pane, holding
    // no note, must not take the new path and save the empty editor over it.
    void renamingANoteThatCannotBeOpenedGivesThePaneNoNote() {
        PaneHarness h;
        QVERIFY(h.start());
        const QString bad = QStringLiteral("\\My Documents\\Bad.pwi");
        const QString renamed = QStringLiteral("\\My Documents\\Renamed.pwi");
        const QByteArray bytes("GIF89a, not a note at all");
        h.device.writeFile(bad, bytes);
        h.prompts.answerMessage(pf::IdOk);
        h.open(bad);
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not open Note")});
        // The file is moved first, then the document gets the new path, and the hint comes last,
        // so that whoever receives it finds both already in place.
        QVERIFY(pf::Storage::move(bad, renamed));
        h.doc()->ActiveFileName = renamed;
        h.send(HINT_NOTE_RENAMED);
        QCOMPARE(h.pane()->CurrentPath(), QString());
        h.type(QStringLiteral("scribble"));
        // An explicit save with no note held must do nothing: the file keeps its bytes, and no
        // second message appears.
        h.send(HINT_SAVE_NOTE);
        QCOMPARE(h.prompts.asked().size(), size_t(1));
        QCOMPARE(h.device.readFile(renamed), bytes);
    }
};

QTEST_MAIN(NoteFileTest)
#include "note_file_test.moc"
