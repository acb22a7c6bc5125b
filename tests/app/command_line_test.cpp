// The command line: what it parses and refuses, the real program's help, version, device
// folder failures and export, and a note file given to the running window.
#include "app/CommandLine.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/Version.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using pf::ink::NoteContent;
using testing_support::RunningApp;

namespace {

// Tests the command line at three levels: the CommandLine parser alone, the real program as a
// child process, and a running window that is handed a note file. Child-process cases go through
// runProgram(), which moves the home folder into a temporary one, so exit code, output and files
// left behind can all be checked. Window cases place notes from noteBytes() in a TempDevice or in
// a folder outside it, pass a path to OnCommandLine() or OpenNoteFile(), and compare the active
// note, the tree and the files on disk.
const QString Root = QStringLiteral("\\My Documents");

// Encodes a note with the given text and one stroke of ten points, from (40, 120) to (130, 147).
// Equal text has to give equal bytes, because a later check encodes the same text again and
// compares it with a stored file.
QByteArray noteBytes(const QString& text) {
    NoteContent note;
    note.text = text;
    pf::ink::Stroke stroke;
    for (int i = 0; i < 10; ++i)
        stroke.points.push_back({float(40 + 10 * i), float(120 + 3 * i), 1.0f});
    note.strokes.push_back(stroke);
    return *pf::ink::NoteCodec::encode(note);
}

// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the calling
// slot goes on. The file is closed, and so flushed, when the helper ends, before a caller or child
// process reads it.
void writeHostFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a caller that must tell the two apart has to
// check for existence as well.
QByteArray readHostFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    // Stays at -1 when the program did not start, ran out of time or crashed, which matches none
    // of the codes 0, 1 and 2 that the cases expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program, run with `arguments` and its data folder inside `home`.
Run runProgram(const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables point below the temporary home, so a device folder made by default would
    // appear as data/Quillery there. Several cases look for exactly that path.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // --export must not need it
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLERY_PROGRAM), arguments);
    Run run;
    // Waits at most 30000 ms, or 30 seconds. A timeout or a failed start gives back the untouched
    // Run, with -1 and empty texts.
    if (!process.waitForFinished(30000))
        return run;
    // QProcess gives a meaningful exit code after a normal exit alone, so a crash is turned into
    // -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// A slot whose name ends in _data fills a table for the slot with the same name before the ending.
// Qt Test runs that slot once for each row, and QFETCH picks the columns by name and type, so both
// must agree between the two.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatItIsGiven_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("detail"); // the note, the device, or a word of the error
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << int(A::Start) << "";
        QTest::newRow("a note") << QStringList{"a.pwi"} << int(A::Start) << "a.pwi";
        QTest::newRow("device") << QStringList{"--device", "/d"} << int(A::Start) << "/d";
        // The detail begins with a slash, so this row checks the device folder; the note beside it
        // shows that the two can be given together.
        QTest::newRow("device=") << QStringList{"--device=/d", "n.pwi"} << int(A::Start) << "/d";
        // Help wins over a valid option that follows it.
        QTest::newRow("help") << QStringList{"--help", "--device", "/d"} << int(A::Help) << "";
        QTest::newRow("-h") << QStringList{"-h"} << int(A::Help) << "";
        QTest::newRow("version") << QStringList{"-v"} << int(A::Version) << "";
        QTest::newRow("export") << QStringList{"--export", "n.pwi", "o.png"} << int(A::Export)
                                << "n.pwi";
        // From this row on the detail is a piece of the error text. It pins what the message must
        // mention, such as the refused word, and leaves the rest of the wording free.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << int(A::Error) << "bogus";
        QTest::newRow("device without folder")
            << QStringList{"--device"} << int(A::Error) << "device";
        QTest::newRow("empty device") << QStringList{"--device", ""} << int(A::Error) << "folder";
        QTest::newRow("two notes") << QStringList{"a.pwi", "b.pwi"} << int(A::Error) << "one";
        QTest::newRow("export without out")
            << QStringList{"--export", "n.pwi"} << int(A::Error) << "OUT";
        QTest::newRow("zoom without export")
            << QStringList{"--zoom", "100"} << int(A::Error) << "--export";
        QTest::newRow("zoom not a number")
            << QStringList{"--export", "n.pwi", "o.png", "--zoom", "big"} << int(A::Error) << "big";
        QTest::newRow("zoom out of range")
            << QStringList{"--export", "n.pwi", "o.png", "--zoom", "5"} << int(A::Error) << "10";
        QTest::newRow("unknown page style")
            << QStringList{"--export", "n.pwi", "o.png", "--page-style", "plaid"} << int(A::Error)
            << "plaid";
    }
    void readsWhatItIsGiven() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, detail);
        // The first element is the program's own path, as in argv. The parser must skip it: taken
        // as a note, it would turn the row with one note into an error about two.
        arguments.prepend(QStringLiteral("/usr/bin/quillery"));
        const CommandLine line(arguments);
        QCOMPARE(int(line.action()), action);
        switch (line.action()) {
        case CommandLine::Action::Start:
            // The leading slash chooses the check: "/d" is compared with the device folder,
            // "a.pwi" or an empty detail with the note. When no device was given, value_or()
            // supplies an empty text, so the comparison fails cleanly instead of reading an empty
            // optional.
            if (detail.startsWith(u'/'))
                QCOMPARE(line.deviceFolder().value_or(QString()), detail);
            else
                QCOMPARE(line.noteFile(), detail);
            break;
        case CommandLine::Action::Export:
            QCOMPARE(line.exportNote(), detail);
            break;
        case CommandLine::Action::Error:
            QVERIFY2(line.error().contains(detail), qPrintable(line.error()));
            break;
        // Help and Version carry no detail, so for them the action compared above is the whole
        // check.
        default:
            break;
        }
    }

    void exportTakesZoomAndPageStyle() {
        const CommandLine line({"quillery", "--export", "n.pwi", "o.svg", "--zoom", "150%",
                                "--page-style", "Top-Left-Margin"});
        QCOMPARE(line.action(), CommandLine::Action::Export);
        QCOMPARE(line.exportOutput(), QStringLiteral("o.svg"));
        // The percent sign is accepted and dropped: "150%" gives the number 150.
        QCOMPARE(line.zoom(), std::optional<int>(150));
        QCOMPARE(line.pageStyle(), std::optional<int>(pf::ink::PageTopLeftMargin));
        const CommandLine plain({"quillery", "--export", "n.pwi", "o.svg"});
        // Options that were not given stay empty optionals, which lets a caller tell them from a
        // value that was chosen.
        QVERIFY(!plain.zoom() && !plain.pageStyle());
    }

    // Help and version print and end the program before any device folder exists.
    void helpAndVersionPrintWithoutMakingADeviceFolder_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << "--help"
                                << "--export <NOTE>";
        QTest::newRow("-h") << "-h"
                            << "--device <DIR>";
        // The newline belongs to the expected text, so nothing may follow the version number on
        // its line.
        QTest::newRow("--version")
            << "--version" << QStringLiteral("Quillery %1\n").arg(res::ProgramVersion);
    }
    void helpAndVersionPrintWithoutMakingADeviceFolder() {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        QTemporaryDir home;
        const Run run = runProgram({option}, home.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(printed), qPrintable(run.out));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data/Quillery"))));
        // Wider than the check before it: no visible file or folder may appear in the home at all.
        QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    void badArgumentsEndWithTwo() {
        QTemporaryDir home;
        const Run run = runProgram({QStringLiteral("--bogus")}, home.path());
        // Refused arguments end with 2, as does an output type that cannot be exported. A
        // well-formed command that fails while it runs, for example on a missing note or an
        // unusable device folder, ends with 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QLatin1String("bogus")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data/Quillery"))));
    }

    // A device folder that cannot be used says why, with its path, and the program fails.
    void aBadDeviceFolderSaysWhy_data() {
        QTest::addColumn<QString>("device"); // below the temporary home
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << "file"
                                << "it is not a folder";
        // Here the parent is the file, so the reason has to be found on the way to the folder and
        // not at its last name.
        QTest::newRow("below a file") << "file/device"
                                      << "it is not a folder";
        QTest::newRow("read-only folder") << "locked/device"
                                          << "no permission";
        // A name of 300 characters is over the 255 bytes that Linux file systems commonly allow
        // for one name. The system's own words for the error are expected in the brackets.
        QTest::newRow("a name too long")
            << QString(300, u'n') << "it cannot be created (File name too long)";
    }
    void aBadDeviceFolderSaysWhy() {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        QTemporaryDir home;
        writeHostFile(home.filePath(QStringLiteral("file")), "not a folder");
        // The mode 0555 set next leaves reading and searching but takes away writing, so making a
        // folder below this one is refused.
        QDir(home.path()).mkdir(QStringLiteral("locked"));
        ::chmod(QFile::encodeName(home.filePath(QStringLiteral("locked"))).constData(), 0555);
        QString path = home.filePath(device);
        // Root may write into any folder, but no one may make one in sysfs.
        if (device.startsWith(QLatin1String("locked")) && ::geteuid() == 0)
            path = QStringLiteral("/sys/quillery-device");
        const Run run = runProgram({QStringLiteral("--device"), path}, home.path());
        QCOMPARE(run.exitCode, 1);
        // The message must hold the full path as well as the reason; the path is the one really
        // passed, including the replacement used for root.
        QVERIFY2(run.err.contains(path) && run.err.contains(reason), qPrintable(run.err));
        ::chmod(QFile::encodeName(home.filePath(QStringLiteral("locked"))).constData(), 0755);
    }

    // --export without a display: each format by the extension, clear codes on failure.
    void exportRunsWithoutADisplay() {
        QTemporaryDir home;
        const QString note = home.filePath(QStringLiteral("list.pwi"));
        writeHostFile(note, noteBytes(QStringLiteral("Exported from the command line")));
        for (const char* name : {"out.png", "out.pdf", "out.svg", "out.txt"}) {
            const QString out = home.filePath(QLatin1String(name));
            const Run run =
                runProgram({QStringLiteral("--export"), note, out, "--zoom", "200"}, home.path());
            // The brackets build a QString first. Without them the name and the literal, two
            // character pointers, would be added, which does not compile.
            QVERIFY2(run.exitCode == 0, qPrintable(name + (": " + run.err)));
            QVERIFY(QFileInfo(out).size() > 0);
        }
        // At zoom 200 the image is 960 pixels wide, twice 480, so a zoom that was ignored would
        // show here.
        QCOMPARE(QImage(home.filePath(QStringLiteral("out.png"))).width(), 960);
        // The text export is the note's text and nothing more: no newline at the end and no trace
        // of the stroke.
        QCOMPARE(readHostFile(home.filePath(QStringLiteral("out.txt"))),
                 QByteArray("Exported from the command line"));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data/Quillery"))));

        const Run wrongType =
            runProgram({QStringLiteral("--export"), note, home.filePath("out.doc")}, home.path());
        QCOMPARE(wrongType.exitCode, 2);
        QVERIFY2(wrongType.err.contains(QLatin1String(".pdf, .png, .svg or .txt")),
                 qPrintable(wrongType.err));
        writeHostFile(home.filePath(QStringLiteral("text.pwi")), "plain words");
        const Run notANote = runProgram(
            {QStringLiteral("--export"), home.filePath("text.pwi"), home.filePath("x.png")},
            home.path());
        QCOMPARE(notANote.exitCode, 1);
        QVERIFY2(notANote.err.contains(QLatin1String("not a Quillery note")),
                 qPrintable(notANote.err));
        // A note that cannot be read must not leave an output file behind, not even an empty one.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("x.png"))));
        const Run missing = runProgram(
            {QStringLiteral("--export"), home.filePath("none.pwi"), home.filePath("x.png")},
            home.path());
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains(QLatin1String("no such file")), qPrintable(missing.err));
    }

    // A note of the storage given to the window is selected and opened where it is.
    void aNoteInsideTheStorageIsSelectedAndOpened() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\First.pwi", noteBytes(QStringLiteral("first")));
        device.writeFile(Root + "\\Work\\Plan.pwi", noteBytes(QStringLiteral("the plan")));
        RunningApp app;
        QVERIFY(app.start());
        // The folder passed below is Work followed by "/..", which is the storage root, so
        // "Work/Plan.pwi" leads back to this same file. The program has to resolve the path
        // against that folder and not against its own current one.
        const QString host = QString::fromStdString(device.host(Root + "\\Work\\Plan.pwi"));
        // Given relative to the folder the second start ran in.
        app.app().OnCommandLine({QStringLiteral("quillery"), QStringLiteral("Work/Plan.pwi")},
                                QFileInfo(host).dir().absolutePath() + QStringLiteral("/.."));
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Work\\Plan.pwi");
        QCOMPARE(app.frame()->notePane()->CurrentPath(), Root + "\\Work\\Plan.pwi");
        QCOMPARE(app.frame()->notePane()->Editor()->text(100), QStringLiteral("the plan"));
        const pf::TreeControl& tree = app.treeControl();
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Plan.pwi"));
        // Still a single file: the note was opened in place and no second copy was put beside it.
        QCOMPARE(QDir(QFileInfo(host).dir()).entryList(QDir::Files), QStringList{"Plan.pwi"});
        QVERIFY(prompts.asked().empty());
        app.close();
    }

    // A note of the storage that the tree does not list (outside the root folder) opens all
    // the same, and is not copied.
    void aNoteOfTheStorageOutsideTheRootFolderOpensWhereItIs() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\First.pwi", noteBytes(QStringLiteral("first")));
        // The root folder is \My Documents by default, so a folder beside it is part of the
        // storage but not of the tree.
        device.writeFile("\\Elsewhere\\Far.pwi", noteBytes(QStringLiteral("far away")));
        RunningApp app;
        QVERIFY(app.start());
        app.app().OpenNoteFile(QString::fromStdString(device.host("\\Elsewhere\\Far.pwi")),
                               QDir::currentPath());
        QCOMPARE(app.doc()->ActiveFileName, QStringLiteral("\\Elsewhere\\Far.pwi"));
        QCOMPARE(app.frame()->notePane()->Editor()->text(100), QStringLiteral("far away"));
        QCOMPARE(QDir(QString::fromStdString(device.host(Root).string())).entryList(QDir::Files),
                 QStringList{"First.pwi"});
        QVERIFY(prompts.asked().empty());
        app.close();
    }

    // A note from outside is copied in under a free name and opened; the file stays as it was.
    void aNoteOutsideTheStorageIsImportedUnderAFreeName() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        // Takes the name that the import would use, so the copies have to move on to Trip(1).pwi
        // and then Trip(2).pwi.
        device.writeFile(Root + "\\Trip.pwi", noteBytes(QStringLiteral("already here")));
        QTemporaryDir outside;
        const QString original = outside.filePath(QStringLiteral("Trip.pwi"));
        const QByteArray bytes = noteBytes(QStringLiteral("from outside"));
        writeHostFile(original, bytes);
        ::chmod(QFile::encodeName(original).constData(), 0444);
        // Taken after the write and the change of mode. Together with the bytes it shows at the
        // end that both imports left the original alone.
        const QDateTime modified = QFileInfo(original).lastModified();
        RunningApp app;
        QVERIFY(app.start());

        app.app().OpenNoteFile(original, QDir::currentPath());
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Trip(1).pwi");
        // The copy equals the source byte for byte, so importing does not decode the note and
        // write it anew.
        QCOMPARE(device.readFile(Root + "\\Trip(1).pwi"), bytes);
        QCOMPARE(device.readFile(Root + "\\Trip.pwi"), noteBytes(QStringLiteral("already here")));
        QCOMPARE(app.frame()->notePane()->Editor()->text(100), QStringLiteral("from outside"));
        const pf::TreeControl& tree = app.treeControl();
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("Trip(1).pwi"));

        // A second time makes a second copy: the first one may have been edited meanwhile.
        app.app().OpenNoteFile(original, QDir::currentPath());
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Trip(2).pwi");
        QCOMPARE(readHostFile(original), bytes);
        QCOMPARE(QFileInfo(original).lastModified(), modified);
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"Trip.pwi"});
        QVERIFY(prompts.asked().empty());
        app.close();
    }

    // A note without the extension, or under a name the storage refuses, still comes in.
    void anImportedNoteGetsAStorableName_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("imported");
        QTest::newRow("no extension") << "renamed"
                                      << "renamed.pwi";
        // The colon and the question mark are each replaced by an underscore, so "a:b?.pwi"
        // becomes "a_b_.pwi" with its length unchanged.
        QTest::newRow("refused characters") << "a:b?.pwi"
                                            << "a_b_.pwi";
        // Nothing is left once the extension is taken off, so a fixed name is used instead.
        QTest::newRow("only an extension") << ".pwi"
                                           << "Imported Note.pwi";
    }
    void anImportedNoteGetsAStorableName() {
        QFETCH(QString, fileName);
        QFETCH(QString, imported);
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        QTemporaryDir outside;
        writeHostFile(outside.filePath(fileName), noteBytes(QStringLiteral("named")));
        RunningApp app;
        QVERIFY(app.start());
        app.app().OpenNoteFile(outside.filePath(fileName), QDir::currentPath());
        QCOMPARE(app.doc()->ActiveFileName, Root + u'\\' + imported);
        QVERIFY(device.exists(Root + u'\\' + imported));
        app.close();
    }

    // What is not a note gets a message, nothing is copied, and the window goes on.
    void aFileThatIsNotANoteGetsAMessage_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << "notes.txt" << QByteArray("plain words") << "not a Quillery note";
        QTest::newRow("empty, not named a note")
            << "empty.txt" << QByteArray() << "not a Quillery note";
        // The first 20 bytes still begin like a note but break off early, which must be reported
        // as damage and not as a foreign file.
        QTest::newRow("damaged") << "cut.pwi" << noteBytes("cut").left(20) << "damaged";
        // An empty name makes the test use a path that it does not create, and the dot in the next
        // row means the outside folder itself. For these two rows no file is written.
        QTest::newRow("missing") << "" << QByteArray() << "no such file";
        QTest::newRow("a folder") << "." << QByteArray() << "not a file";
    }
    void aFileThatIsNotANoteGetsAMessage() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\Kept.pwi", noteBytes(QStringLiteral("kept")));
        QTemporaryDir outside;
        const QString path = fileName.isEmpty() ? outside.filePath(QStringLiteral("gone.pwi"))
                                                : outside.filePath(fileName);
        if (!fileName.isEmpty() && fileName != u'.')
            writeHostFile(path, bytes);
        RunningApp app;
        QVERIFY(app.start());
        // Kept for comparison: a refused file must leave the note that was open before as the
        // active one.
        const QString active = app.doc()->ActiveFileName;
        // The message appears during the call that follows, so its answer has to be waiting
        // already.
        prompts.answerMessage(pf::IdOk);
        app.app().OnCommandLine({QStringLiteral("quillery"), path}, QDir::currentPath());
        QVERIFY(prompts.allAnswered());
        const std::vector<pf::MessageRequest> messages = prompts.messages();
        QCOMPARE(messages.size(), std::size_t(1));
        // The message has to name the file as well as the reason, so that it can be understood
        // away from the command that caused it.
        QVERIFY2(messages[0].text.contains(reason) &&
                     messages[0].text.contains(QFileInfo(path).fileName()),
                 qPrintable(messages[0].text));
        QCOMPARE(messages[0].icon, pf::MessageIcon::Warning);
        QCOMPARE(app.doc()->ActiveFileName, active);
        // The storage root must list the one note it began with, which rules out a copy made
        // before the file was refused.
        QCOMPARE(QDir(QString::fromStdString(device.host(Root).string()))
                     .entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{"Kept.pwi"});
        app.close();
    }
};

// Supplies main() for the cases that run a window in this process; those that call runProgram()
// start the program as a separate process with its own main().
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
