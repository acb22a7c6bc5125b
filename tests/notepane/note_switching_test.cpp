// Which note the pane holds and when it is saved: the reactions to each hint, the question,
// auto-save, first-line names, new notes, the preview zoom and closing.
#include "notepane/NewNoteSettings.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/notepane/PaneHarness.hpp"
#include "tests/support/ReadOnlyFolder.hpp"

#include <QDir>

using namespace notepane_testing;

namespace {

const QString Docs = QStringLiteral("\\My Documents");
const QString A = QStringLiteral("\\My Documents\\A.pwi");
const QString B = QStringLiteral("\\My Documents\\B.pwi");
// Stands for the automatic path a new note starts with. No test puts a file there beforehand, so
// one found at this path was saved by the pane.
const QString Auto = QStringLiteral("\\My Documents\\My Documents0309.pwi");

// Docs has no backslash at its end, so one is put in here. The name may itself hold a folder:
// doc("Work\\Plan.pwi") lies one level deeper.
QString doc(const QString& name) {
    return Docs + QLatin1Char('\\') + name;
}

// The recovery folder's files, by name.
// The recovery copies, without the files beside them that name their notes.
QStringList recovered() {
    // The files beside the copies end in .pwi.origin, which the pattern *.pwi does not match. If
    // the recovery folder does not exist the list is empty, which also means that nothing was
    // recovered.
    return QDir(QString::fromStdString(pf::Device::recoveryFolder().string()))
        .entryList({QStringLiteral("*.pwi")}, QDir::Files, QDir::Name);
}

} // namespace

// Each test sets up notes, starts the pane through its own PaneHarness, changes settings on the
// document, sends hints or commands, and then compares editor, storage and prompts. An answer has
// to be queued with answerMessage before the step that asks for it.
class NoteSwitchingTest : public QObject {
    Q_OBJECT
private slots:
    void leavingAModifiedNoteAsksAndSavesOnYes_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(pf::IdYes);
        QTest::newRow("no") << int(pf::IdNo);
    }
    void leavingAModifiedNoteAsksAndSavesOnYes() {
        QFETCH(int, answer);
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.open(A);
        // Typing goes in at the start of an opened note, so "a" becomes "more a". Many expected
        // texts below rest on this.
        h.type(QStringLiteral("more "));
        h.prompts.answerMessage(answer);
        h.open(B);
        QCOMPARE(h.prompts.messages().size(), size_t(1));
        const pf::MessageRequest asked = h.prompts.messages().front();
        QCOMPARE(asked.text, QStringLiteral("Save Note:\n") + A);
        QCOMPARE(asked.buttons, pf::MessageButtons::YesNo);
        QCOMPARE(asked.icon, pf::MessageIcon::Question);
        QCOMPARE(asked.caption, pf::Prompts::caption());
        // No leaves the stored note as it was. The checks after this one hold for both answers:
        // declining the save does not keep the user from moving on to B.
        QCOMPARE(h.textOf(A), answer == pf::IdYes ? QStringLiteral("more a") : QStringLiteral("a"));
        QCOMPARE(h.pane()->CurrentPath(), B);
        QCOMPARE(h.editor()->content().text, QStringLiteral("b"));
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-B.pwi"));
    }

    void noQuestionWithoutChangesOrWithoutAPath() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.open(A);
        h.open(B); // not modified
        // Modified, but with a path too short to name a note.
        h.newNote(QStringLiteral("\\a"));
        h.type(QStringLiteral("lost"));
        h.open(A);
        h.newNote(QString()); // as after a root change
        h.type(QStringLiteral("lost too"));
        h.send(HINT_SAVE_NOTE);
        h.open(B);
        // No answer was queued above, since neither an unmodified note nor one without a usable
        // path may bring up a question.
        QVERIFY(h.prompts.asked().empty());
        // The text must not be written silently either, just because nobody was asked.
        QVERIFY(!h.device.exists(QStringLiteral("\\a")));
    }

    void autoSaveAsksNothingOnAnyOccasion() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.doc()->AutoSave = 1;
        h.open(A);
        h.type(QStringLiteral("1"));
        h.open(B); // HINT_OPEN_NOTE
        QCOMPARE(h.textOf(A), QStringLiteral("1a"));
        h.type(QStringLiteral("2"));
        // This hint saves without leaving the note: B stays open and the next typing goes on in
        // the same editor.
        h.send(HINT_SAVE_NOTE);
        QCOMPARE(h.textOf(B), QStringLiteral("2b"));
        h.type(QStringLiteral("3"));
        h.newNote(Auto); // HINT_NEW_NOTE
        // The caret stayed behind the 2 during the save, so the 3 lands after it and "2b" becomes
        // "23b". A save that reloaded the note would have put the caret elsewhere.
        QCOMPARE(h.textOf(B), QStringLiteral("23b"));
        h.type(QStringLiteral("4"));
        h.app.close(); // the document's HINT_SAVE_NOTE, then the pane's destruction
        QCOMPARE(h.textOf(Auto), QStringLiteral("4"));
        QVERIFY(h.prompts.asked().empty());
    }

    void saveNoteHintClearsTheFlagWhateverTheAnswer() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        h.prompts.answerMessage(pf::IdNo);
        h.send(HINT_SAVE_NOTE);
        // No drops the modified flag but not the text: the editor still shows "xa" while the file
        // holds "a".
        QVERIFY(!h.editor()->isModified());
        QCOMPARE(h.editor()->content().text, QStringLiteral("xa"));
        h.send(HINT_SAVE_NOTE); // the same changes are not asked about again
        QCOMPARE(h.prompts.asked().size(), size_t(1));
        QCOMPARE(h.textOf(A), QStringLiteral("a"));
    }

    void closingAsksAtMostOnce() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        h.prompts.answerMessage(pf::IdYes);
        // A QPointer turns null when its object is deleted, so the check after close() proves that
        // the window was destroyed and not merely hidden.
        QPointer<CMainFrame> frame = h.frame();
        h.app.close();
        QVERIFY(frame.isNull());
        // Closing passes two points that can save, the document's hint and the pane's destruction.
        // The first clears the modified flag, so the second finds nothing to ask about.
        QCOMPARE(h.prompts.asked().size(), size_t(1));
        QCOMPARE(h.textOf(A), QStringLiteral("xa"));
    }

    void renamedNoteIsNeitherSavedNorReloaded() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        QVERIFY(h.editor()->isModified());
        // Kept to show that the hint goes on with the same editor; loading the note anew would
        // lose the unsaved x.
        pf::ink::InkEditor* before = h.editor();
        // The order matters: the file is moved first, then the document gets the new path, then
        // the hint tells the pane to take that path over.
        QVERIFY(pf::Storage::move(A, B));
        h.doc()->ActiveFileName = B;
        h.send(HINT_NOTE_RENAMED);
        QCOMPARE(h.editor(), before);
        QVERIFY(h.editor()->isModified());
        QCOMPARE(h.pane()->CurrentPath(), B);
        QVERIFY(h.prompts.asked().empty());
        // The moved file still holds the old text, which shows that the rename did not save the
        // typed x on the way.
        QCOMPARE(h.textOf(B), QStringLiteral("a"));
        // The next save goes to the new path.
        h.prompts.answerMessage(pf::IdYes);
        h.send(HINT_SAVE_NOTE);
        QCOMPARE(h.textOf(B), QStringLiteral("xa"));
        // A save that still used the old path would bring A back as a second copy.
        QVERIFY(!h.device.exists(A));
    }

    void initialUpdateOpensTheActiveNoteOnlyWhenSomethingIsThere_data() {
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("opens");
        QTest::newRow("note") << A << true;
        // B is never written, so this row names a note that is not in storage.
        QTest::newRow("missing") << B << false;
        QTest::newRow("empty") << QString() << false;
    }
    void initialUpdateOpensTheActiveNoteOnlyWhenSomethingIsThere() {
        QFETCH(QString, active);
        QFETCH(bool, opens);
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        {
            // The settings have to be in the registry before start(), which opens the active note
            // from them. The inner block closes the key first.
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            key.WriteString(QStringLiteral("ActiveFileName"), active);
            key.WriteString(QStringLiteral("PreviewNoteZoom"), QStringLiteral("150%"));
        }
        QVERIFY(h.start());
        QVERIFY(h.editor());
        QCOMPARE(h.pane()->CurrentPath(), opens ? A : QString());
        QCOMPARE(h.editor()->content().text, opens ? QStringLiteral("a") : QString());
        // The preview zoom of 150 is applied only along with an opened note. Without one the empty
        // editor stays at 100.
        QCOMPARE(h.editor()->zoom(), opens ? 150 : 100);
        QVERIFY(!h.editor()->isModified());
        QVERIFY(!h.pane()->IsNewNote());
        // A missing active note is passed over silently at start; it brings up no message that it
        // could not be opened.
        QVERIFY(h.prompts.asked().empty());
    }

    void previewZoom_data() {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<int>("zoom");
        QTest::newRow("None keeps the note's own") << QStringLiteral("None") << 300;
        QTest::newRow("75%") << QStringLiteral("75%") << 75;
        QTest::newRow("200") << QStringLiteral("200") << 200;
        // Only the exact spelling None keeps the note's own 300. This text is read as a zoom
        // instead and, having no digits, ends up at 10.
        QTest::newRow("none, lower case, is no None") << QStringLiteral("none") << 10;
    }
    void previewZoom() {
        QFETCH(QString, preview);
        QFETCH(int, zoom);
        PaneHarness h;
        pf::ink::NoteContent content;
        // Differs from each zoom expected of a preview setting, so a result of 300 can only come
        // from the note itself.
        content.zoom = 300;
        h.writeNote(A, content);
        QVERIFY(h.start());
        h.doc()->PreviewNoteZoom = preview;
        h.open(A);
        QCOMPARE(h.editor()->zoom(), zoom);
        // Applying the preview zoom must not count as a change, or merely looking at a note would
        // lead to the save question.
        QVERIFY(!h.editor()->isModified());
    }

    // First-line names of a new note left by HINT_OPEN_NOTE.
    void newNoteIsNamedAfterItsFirstLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named"); // empty: keeps its automatic name
        QTest::newRow("Shopping") << QStringLiteral("Shopping\nmilk") << doc("Shopping.pwi");
        // Empty lines are skipped, so the name comes from the first line that has text, not
        // strictly from the first line.
        QTest::newRow("empty lines first") << QStringLiteral("\n\nList\nx") << doc("List.pwi");
        // A question mark ends the token just as a line end does, so " today" is lost from the
        // name.
        QTest::newRow("question mark") << QStringLiteral("Call Bob? today") << doc("Call Bob.pwi");
        QTest::newRow("apostrophe") << QStringLiteral("Bob's list") << doc("Bob.pwi");
        // Exactly 50 characters, ending in a Z that occurs nowhere else, so a name cut one too
        // short is easy to spot.
        const QString fifty = QStringLiteral("0123456789abcdefghij0123456789ABCDEFGHIJ012345678Z");
        QTest::newRow("50 characters") << fifty << doc(fifty + QStringLiteral(".pwi"));
        // The 51st character is cut off; a long line still gives a name.
        QTest::newRow("51 characters")
            << fifty + QLatin1Char('!') << doc(fifty + QStringLiteral(".pwi"));
        // Each character here is a separator, so the token is empty and there is nothing to name
        // the note after.
        QTest::newRow("separators only") << QStringLiteral("\n'\"?\\\n") << QString();
        // The colon is no separator, so the token is "a:b". The storage refuses that name, and the
        // automatic one stays.
        QTest::newRow("unstorable") << QStringLiteral("a:b\nc") << QString();
    }
    void newNoteIsNamedAfterItsFirstLine() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.newNote(Auto);
        QVERIFY(h.pane()->IsNewNote());
        h.type(text);
        h.prompts.answerMessage(pf::IdYes);
        // Leaving the note names it first and saves it second, so the question below already shows
        // the new name.
        h.open(A);
        const QString saved = named.isEmpty() ? Auto : named;
        QCOMPARE(h.prompts.messages().front().text, QStringLiteral("Save Note:\n") + saved);
        QCOMPARE(h.textOf(saved), text);
        if (named.isEmpty()) {
            QVERIFY(!h.probe.hints.contains(HINT_NOTE_NAMED));
            QCOMPARE(h.doc()->NamedNotePath, QString());
        } else {
            // The automatic path never got a file: the note was saved straight under its new name,
            // not saved and then moved.
            QVERIFY(!h.device.exists(Auto));
            QCOMPARE(h.doc()->NamedNotePath, named);
            // The tree hears the name before the question shows.
            const qsizetype at = h.probe.hints.indexOf(HINT_NOTE_NAMED);
            // indexOf gives -1 when the hint was not sent. QVERIFY then leaves the test before
            // that value is used as an index.
            QVERIFY(at >= 0);
            // The probe's lists run in step: the entry at the same index tells how many prompts
            // had been shown when that hint arrived.
            QCOMPARE(h.probe.promptsBefore.at(at), 0);
            QCOMPARE(h.probe.namedPaths.at(at), named);
        }
    }

    void unstorableFirstLineLeavesItANewNote() {
        PaneHarness h;
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.doc()->AutoSave = 1;
        h.newNote(Auto);
        h.type(QStringLiteral("<b>"));
        // Called directly because opening another note would replace the path and the new-note
        // mark checked below. The token "<b>" cannot be stored, so neither of them may change.
        h.pane()->SaveIfModified(true);
        QCOMPARE(h.pane()->CurrentPath(), Auto);
        QVERIFY(h.pane()->IsNewNote());
        QVERIFY(h.prompts.asked().empty());
    }

    void firstLineNameNeverReplacesAnotherNote() {
        PaneHarness h;
        h.writeNote(doc("Shopping.pwi"), QStringLiteral("the old list"));
        h.writeNote(doc("Shopping(1).pwi"), QStringLiteral("the other old list"));
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.doc()->AutoSave = 1;
        h.newNote(Auto);
        h.type(QStringLiteral("Shopping\neggs"));
        h.open(A);
        // Shopping.pwi and Shopping(1).pwi are both taken, so the number goes up until a free name
        // is found, here at 2.
        QCOMPARE(h.doc()->NamedNotePath, doc("Shopping(2).pwi"));
        QCOMPARE(h.textOf(doc("Shopping(2).pwi")), QStringLiteral("Shopping\neggs"));
        QCOMPARE(h.textOf(doc("Shopping.pwi")), QStringLiteral("the old list"));
        QCOMPARE(h.textOf(doc("Shopping(1).pwi")), QStringLiteral("the other old list"));
    }

    void saveNoteHintNeverNames() {
        PaneHarness h;
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.newNote(Auto);
        h.type(QStringLiteral("Shopping"));
        h.prompts.answerMessage(pf::IdYes);
        h.send(HINT_SAVE_NOTE); // as New Note sends it
        // Unlike leaving through HINT_OPEN_NOTE, this hint saves at the automatic path although
        // FirstLineAsNoteName is on.
        QCOMPARE(h.prompts.messages().front().text, QStringLiteral("Save Note:\n") + Auto);
        QCOMPARE(h.textOf(Auto), QStringLiteral("Shopping"));
        QVERIFY(!h.probe.hints.contains(HINT_NOTE_NAMED));
        // The file now exists, but a save at the automatic path does not end the note's state as a
        // new note.
        QVERIFY(h.pane()->IsNewNote());
    }

    void openedNoteIsNeverRenamed() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.doc()->AutoSave = 1;
        h.newNote(Auto);
        h.open(A); // the new note, never written on, is left behind
        // The new-note mark belongs to the note left behind. If it carried over, the line typed
        // next would rename A to Shopping.pwi.
        QVERIFY(!h.pane()->IsNewNote());
        h.type(QStringLiteral("Shopping\n"));
        h.open(B);
        QCOMPARE(h.textOf(A), QStringLiteral("Shopping\na"));
        QVERIFY(!h.device.exists(doc("Shopping.pwi")));
        // A new note that was never written on leaves no file.
        QVERIFY(!h.device.exists(Auto));
        QVERIFY(!h.probe.hints.contains(HINT_NOTE_NAMED));
    }

    void newNoteTakesThePageStyleZoomAndView_data() {
        // A position in the list of page styles, not the style value itself: 3 stands for ruled
        // lines and 1 for dotted ones, as the rows show.
        QTest::addColumn<uint>("styleIndex");
        QTest::addColumn<QString>("viewType");
        QTest::addColumn<QString>("zoomText");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("inkMode");
        QTest::addColumn<int>("zoom");
        using namespace pf::ink;
        QTest::newRow("ruled, typing")
            << 3u << "Typing"
            << "200" << int(PageRuledLines) << int(ViewTyping) << int(InkPen) << 200;
        // An index past the end of the list gives a page without a style.
        QTest::newRow("beyond the list, drawing")
            << 9u << "Drawing"
            << "150%" << int(PageNone) << int(ViewDrawing) << int(InkPen) << 150;
        QTest::newRow("dotted, writing")
            << 1u << "Writing"
            << "75" << int(PageDottedLines) << int(ViewWriting) << int(InkPen) << 75;
        // An empty view type, as when none was ever chosen, counts as typing.
        QTest::newRow("yellow, empty view")
            << 7u << ""
            << "300" << int(PageYellowBackground) << int(ViewTyping) << int(InkPen) << 300;
    }
    void newNoteTakesThePageStyleZoomAndView() {
        QFETCH(uint, styleIndex);
        QFETCH(QString, viewType);
        QFETCH(QString, zoomText);
        QFETCH(int, style);
        QFETCH(int, view);
        QFETCH(int, inkMode);
        QFETCH(int, zoom);
        PaneHarness h;
        QVERIFY(h.start());
        h.doc()->NewNotePageStyle = styleIndex;
        h.doc()->NewNoteViewType = viewType;
        h.doc()->NewNoteZoom = zoomText;
        // Every row expects InkPen, so a mode carried over from the old editor would show at once.
        h.editor()->setInkMode(pf::ink::InkSpace); // nothing of the editor before survives
        h.newNote(Auto);
        QCOMPARE(h.editor()->pageStyle(), style);
        QCOMPARE(h.editor()->view(), view);
        QCOMPARE(h.editor()->inkMode(), inkMode);
        QCOMPARE(h.editor()->zoom(), zoom);
        // Setting up style, view and zoom is no change by the user; otherwise an untouched new
        // note would bring up the save question.
        QVERIFY(!h.editor()->isModified());
        QCOMPARE(h.pane()->CurrentPath(), Auto);
        QVERIFY(h.pane()->IsNewNote());
    }

    void newNoteFromTheTemplateShowsItUnmodified() {
        PaneHarness h;
        const QString templ = doc("Template.pwi");
        pf::ink::NoteContent content;
        content.text = QStringLiteral("Minutes");
        content.pageStyle = pf::ink::PageGridLines;
        h.writeNote(templ, content);
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.doc()->NewNoteUseTemplate = 1;
        h.doc()->NewNoteUseTemplateName = templ;
        // Ruled lines, chosen to differ from the template's grid, so that the check below shows
        // which of the two wins.
        h.doc()->NewNotePageStyle = 3;
        h.newNote(Auto);
        QCOMPARE(h.editor()->content().text, QStringLiteral("Minutes"));
        QCOMPARE(h.editor()->pageStyle(), int(pf::ink::PageGridLines)); // the template's own
        QVERIFY(!h.editor()->isModified());
        QCOMPARE(h.pane()->CurrentPath(), Auto);
        QVERIFY(h.pane()->IsNewNote());
        // The title names the file whose content is shown, while CurrentPath already names the one
        // a save will write.
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Template.pwi"));
        // Written on, it is saved at its own path; the template stays as it was.
        h.type(QStringLiteral("x"));
        h.prompts.answerMessage(pf::IdYes);
        h.open(A);
        QCOMPARE(h.textOf(Auto), QStringLiteral("xMinutes"));
        QCOMPARE(h.textOf(templ), QStringLiteral("Minutes"));
    }

    void missingTemplateLeavesANewNoteOnThePreferences() {
        PaneHarness h;
        QVERIFY(h.start());
        h.doc()->NewNoteUseTemplate = 1;
        h.doc()->NewNoteUseTemplateName = doc("Gone.pwi");
        h.doc()->NewNotePageStyle = 3;
        h.prompts.answerMessage(pf::IdOk);
        h.newNote(Auto);
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not open Note")});
        // With the template gone, the preferences apply as if none had been asked for: index 3
        // gives ruled lines.
        QCOMPARE(h.editor()->pageStyle(), int(pf::ink::PageRuledLines));
        // The failed template does not cost the user the new note, which still has its path.
        QCOMPARE(h.pane()->CurrentPath(), Auto);
    }

    // A save that fails while the note is left keeps the content in the recovery folder.
    void failedSaveOnLeavingIsRecovered_data() {
        QTest::addColumn<int>("hint");
        QTest::newRow("open") << int(HINT_OPEN_NOTE);
        QTest::newRow("new") << int(HINT_NEW_NOTE);
        QTest::newRow("save") << int(HINT_SAVE_NOTE);
    }
    void failedSaveOnLeavingIsRecovered() {
        QFETCH(int, hint);
        PaneHarness h;
        const QString work = doc("Work\\Plan.pwi");
        h.writeNote(work, QStringLiteral("plan"));
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(work);
        h.type(QStringLiteral("precious "));
        // The folder goes away under the open note.
        QVERIFY(pf::Storage::removeTree(doc("Work")));
        // The answers are used in order: Yes to the save question, then OK to the message that the
        // save failed.
        h.prompts.answerMessage(pf::IdYes);
        h.prompts.answerMessage(pf::IdOk);
        // The document already points elsewhere when the hint arrives. The pane must save to its
        // own path, so the messages below name the Work note and not this one.
        h.doc()->ActiveFileName = hint == HINT_NEW_NOTE ? Auto : A;
        h.send(hint);
        const QStringList kept = recovered();
        QCOMPARE(kept.size(), 1);
        // The copy is named after the note and the current time. The clock is not fixed here, so
        // the comparison stops after the first two digits of the year.
        QVERIFY2(kept.front().startsWith(QStringLiteral("Plan 20")), qPrintable(kept.front()));
        const QString copy =
            QDir(QString::fromStdString(pf::Device::recoveryFolder().string())).filePath(kept[0]);
        // Said once the copy was tried: why the save failed, and where the copy went.
        QCOMPARE(h.messageTexts(), QStringList({QStringLiteral("Save Note:\n") + work,
                                                "Could not save Note: its folder is gone.\n" +
                                                    work + "\nA copy of it was kept in " + copy}));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The copy holds the editor's text with the unsaved typing, not the last stored "plan".
        QCOMPARE(pf::ink::NoteCodec::decode(file.readAll())->text, QStringLiteral("precious plan"));
        // The copy's name keeps only "Plan" and loses the folder, so a second file beside it
        // records the full device path in UTF-8.
        QFile origin(file.fileName() + QStringLiteral(".origin"));
        QVERIFY(origin.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(origin.readAll()), work);
        // Nothing reached the storage.
        QVERIFY(!h.device.exists(doc("Work")));
    }

    // A new note named after its first line in a folder that refuses it: the message names
    // the note by that name and says why, the copy keeps it, and the tree, left for another
    // note, shows no note the storage does not hold.
    void aNamedNewNoteThatCannotBeSavedIsNamedInTheMessageAndKept() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        // With auto-save on there is no question, so the single queued answer goes to the failure
        // message.
        h.doc()->AutoSave = 1;
        pf::TreeControl& tree = h.app.treeControl();
        const pf::TreeItem itemA = tree.firstChild();
        QCOMPARE(tree.itemText(itemA), QStringLiteral("A.pwi"));
        tree.selectItem(itemA);
        // The real command and tree are used here, since the tree has to get an item for the new
        // note before it can be seen to lose it.
        QVERIFY(h.frame()->routeCommand(res::ID_NEW_NOTE));
        h.type(QStringLiteral("Shopping\nmilk"));
        // Starts only after the new note has been typed, so the refusal hits the save alone.
        // Declared after the harness, it is also destroyed before it.
        const testing_support::ReadOnlyFolder readOnly(pf::Device::storageRoot() / "My Documents");
        // File modes do not bind every account, root for one. The save would then succeed and the
        // test could show nothing.
        if (!readOnly.isActive())
            QSKIP("needs the right to change a folder's mode");
        h.prompts.answerMessage(pf::IdOk);
        // Selecting A leaves the new note, which sets off the naming, the failed save and the
        // recovery copy in turn.
        tree.selectItem(itemA);

        const QStringList kept = recovered();
        QCOMPARE(kept.size(), 1);
        const QString copy =
            QDir(QString::fromStdString(pf::Device::recoveryFolder().string())).filePath(kept[0]);
        QCOMPARE(h.messageTexts(),
                 QStringList{"Could not save Note: the note or its folder is read-only.\n" +
                             doc("Shopping.pwi") + "\nA copy of it was kept in " + copy});
        QVERIFY(!h.device.exists(doc("Shopping.pwi")));
        // Only A is left at the top level. The item that had taken the name Shopping.pwi is gone,
        // since no such file exists.
        QCOMPARE(tree.childCount({}), 1);
        QCOMPARE(h.pane()->CurrentPath(), A);
    }

    void declinedSaveIsNotRecovered() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        h.writeNote(B, QStringLiteral("b"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        h.prompts.answerMessage(pf::IdNo);
        h.open(B);
        // No is the user's decision to drop the changes. A recovery copy is made only when a save
        // was wanted and failed.
        QVERIFY(recovered().isEmpty());
    }

    void ctrlSSavesAtOnceAndClearsTheFlag() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        QVERIFY(h.frame()->routeCommand(res::ID_FILE_SAVE));
        QCOMPARE(h.textOf(A), QStringLiteral("xa"));
        QVERIFY(!h.editor()->isModified());
        // The command is itself the wish to save, so it asks nothing even though AutoSave is off.
        QVERIFY(h.prompts.asked().empty());
        // Without a path (after a root change) the pane takes no typing and saves nothing.
        h.newNote(QString());
        h.type(QStringLiteral("y"));
        // The command still counts as handled without a path; it just has nothing to do.
        QVERIFY(h.frame()->routeCommand(res::ID_FILE_SAVE));
        QCOMPARE(h.editor()->textLength(), 0);
        QVERIFY(!h.editor()->isModified());
        QVERIFY(h.prompts.asked().empty());
    }

    void ctrlSNamesANewNoteAndKeepsItActive() {
        PaneHarness h;
        QVERIFY(h.start());
        h.doc()->FirstLineAsNoteName = 1;
        h.newNote(Auto);
        h.type(QStringLiteral("Shopping\nmilk"));
        // A key press becomes a shortcut only in the active window, so the test waits for the
        // window before it presses Ctrl+S.
        QVERIFY(QTest::qWaitForWindowActive(h.frame()));
        QTest::keyClick(h.editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(h.textOf(doc("Shopping.pwi")), QStringLiteral("Shopping\nmilk"));
        QVERIFY(!h.device.exists(Auto));
        QCOMPARE(h.pane()->CurrentPath(), doc("Shopping.pwi"));
        // The note stays open under its new name, so the document, the pane's path and the title
        // must all move to it together.
        QCOMPARE(h.doc()->ActiveFileName, doc("Shopping.pwi"));
        QCOMPARE(h.doc()->NamedNotePath, doc("Shopping.pwi"));
        QCOMPARE(h.frame()->windowTitle(), QStringLiteral("QX-Shopping.pwi"));
        // Once named, it is an ordinary note: typing another first line later must not rename it
        // again.
        QVERIFY(!h.pane()->IsNewNote());
        // A failed Ctrl+S keeps the note modified, so leaving it asks again.
        QVERIFY(pf::Storage::removeFile(doc("Shopping.pwi")));
        h.type(QStringLiteral("x"));
        h.prompts.answerMessage(pf::IdOk);
        // The file is removed and a folder put at the same path, so the next save has nowhere to
        // write.
        QVERIFY(pf::Storage::createFolder(doc("Shopping.pwi"))); // a folder is in the way
        QTest::keyClick(h.editor(), Qt::Key_S, Qt::ControlModifier);
        // Just the bare message, with no reason and no recovery copy named: the note is still open
        // in the editor, so its text is not lost.
        QCOMPARE(h.messageTexts(), QStringList{QStringLiteral("Could not save Note")});
        QVERIFY(h.editor()->isModified());
    }

    void otherHintsChangeNothing() {
        PaneHarness h;
        h.writeNote(A, QStringLiteral("a"));
        QVERIFY(h.start());
        h.open(A);
        h.type(QStringLiteral("x"));
        pf::ink::InkEditor* before = h.editor();
        // Set as bait: if the pane treated one of these hints as an order to open, B would turn up
        // as its path.
        h.doc()->ActiveFileName = B;
        // 0 and 77 stand beside two named hints that are meant for others, so that an unknown
        // number is shown to be ignored as well.
        for (int hint : {0, int(HINT_NOTE_NAMED), int(HINT_ROOT_CHANGED), 77})
            h.send(hint);
        QCOMPARE(h.editor(), before);
        QVERIFY(h.editor()->isModified());
        QCOMPARE(h.pane()->CurrentPath(), A);
        QVERIFY(h.prompts.asked().empty());
    }
};

// Supplies main() with the application object that the windows need. The .moc include has to
// follow, as the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(NoteSwitchingTest)
#include "note_switching_test.moc"
