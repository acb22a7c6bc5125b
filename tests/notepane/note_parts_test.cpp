// The note pane's small rules on their own: zoom texts, first-line tokens, recovery names and
// files, and the welcome note.
#include "app/CQuilleryDoc.hpp"
#include "model/RecoveryFileName.hpp"
#include "notepane/FirstLineName.hpp"
#include "notepane/NewNoteSettings.hpp"
#include "notepane/NoteRecovery.hpp"
#include "notepane/NoteSnapshot.hpp"
#include "notepane/WelcomeNote.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>

using testing_support::TempDevice;

namespace {

// Takes a host path, not a device path, and reads in binary so that no line ending is translated.
// A file that cannot be opened gives an empty array, so a comparison with non-empty bytes also
// proves that the file is there.
QByteArray readHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

} // namespace

// Qt Test calls a slot once for each row that its _data slot adds. The tests that touch storage
// build their own TempDevice; the others only compare the results of plain functions.
class NotePartsTest : public QObject {
    Q_OBJECT
private slots:
    void zoomTextsGiveTheirLeadingDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zoom");
        QTest::newRow("percent") << "150%" << 150;
        QTest::newRow("plain") << "200" << 200;
        QTest::newRow("no digits") << "None" << 0;
        QTest::newRow("empty") << "" << 0;
        // Reading starts at the very first character: a leading space is not skipped, so the 75
        // behind it is never reached.
        QTest::newRow("space first") << " 75" << 0;
        // A number too large for an int stops at the largest int; it does not wrap around or fall
        // back to 0.
        QTest::newRow("far too many digits") << "99999999999999" << std::numeric_limits<int>::max();
        // These are the Arabic-Indic digits one and five. QChar::isDigit accepts them, so a check
        // built on it would fail this row.
        QTest::newRow("other scripts' digits") << QString::fromUtf8("\u0661\u0665") << 0;
    }
    void zoomTextsGiveTheirLeadingDigits() {
        QFETCH(QString, text);
        QFETCH(int, zoom);
        QCOMPARE(NewNoteSettings::ZoomFromText(text), zoom);
    }

    void firstLineTokens_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        QTest::newRow("spaces belong") << "  Two words \nx"
                                       << "  Two words ";
        // Separators before the text are skipped, those after it end the token: the first \r\n is
        // passed over, A is taken, and the next \r stops it.
        QTest::newRow("carriage return") << "\r\nA\rB"
                                         << "A";
        // The opening quote is skipped like any leading separator and the closing one ends the
        // token, so " rest" is dropped.
        QTest::newRow("double quote") << "\"Quoted\" rest"
                                      << "Quoted";
        QTest::newRow("backslash") << "a\\b"
                                   << "a";
        // The text has 51 characters. The cut comes after the 50th, so y stays and z goes.
        QTest::newRow("separator beyond 50") << QString(49, 'x') + "yz" << QString(49, 'x') + "y";
        // The 50 characters are counted from the start of the text, not of the token: the newlines
        // use them up and "late" is never looked at.
        QTest::newRow("only separators within 50") << QString(50, '\n') + "late"
                                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void firstLineTokens() {
        QFETCH(QString, text);
        QFETCH(QString, token);
        QCOMPARE(FirstLineName::fromText(text), token);
    }

    void firstLinePathsStayInTheNotesFolder() {
        TempDevice device;
        // The line is the user's own text, so its place markers must come through untouched;
        // chained QString::arg calls could fill them in.
        QCOMPARE(FirstLineName::pathFor("\\My Documents\\x.pwi", "%1 and %2"),
                 QStringLiteral("\\My Documents\\%1 and %2.pwi"));
        // For a note in the root the folder part is the single backslash, which must not be
        // doubled.
        QCOMPARE(FirstLineName::pathFor("\\x.pwi", "Top"), QStringLiteral("\\Top.pwi"));
        // Nothing that could leave the folder or that the storage refuses.
        QCOMPARE(FirstLineName::pathFor("\\My Documents\\x.pwi", ".."),
                 QStringLiteral("\\My Documents\\...pwi"));
        // An empty path is how pathFor says that the line cannot name a file.
        for (const char* line : {"a/b", "a:b", "a*b", "<x>", "a|b"})
            QVERIFY2(FirstLineName::pathFor("\\My Documents\\x.pwi", line).isEmpty(), line);
        QVERIFY(FirstLineName::pathFor("NoFolder.pwi", "Name").isEmpty());
        // The note's own file is free to take.
        device.writeFile("\\My Documents\\Same.pwi", "x");
        // The first argument is the note's present path. If its own file counted as a clash, this
        // note would come out as Same(1).pwi.
        QCOMPARE(FirstLineName::pathFor("\\My Documents\\Same.pwi", "Same"),
                 QStringLiteral("\\My Documents\\Same.pwi"));
        // A folder of that name is taken too.
        device.makeFolder("\\My Documents\\Trip.pwi");
        QCOMPARE(FirstLineName::pathFor("\\My Documents\\x.pwi", "Trip"),
                 QStringLiteral("\\My Documents\\Trip(1).pwi"));
    }

    void recoveryNamesCarryTheNoteAndTheTime() {
        // A fixed time makes the whole name comparable. 14:05:33 becomes 14-05-33, without the
        // colons that file names may refuse, and month and day are padded to two digits.
        const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 33));
        QCOMPARE(RecoveryFileName("\\My Documents\\Plan.pwi", when),
                 QStringLiteral("Plan 2024-03-09 14-05-33.pwi"));
        // Nothing is left of this name once the extension is off, so Note stands in for it.
        QCOMPARE(RecoveryFileName("\\My Documents\\.pwi", when),
                 QStringLiteral("Note 2024-03-09 14-05-33.pwi"));
        QCOMPARE(RecoveryFileName("odd/name", when),
                 QStringLiteral("odd_name 2024-03-09 14-05-33.pwi"));
    }

    void recoveredFilesNeverReplaceOneAnother() {
        TempDevice device;
        const auto first = pf::Device::keepRecovered("Plan 1.pwi", "one");
        const auto second = pf::Device::keepRecovered("Plan 1.pwi", "two");
        QVERIFY(first && second);
        QCOMPARE(first->filename().string(), std::string("Plan 1.pwi"));
        // The second copy gets (2) after a space, unlike first-line names, which start at (1) with
        // no space.
        QCOMPARE(second->filename().string(), std::string("Plan 1 (2).pwi"));
        QCOMPARE(first->parent_path(), pf::Device::recoveryFolder());
        QCOMPARE(readHost(*first), QByteArray("one"));
        QCOMPARE(readHost(*second), QByteArray("two"));
        for (const char* name : {"", ".", "..", "../escape.pwi", "a/b.pwi"})
            QVERIFY2(!pf::Device::keepRecovered(name, "x"), name);
        // An empty result alone would not show that nothing was written, so the place outside the
        // recovery folder is looked at too.
        QVERIFY(!std::filesystem::exists(device.folder() / "escape.pwi"));
    }

    void snapshotsReadBackOnlyWhenWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        pf::ink::NoteContent content;
        content.text = QStringLiteral("draft");
        const QByteArray note = *pf::ink::NoteCodec::encode(content);
        // A snapshot is this header line, a line with the note's path, then the encoded note. The
        // rows below each spoil one of these parts.
        const QByteArray head = QByteArrayLiteral("QuillerySnapshot 1\n");
        QTest::newRow("whole") << NoteSnapshot{QStringLiteral("\\Ä\\b.pwi"), note}.encode() << true;
        // Only the last byte is missing. The header and path are still good, so decode must check
        // the note's bytes as well.
        QTest::newRow("torn note") << head + "\\b.pwi\n" + note.chopped(1) << false;
        QTest::newRow("no path line") << head + "\\b.pwi" << false;
        QTest::newRow("another header") << "QuillerySnapshot 2\n\\b.pwi\n" + note << false;
        // Names that would reach outside the storage are no snapshot at all.
        QTest::newRow("dot-dot") << head + "\\..\\registry.db\n" + note << false;
        QTest::newRow("host path") << head + "/etc/passwd\n" + note << false;
        // The byte 0xFF occurs nowhere in valid UTF-8, so this path line cannot be turned into
        // text.
        QTest::newRow("bad UTF-8") << head + "\\\xff.pwi\n" + note << false;
    }
    void snapshotsReadBackOnlyWhenWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        const std::optional<NoteSnapshot> snapshot = NoteSnapshot::decode(bytes);
        QCOMPARE(snapshot.has_value(), reads);
        if (reads) {
            QCOMPARE(snapshot->notePath, QStringLiteral("\\Ä\\b.pwi"));
            QCOMPARE(pf::ink::NoteCodec::decode(snapshot->note)->text, QStringLiteral("draft"));
        }
    }

    void welcomeNoteIsWrittenOnceAndOpensFirst() {
        TempDevice device;
        QVERIFY(WelcomeNote::install());
        const auto note = pf::ink::NoteCodec::decode(device.readFile(WelcomeNote::Path));
        QVERIFY(note);
        QVERIFY(note->text.startsWith(QStringLiteral("Welcome to Quillery")));
        for (const char* word : {"Type", "write", "draw", "make a note"})
            QVERIFY2(note->text.contains(QLatin1String(word)), word);
        QVERIFY(!note->strokes.empty());
        // The drawing (the last stroke) sits below the text, as the editor lays it out.
        pf::ink::InitRichInkDLL();
        // Created without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<pf::ink::InkEditor> editor(pf::ink::InkEditor::create(nullptr));
        editor->setContent(*note);
        QCOMPARE(editor->pageWidth(), pf::ink::InkEditor::DefaultPageWidth);
        const auto& drawing = note->strokes.back().points;
        // y grows downwards, so each point must have a larger y than the bottom of the text.
        QVERIFY(std::all_of(drawing.begin(), drawing.end(), [&](const pf::ink::InkPoint& p) {
            return p.y > editor->textBottom();
        }));
        CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
        QCOMPARE(key.ReadString("ActiveFileName", QString()), WelcomeNote::Path);

        // What the user wrote in it, and the note they opened last, are kept.
        device.writeFile(WelcomeNote::Path, "edited");
        key.WriteString("ActiveFileName", "\\My Documents\\Other.pwi");
        // Finding the note already there counts as success: install() returns true again but
        // leaves both the file and ActiveFileName alone.
        QVERIFY(WelcomeNote::install());
        QCOMPARE(device.readFile(WelcomeNote::Path), QByteArray("edited"));
        QCOMPARE(key.ReadString("ActiveFileName", QString()),
                 QStringLiteral("\\My Documents\\Other.pwi"));
    }
};

// Supplies main() with the application object that the editor needs. The .moc include follows
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(NotePartsTest)
#include "note_parts_test.moc"
