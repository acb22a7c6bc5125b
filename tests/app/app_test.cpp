// Start-up, the preferences and closing in order, on a device folder of the test's own.
#include "app/Hints.hpp"
#include "model/WindowPlacement.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/device/Device.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/registry/Registry.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/SqliteLockHolder.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <fstream>

using testing_support::RunningApp;
using testing_support::TempDevice;

namespace {

// Starts and closes the program inside the test process and compares the outcome with the raw
// settings store, the document's fields and the widgets. Each case makes a TempDevice before
// anything touches the store, and seeds the store through CRegistryKey where it needs stored
// values. stored() reads type, size and bytes straight from the registry layer, so a check does
// not pass through the defaults and write-back of CRegistryKey. ScriptedPrompts has to exist, with
// its answers queued, before the call that brings up a message or dialog. ProbeView takes a view's
// place to show what was stored at the moment of the save hint.
struct StoredValue {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    QByteArray bytes;
};

// What the settings store holds under the program's key, read below the program's own code.
std::optional<StoredValue> stored(const QString& name) {
    pf::RegKey key = pf::RegKey::Null;
    // A key that does not open gives nullopt, the same answer as a missing value, so a caller
    // cannot tell the two apart.
    if (pf::Registry::openKey(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, &key) !=
        pf::RegResult::Success)
        return std::nullopt;
    StoredValue value;
    // The first query passes no buffer and asks for the type and size alone; the second fills an
    // array of exactly that size.
    auto result = pf::Registry::queryValue(key, name, &value.type, nullptr, &value.size);
    if (result == pf::RegResult::Success) {
        value.bytes.resize(value.size);
        pf::Registry::queryValue(key, name, &value.type,
                                 reinterpret_cast<unsigned char*>(value.bytes.data()), &value.size);
    }
    // Closing comes before the result is looked at, so the key is released on the missing-value
    // path too.
    pf::Registry::closeKey(key);
    if (result != pf::RegResult::Success)
        return std::nullopt;
    return value;
}

// Builds the bytes a REG_SZ is expected to hold: two for each UTF-16 unit plus a two-byte NUL.
// "200" has 3 units, so it gives (3 + 1) * 2 = 8 bytes; an empty text gives 2 zero bytes. Reading
// one unit past size() is in range because utf16() is NUL-terminated.
QByteArray utf16z(const QString& text) {
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
    bytes[bytes.size() - 1] = 0;
    bytes[bytes.size() - 2] = 0;
    return bytes;
}

// Sees each hint that reaches the views, and what the store holds at that moment.
class ProbeView : public pf::View {
public:
    // The store is read inside the hint, because after the close the order of storing and asking
    // could no longer be seen. The null default matters: ReadString does not write a null default
    // back, so the probe itself cannot create the value it looks for.
    void onUpdate(pf::View*, int hint) override {
        hints << hint;
        if (hint == HINT_SAVE_NOTE) {
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            storedAtSave = key.ReadString(QStringLiteral("ActiveFileName"), QString());
        }
    }
    QList<int> hints;
    QString storedAtSave;
};

} // namespace

// Qt Test runs each private slot as a case of its own. A failing QVERIFY or QCOMPARE returns from
// the slot, so clean-up rests on the destructors of the locals, which run in reverse order of
// declaration: the app goes before its device.
class AppTest : public QObject {
    Q_OBJECT
private slots:
    // Checks type and bytes as well as presence: a default that was merely held in memory, or
    // stored under the wrong type, fails here.
    void firstStartCreatesEveryPreferenceWithItsDefault() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        const struct {
            const char* name;
            QString text;
        } texts[] = {{"ActiveFileName", ""},          {"NewNoteFormat", "%f%m%d%y"},
                     {"NewNoteZoom", "200"},          {"PreviewNoteZoom", "None"},
                     {"NewNoteViewType", "Typing"},   {"NewNoteUseTemplateName", ""},
                     {"rootFolder", "\\My Documents"}};
        for (const auto& expected : texts) {
            const auto value = stored(QLatin1String(expected.name));
            QVERIFY2(value, expected.name);
            QCOMPARE(value->type, std::uint32_t(pf::RegSz));
            // The size counts the terminating NUL. "Typing" has 6 characters and takes (6 + 1) * 2
            // = 14 bytes, and the empty defaults still take 2.
            QCOMPARE(value->size, std::uint32_t((expected.text.size() + 1) * 2));
            QCOMPARE(value->bytes, utf16z(expected.text));
        }
        for (const char* name : {"FirstLineAsNoteName", "NewNoteUseTemplate", "AutoSave",
                                 "ShowAllFolders", "NewNotePageStyle"}) {
            const auto value = stored(QLatin1String(name));
            QVERIFY2(value, name);
            QCOMPARE(value->type, std::uint32_t(pf::RegDword));
            // Comparing with four zero bytes checks the length of the number and its default of 0
            // together.
            QCOMPARE(value->bytes, QByteArray(4, '\0'));
        }
        QCOMPARE(app.doc()->rootFolder, QStringLiteral("\\My Documents"));
        QCOMPARE(app.doc()->NewNoteFormat, QStringLiteral("%f%m%d%y"));
    }

    void secondStartReadsTheStoredValuesBack() {
        TempDevice device;
        {
            // The inner scope closes the key before the program starts, so the test keeps no key
            // of its own open while the preferences are read.
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            key.WriteString(QStringLiteral("rootFolder"), QStringLiteral("\\Work"));
            key.WriteString(QStringLiteral("NewNoteZoom"), QStringLiteral("150%"));
            key.WriteDword(QStringLiteral("AutoSave"), 1);
            key.WriteDword(QStringLiteral("NewNotePageStyle"), 7);
        }
        RunningApp app;
        QVERIFY(app.start());
        QCOMPARE(app.doc()->rootFolder, QStringLiteral("\\Work"));
        QCOMPARE(app.doc()->NewNoteZoom, QStringLiteral("150%"));
        QCOMPARE(app.doc()->AutoSave, 1u);
        QCOMPARE(app.doc()->NewNotePageStyle, 7u);
        // This one was not seeded, which shows that a missing value falls back to its default even
        // when its neighbours are stored.
        QCOMPARE(app.doc()->PreviewNoteZoom, QStringLiteral("None"));
    }

    void aStoreThatCannotBeOpenedGivesExactlyTheDefaults() {
        TempDevice device;
        // Plain text in place of the store makes the open fail. The same bytes are compared at the
        // end, so a start or close that replaced or repaired the file would be noticed.
        const QByteArray garbage("this is not a settings store, and must stay as it is");
        {
            std::ofstream out(device.folder() / "registry.db", std::ios::binary);
            out.write(garbage.constData(), garbage.size());
        }
        testing_support::ScriptedPrompts prompts;
        prompts.answerMessage(pf::IdOk);
        RunningApp app;
        QVERIFY(app.start());
        // Said once, at the start, and not again when the close cannot store the active note.
        QCOMPARE(prompts.messages().size(), std::size_t(1));
        QCOMPARE(prompts.messages()[0].text,
                 QStringLiteral("The settings store cannot be opened, so settings will not be "
                                "kept: Quillery runs on its default settings."));
        QCOMPARE(prompts.messages()[0].icon, pf::MessageIcon::Warning);
        CQuilleryDoc* doc = app.doc();
        QCOMPARE(doc->ActiveFileName, QString());
        QCOMPARE(doc->NewNoteFormat, QStringLiteral("%f%m%d%y"));
        QCOMPARE(doc->NewNoteZoom, QStringLiteral("200"));
        QCOMPARE(doc->PreviewNoteZoom, QStringLiteral("None"));
        QCOMPARE(doc->NewNoteViewType, QStringLiteral("Typing"));
        QCOMPARE(doc->NewNoteUseTemplateName, QString());
        QCOMPARE(doc->rootFolder, QStringLiteral("\\My Documents"));
        for (auto value : {doc->FirstLineAsNoteName, doc->NewNoteUseTemplate, doc->AutoSave,
                           doc->ShowAllFolders, doc->NewNotePageStyle})
            QCOMPARE(value, 0u);
        // The close runs before the file is read back, so that anything it tried to store would
        // show up in the comparison.
        app.close();
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.messages().size(), std::size_t(1));
        std::ifstream in(device.folder() / "registry.db", std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), {});
        QCOMPARE(QByteArray::fromStdString(after), garbage);
    }

    // Another program holds the store past the wait, readers locked out: the start runs on the
    // defaults and says so once, and what the store held stays for the next start. The start
    // waits once: when the other program lets go while the message is shown, the rest of the
    // start still takes nothing from the store (the window is not placed as stored).
    void aStoreHeldByAnotherProgramPastTheWaitGivesTheDefaults() {
        TempDevice device;
        {
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            // 150% differs from the default of 200, so the checks below can tell a stored value
            // from a default. It must be written before the lock is taken.
            QVERIFY(key.WriteString(QStringLiteral("NewNoteZoom"), QStringLiteral("150%")));
        }
        // Braces do not shield commas from the preprocessor; the extra parentheses make the whole
        // expression one macro argument.
        QVERIFY((WindowPlacement{QRect(20, 30, 400, 500), true, 200}.store()));
        testing_support::ScriptedPrompts prompts;
        prompts.answerMessage(pf::IdOk);
        testing_support::SqliteLockHolder other(pf::Device::registryFile(),
                                                testing_support::SqliteLockHolder::Keeps::Everyone);
        QVERIFY(other.isHeld());
        // The lock is released from within the message, when the first attempt to open the store
        // has already failed. A start that tried the store again afterwards would succeed and take
        // up the stored values.
        prompts.whileAsking([&other] { other.release(); });
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(prompts.allAnswered());
        QVERIFY(!other.isHeld());
        // The stored placement has true as its second member, so a placement read after the
        // release would show as a maximized window.
        QVERIFY(!app.frame()->isMaximized());
        QCOMPARE(prompts.messages().size(), std::size_t(1));
        QCOMPARE(prompts.messages()[0].text,
                 QStringLiteral("The settings store cannot be opened, so settings will not be "
                                "kept: Quillery runs on its default settings."));
        QCOMPARE(app.doc()->NewNoteZoom, QStringLiteral("200"));
        QCOMPARE(stored(QStringLiteral("NewNoteZoom"))->bytes, utf16z(QStringLiteral("150%")));
        // AutoSave was not seeded, so its absence shows that the start did not write its defaults
        // into the store once that was free again.
        QVERIFY(!stored(QStringLiteral("AutoSave")));

        // The store is free again: what the person chooses in Options is stored, ...
        prompts.answerModal([](QDialog& d) {
            QTest::mouseClick(testing_support::control<QCheckBox>(d, res::IDC_AUTO_SAVE),
                              Qt::LeftButton);
            return testing_support::pressOk(d);
        });
        // The dialog runs inside this call, so its answer has to be queued beforehand.
        app.doc()->OnOptions();
        QVERIFY(prompts.allAnswered());
        // The explicit length of 4 keeps the zero bytes, which would otherwise end the literal
        // after the first byte. The number 1 is stored low byte first: 01 00 00 00.
        QCOMPARE(stored(QStringLiteral("AutoSave"))->bytes, QByteArray("\x01\0\0\0", 4));
        // ... but the close stores neither the active note nor the window's placement over
        // what the store held: the start said the settings would not be kept.
        app.frame()->setGeometry(60, 70, 300, 350);
        app.close();
        QCOMPARE(prompts.messages().size(), std::size_t(1));
        QVERIFY(!stored(QStringLiteral("ActiveFileName")));
        // The window was moved to 60, 70 just before the close, so finding 20, 30 with 400 by 500
        // again means that the placement was not overwritten.
        QCOMPARE(WindowPlacement::load(), (WindowPlacement{QRect(20, 30, 400, 500), true, 200}));
    }

    void mainWindowShowsTheCommandBarAndTheNotePaneAboveTheTree() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        CMainFrame* frame = app.frame();
        // Positions and heights are settled once the window has been shown and laid out, so the
        // wait has to come before the geometry checks.
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Quillery"));
        pf::CommandBar& bar = frame->commandBar();
        QCOMPARE(bar.button(res::ID_MENU_EDIT)->text(), QStringLiteral("Edit"));
        QCOMPARE(bar.button(res::ID_MENU_TOOLS)->text(), QStringLiteral("Tools"));
        const struct {
            int command;
            const char* tip;
        } buttons[] = {
            {res::ID_NEW_NOTE, "Insert New Note"}, {res::ID_NEW_FOLDER, "Insert New Folder"},
            {res::ID_PEN_MODE, "Enable Pen"},      {res::ID_STYLE, "Set Note Style"},
            {res::ID_ZOOM, "Set Note Zoom"},       {res::ID_ERASE, "Erase Note contents"}};
        // Starting at the Tools button and moving on with each match turns the comparisons into
        // one check of the whole row: a button out of place fails against its left neighbour.
        int lastX = bar.button(res::ID_MENU_TOOLS)->x();
        for (const auto& expected : buttons) {
            QToolButton* button = bar.button(expected.command);
            QVERIFY(button);
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->toolTip(), QLatin1String(expected.tip));
            QVERIFY(button->x() > lastX); // in the toolbar's order, after the menu bar
            lastX = button->x();
        }
        QCOMPARE(frame->toolTips().size(), 8);
        QCOMPARE(frame->notePane()->height(), CMainFrame::NotePaneHeight);
        QVERIFY(frame->notePane()->y() < frame->tree()->y());
        QCOMPARE(frame->activeView(), frame->notePane());
    }

    void closingStoresTheActiveNoteBeforeThePaneIsAskedToSave() {
        TempDevice device;
        CQuilleryDoc doc;
        QVERIFY(doc.onNewDocument());
        ProbeView probe;
        // Attached after onNewDocument(), so a hint sent while the document is set up is not
        // recorded. The list compared below therefore holds what closing sent, and a second save
        // request would fail it.
        probe.attachTo(&doc);
        doc.ActiveFileName = QStringLiteral("\\My Documents\\Plan.pwi");
        doc.onCloseDocument();
        QCOMPARE(probe.hints, QList<int>({HINT_SAVE_NOTE}));
        QCOMPARE(probe.storedAtSave, QStringLiteral("\\My Documents\\Plan.pwi"));
    }

    void toolsCloseHidesTheWindowAndEndsTheDocument() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        // A QPointer becomes null when its object is destroyed, so the frame can be checked after
        // its deletion without touching a dangling pointer.
        QPointer<CMainFrame> frame = app.frame();
        QAction* close = frame->findChild<QAction*>(QStringLiteral("actionClose"));
        QVERIFY(close);
        QVERIFY(frame->commandBar().menu(res::ID_MENU_TOOLS)->actions().contains(close));
        app.doc()->ActiveFileName = QStringLiteral("\\My Documents\\a.pwi");
        close->trigger();
        QVERIFY(!app.app().document());
        // An object given to deleteLater() goes when its DeferredDelete event is delivered. No
        // event loop runs at this point, so the posted events are sent by hand before the frame is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame.isNull());
        CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
        QCOMPARE(key.ReadString(QStringLiteral("ActiveFileName"), QString()),
                 QStringLiteral("\\My Documents\\a.pwi"));
    }

    void closingWithAModifiedNoteHidesTheWindowBeforeAskingAndEndsWithEitherAnswer() {
        // Each answer gets a device of its own, because the Yes round changes the note file and
        // the No round has to begin with an empty one.
        for (const int answer : {int(pf::IdYes), int(pf::IdNo)}) {
            TempDevice device;
            device.writeFile(QStringLiteral("\\My Documents\\a.pwi")); // an empty note
            {
                // The start opens the note named here, which gives the pane an editor to type into
                // without going through the tree.
                CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
                key.WriteString(QStringLiteral("ActiveFileName"),
                                QStringLiteral("\\My Documents\\a.pwi"));
            }
            RunningApp app;
            QVERIFY(app.start());
            QPointer<CMainFrame> frame = app.frame();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            pf::ink::InkEditor* editor = frame->notePane()->Editor();
            QVERIFY(editor);
            QTest::keyClicks(editor, "changed");
            QVERIFY(editor->isModified());

            testing_support::ScriptedPrompts prompts;
            // Begins as true so that the check also fails if the callback does not run. The
            // callback tests the pointer first, since the frame may be gone by then.
            bool shownWhileAsked = true;
            prompts.whileAsking([&] { shownWhileAsked = frame && frame->isVisible(); });
            prompts.answerMessage(answer);
            app.close();
            QVERIFY(prompts.allAnswered());
            QCOMPARE(prompts.messages().size(), std::size_t(1)); // asked once, not again on destroy
            QCOMPARE(prompts.messages()[0].text,
                     QStringLiteral("Save Note:\n\\My Documents\\a.pwi"));
            QVERIFY(!shownWhileAsked);
            QVERIFY(!app.app().document());
            QVERIFY(frame.isNull());
            // The file began empty: Yes writes the typed text and leaves it non-empty, No leaves
            // it empty. Being empty must therefore match the answer No in both rounds.
            QCOMPARE(device.readFile(QStringLiteral("\\My Documents\\a.pwi")).isEmpty(),
                     answer == pf::IdNo);
        }
    }

    void theCloseButtonAndCtrlQCloseInOrderToo() {
        for (int way = 0; way < 2; ++way) {
            TempDevice device;
            RunningApp app;
            QVERIFY(app.start());
            QPointer<CMainFrame> frame = app.frame();
            // Qt matches a window's shortcuts while that window is active, so Ctrl+Q needs more
            // than an exposed window.
            QVERIFY(QTest::qWaitForWindowActive(frame));
            app.doc()->ActiveFileName = QStringLiteral("\\My Documents\\b.pwi");
            if (way == 0)
                frame->close();
            else
                QTest::keyClick(frame, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY2(!app.app().document(), way == 0 ? "close button" : "Ctrl+Q");
            CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
            QCOMPARE(key.ReadString(QStringLiteral("ActiveFileName"), QString()),
                     QStringLiteral("\\My Documents\\b.pwi"));
        }
    }
};

// Supplies main(), which creates the application object and runs the slots. The .moc include has
// to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AppTest)
#include "app_test.moc"
