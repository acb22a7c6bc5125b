// The open note changed by another program: a save never writes over the other program's
// version (a conflict copy takes the person's), an unmodified pane reloads quietly, and a note
// removed from outside is kept as unsaved and written back only when the person agrees.
#include "PaneHarness.hpp"

#include "platform/storage/AtomicFile.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "res/ResourceIds.hpp"

#include <QScopeGuard>
#include <QScrollBar>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using notepane_testing::PaneHarness;
namespace fs = std::filesystem;

namespace {

const QString Plan = QStringLiteral("\\My Documents\\Plan.pwi");
const QString Copy = QStringLiteral("\\My Documents\\Plan (conflict 2003-03-09 14-05-07).pwi");

void saveNow(PaneHarness& h) {
    QVERIFY(h.frame()->routeCommand(res::ID_FILE_SAVE));
}

} // namespace

class OutsideChangeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        pf::Clock::setSource([] { return pf::LocalTime{2003, 3, 9, 14, 5, 7}; });
    }
    void cleanupTestCase() { pf::Clock::setSource({}); }

    void aNoteOnlyTouchedOrRewrittenAloneIsSavedInPlace() {
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        QVERIFY(h.start());
        h.open(Plan);
        // Same bytes with a new time, as a sync tool may leave them.
        const QByteArray same = h.device.readFile(Plan);
        h.device.writeFile(Plan, same);
        QVERIFY(::utimensat(AT_FDCWD, h.device.host(Plan).c_str(), nullptr, 0) == 0);
        h.type(QStringLiteral("my "));
        saveNow(h);
        QCOMPARE(h.textOf(Plan), QStringLiteral("my plan"));
        // Saved here, then saved again: the pane's own writes are no outside change.
        h.type(QStringLiteral("own "));
        saveNow(h);
        QCOMPARE(h.textOf(Plan), QStringLiteral("my own plan"));
        QVERIFY(!h.device.exists(Copy));
        QVERIFY(h.prompts.asked().empty());
    }

    void aSaveOverAnotherProgramsChangeGoesToAConflictCopy_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("Ctrl+S") << false;
        QTest::newRow("leaving the note") << true;
    }
    void aSaveOverAnotherProgramsChangeGoesToAConflictCopy() {
        QFETCH(bool, leave);
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        h.writeNote(QStringLiteral("\\My Documents\\Other.pwi"), QStringLiteral("other"));
        QVERIFY(h.start());
        h.doc()->AutoSave = 1;
        h.open(Plan);
        h.type(QStringLiteral("mine "));
        h.writeNote(Plan, QStringLiteral("theirs"));
        h.device.writeFile(Copy, "taken"); // a copy of that name exists: it is never replaced
        const QString numbered =
            QStringLiteral("\\My Documents\\Plan (conflict 2003-03-09 14-05-07)(1).pwi");
        h.prompts.answerMessage(pf::IdOk);
        if (leave)
            h.open(QStringLiteral("\\My Documents\\Other.pwi"));
        else
            saveNow(h);
        QCOMPARE(h.textOf(Plan), QStringLiteral("theirs"));
        QCOMPARE(h.device.readFile(Copy), QByteArray("taken"));
        QCOMPARE(h.textOf(numbered), QStringLiteral("mine plan"));
        QCOMPARE(h.messageTexts(),
                 QStringList{"Another program changed the note:\n" + Plan +
                             "\nYour version was saved beside it as:\n" + numbered});
        if (!leave) {
            // The pane now holds the copy: the next save goes there, not over the note.
            QCOMPARE(h.pane()->CurrentPath(), numbered);
            h.type(QStringLiteral("more "));
            saveNow(h);
            QCOMPARE(h.textOf(numbered), QStringLiteral("mine more plan"));
            QCOMPARE(h.textOf(Plan), QStringLiteral("theirs"));
        }
    }

    // Another program's change made after the save looked at the note, in the moment between
    // the written file's sync and its rename, is caught by the last look before the rename.
    void aChangeJustBeforeTheRenameIsNotWrittenOver_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced by a rename") << "rename" << false;
        QTest::newRow("rewritten in place") << "rewrite" << false;
        QTest::newRow("same bytes written again") << "same" << true;
        QTest::newRow("removed: nothing to write over") << "remove" << true;
    }
    void aChangeJustBeforeTheRenameIsNotWrittenOver() {
        QFETCH(QString, change);
        QFETCH(bool, inPlace);
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        QVERIFY(h.start());
        h.open(Plan);
        h.type(QStringLiteral("mine "));
        const QByteArray same = h.device.readFile(Plan);
        const QString syncTemp = QStringLiteral("\\My Documents\\.sync.tmp");
        const fs::path note = h.device.host(Plan);
        int changes = 0;
        const auto unhook = qScopeGuard([] { pf::AtomicFile::setBeforeReplacing({}); });
        pf::AtomicFile::setBeforeReplacing([&](std::string_view target) {
            if (target != "Plan.pwi" || changes++ > 0)
                return;
            if (change == QLatin1String("rename")) {
                h.writeNote(syncTemp, QStringLiteral("theirs"));
                fs::rename(h.device.host(syncTemp), note);
            } else if (change == QLatin1String("rewrite")) {
                h.writeNote(Plan, QStringLiteral("theirs"));
            } else if (change == QLatin1String("same")) {
                h.device.writeFile(Plan, same);
            } else {
                fs::remove(note);
            }
        });
        if (!inPlace)
            h.prompts.answerMessage(pf::IdOk);
        saveNow(h);
        QCOMPARE(changes, 1);
        QVERIFY(h.prompts.allAnswered());
        if (inPlace) {
            QCOMPARE(h.textOf(Plan), QStringLiteral("mine plan"));
            QVERIFY(!h.device.exists(Copy));
            QVERIFY(h.prompts.asked().empty());
            return;
        }
        QCOMPARE(h.textOf(Plan), QStringLiteral("theirs"));
        QCOMPARE(h.textOf(Copy), QStringLiteral("mine plan"));
        QCOMPARE(h.messageTexts(), QStringList{"Another program changed the note:\n" + Plan +
                                               "\nYour version was saved beside it as:\n" + Copy});
        QCOMPARE(h.pane()->CurrentPath(), Copy);
        // The save that stood back leaves no temporary file behind.
        for (const auto& entry : fs::directory_iterator(note.parent_path()))
            QVERIFY2(!entry.path().filename().string().starts_with(".quillery-"),
                     entry.path().c_str());
    }

    // A note with a long name gets a conflict copy whose name fits the file system, with its
    // time whole.
    void conflictCopiesOfLongNamesFitTheFileSystem() {
        PaneHarness h;
        QVERIFY(h.start());
        const QString name(250, QLatin1Char('n'));
        const QString copy = CNotesPreview::ConflictCopyPath(QStringLiteral("\\My Documents\\") +
                                                                 name + QStringLiteral(".pwi"),
                                                             pf::LocalTime{2003, 3, 9, 14, 5, 7});
        const QString file = DevicePath(copy).lastComponent();
        QVERIFY(file.toUtf8().size() <= 255);
        QVERIFY2(file.endsWith(QStringLiteral(" (conflict 2003-03-09 14-05-07).pwi")),
                 qPrintable(file));
        QVERIFY(file.startsWith(QStringLiteral("nnnn")));
    }

    void anUnmodifiedPaneReloadsQuietlyKeepingTheView() {
        PaneHarness h;
        h.writeNote(Plan, QString(QStringLiteral("line\n")).repeated(200));
        QVERIFY(h.start());
        h.open(Plan);
        h.editor()->setZoom(150);
        h.editor()->verticalScrollBar()->setValue(h.editor()->verticalScrollBar()->maximum());
        const int scrolled = h.editor()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        const QString changed = QString(QStringLiteral("new\n")).repeated(200);
        h.writeNote(Plan, changed);
        QTRY_COMPARE(h.editor()->text(2000), changed);
        QCOMPARE(h.editor()->zoom(), 150);
        QCOMPARE(h.editor()->verticalScrollBar()->value(), scrolled);
        QVERIFY(!h.editor()->isModified());
        QCOMPARE(h.pane()->CurrentPath(), Plan);
        QVERIFY(h.prompts.asked().empty());
    }

    void aModifiedPaneIsNotReloaded() {
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        QVERIFY(h.start());
        h.open(Plan);
        h.type(QStringLiteral("mine "));
        pf::ink::InkEditor* editor = h.editor();
        h.writeNote(Plan, QStringLiteral("theirs"));
        // The watcher has seen it (a quiet reload would have had time), the edits stay.
        QTest::qWait(5 * pf::FileWatcher::FoldMs);
        QCOMPARE(h.editor(), editor);
        QCOMPARE(h.editor()->text(100), QStringLiteral("mine plan"));
    }

    // A save that comes before the pane has seen another program rename the note beside
    // itself writes under the new name; what that program wrote into it meanwhile still wins.
    void aSaveAfterAnOutsideRenameGoesToTheNewName_data() {
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("renamed") << false;
        QTest::newRow("renamed and rewritten in place") << true;
    }
    void aSaveAfterAnOutsideRenameGoesToTheNewName() {
        QFETCH(bool, rewritten);
        const QString goals = QStringLiteral("\\My Documents\\Goals.pwi");
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        QVERIFY(h.start());
        h.open(Plan);
        h.type(QStringLiteral("my "));
        fs::rename(h.device.host(Plan), h.device.host(goals));
        if (rewritten) {
            // In place, as the same file: truncated and written anew.
            std::ofstream(h.device.host(goals), std::ios::binary | std::ios::trunc)
                << testing_support::noteBytes(QStringLiteral("theirs")).toStdString();
        }
        if (rewritten)
            h.prompts.answerMessage(pf::IdOk);
        saveNow(h);
        QVERIFY(!h.device.exists(Plan));
        QCOMPARE(h.doc()->ActiveFileName, goals);
        QCOMPARE(h.textOf(goals), rewritten ? QStringLiteral("theirs") : QStringLiteral("my plan"));
        const QString copy =
            QStringLiteral("\\My Documents\\Goals (conflict 2003-03-09 14-05-07).pwi");
        QCOMPARE(h.device.exists(copy), rewritten);
        if (rewritten)
            QCOMPARE(h.textOf(copy), QStringLiteral("my plan"));
        QVERIFY(h.prompts.allAnswered());
        QCOMPARE(h.prompts.asked().size(), std::size_t(rewritten));
    }

    void aNoteRemovedFromOutsideIsKeptAsUnsaved_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("written back") << int(pf::IdYes);
        QTest::newRow("not written back") << int(pf::IdNo);
    }
    void aNoteRemovedFromOutsideIsKeptAsUnsaved() {
        QFETCH(int, answer);
        PaneHarness h;
        h.writeNote(Plan, QStringLiteral("plan"));
        QVERIFY(h.start());
        h.doc()->AutoSave = 1;
        h.open(Plan);
        h.prompts.answerMessage(pf::IdOk);
        fs::remove(h.device.host(Plan));
        QTRY_VERIFY(h.prompts.allAnswered());
        QCOMPARE(h.messageTexts(), QStringList{"Another program removed the note:\n" + Plan +
                                               "\nIts content is kept here, unsaved."});
        QVERIFY(h.editor()->isModified());
        QCOMPARE(h.editor()->text(100), QStringLiteral("plan"));

        h.prompts.answerMessage(answer);
        saveNow(h);
        QCOMPARE(h.messageTexts().last(),
                 "Another program removed the note:\n" + Plan + "\nSave it again?");
        QCOMPARE(h.device.exists(Plan), answer == pf::IdYes);
        QCOMPARE(h.editor()->isModified(), answer != pf::IdYes);
        if (answer == pf::IdYes)
            QCOMPARE(h.textOf(Plan), QStringLiteral("plan"));
    }
};

QTEST_MAIN(OutsideChangeTest)
#include "outside_change_test.moc"
