// kill -9 at any moment loses at most the last few seconds of work. Each round starts Quillery
// in a child process (this program again, as a typist), which opens a note, types a marker,
// waits until the background snapshot holds it, then goes on typing (and, on odd rounds,
// saving with Ctrl+S) until it is killed at a random moment. Then the note must be whole, no
// stray file may show as a note, and the marker must be in the note or offered at the start.
//
// QUILLERY_KILL_ROUNDS sets the number of rounds (3 by default); tests/e2e/kill_loop.sh runs
// 200 by hand and prints the tally.
#include "app/CQuilleryDoc.hpp"
#include "model/IsNote.hpp"
#include "notepane/CNotesPreview.hpp"
#include "notepane/NoteSnapshot.hpp"
#include "notepane/SnapshotWriter.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/SlowMachine.hpp"
#include "tests/support/TempDevice.hpp"

#include <QApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>

using testing_support::RunningApp;
using testing_support::ScriptedPrompts;
using testing_support::SlowMachineMs;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");
const QString Note = Root + QStringLiteral("\\Crash.pwi");
constexpr int KillWindowMs = SnapshotWriter::DelayMs + 1500;

QString marker(int round) {
    return QStringLiteral("r%1.").arg(round);
}

// The child: types into the note until it is killed. Arguments: device folder, round, saves.
int typist(const QStringList& args) {
    if (args.size() != 5 || !pf::Device::open(args[2].toStdString()))
        return 2;
    const int round = args[3].toInt();
    const bool saves = args[4] == QLatin1String("1");
    ScriptedPrompts prompts; // nothing is asked; a question would never be answered here
    RunningApp app;
    if (!app.start() || !QTest::qWaitForWindowActive(app.frame(), SlowMachineMs))
        return 3;
    pf::TreeControl& tree = app.treeControl();
    tap(tree, itemNamed(tree, "Crash.pwi"));
    pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClicks(editor, marker(round));
    const auto snapshotHolds = [&] {
        std::ifstream in(SnapshotWriter::file(), std::ios::binary);
        const QByteArray bytes =
            QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
        const auto snapshot = NoteSnapshot::decode(bytes);
        const auto note = snapshot ? pf::ink::NoteCodec::decode(snapshot->note) : std::nullopt;
        return note && note->text.contains(marker(round));
    };
    if (!QTest::qWaitFor(snapshotHolds, SnapshotWriter::DelayMs + SlowMachineMs))
        return 4;
    QTextStream(stdout) << "snapshot" << Qt::endl;
    // Typing with pauses, some long enough for a snapshot, and saves on odd rounds.
    for (int i = 0;; ++i) {
        QTest::keyClicks(editor, QStringLiteral("x"));
        if (saves && i % 4 == 3)
            QTest::keyClick(app.frame(), Qt::Key_S, Qt::ControlModifier);
        const int pause = i % 7 == 6 ? SnapshotWriter::DelayMs + 100
                                     : int(QRandomGenerator::global()->bounded(20, 200));
        QTest::qWait(pause);
    }
}

// The whole file at a device path; nullopt when it cannot be read to its end.
std::optional<QByteArray> storedBytes(const QString& path) {
    std::optional<pf::FileReader> reader = pf::Storage::openForReading(path);
    QByteArray bytes;
    char buffer[4096];
    qint64 got = 0;
    while (reader && (got = reader->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    if (!reader || got != 0)
        return std::nullopt;
    return bytes;
}

// Every note of the storage, with whether it reads as a whole note.
QMap<QString, bool> notesIn(const QString& folder) {
    QMap<QString, bool> notes;
    for (const pf::Storage::Entry& entry :
         pf::Storage::list(folder).value_or(std::vector<pf::Storage::Entry>{})) {
        const QString path = folder + u'\\' + entry.name;
        if (entry.kind == pf::Storage::Kind::Folder) {
            notes.insert(notesIn(path));
        } else if (IsNote(entry.name)) {
            const std::optional<QByteArray> bytes = storedBytes(path);
            notes.insert(path, bytes && !bytes->isEmpty() &&
                                   pf::ink::NoteCodec::decode(*bytes).has_value());
        }
    }
    return notes;
}

QString noteText() {
    const auto note = pf::ink::NoteCodec::decode(storedBytes(Note).value_or(QByteArray()));
    return note ? note->text : QString();
}

} // namespace

class CrashEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void killNineLosesNothingButTheLastSeconds() {
        const int rounds = qEnvironmentVariableIntValue("QUILLERY_KILL_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("QUILLERY_KILL_ROUNDS")
                               : 3;
        testing_support::TempDevice device;
        pf::ink::NoteContent start;
        start.text = QStringLiteral("start");
        device.writeFile(Note, *pf::ink::NoteCodec::encode(start));
        int offered = 0;
        int savedOnly = 0;
        for (int round = 0; round < rounds; ++round) {
            const bool saves = round % 2 == 1;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--typist"),
                         QString::fromStdString(device.folder().string()), QString::number(round),
                         saves ? "1" : "0"});
            QVERIFY(child.waitForStarted());
            // The child's start and its first snapshot, each of which may take SlowMachineMs.
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning,
                                     3 * SlowMachineMs);
            QVERIFY2(child.canReadLine(),
                     qPrintable(QStringLiteral("round %1: the typist ended with %2")
                                    .arg(round)
                                    .arg(child.exitCode())));
            QCOMPARE(child.readLine().trimmed(), QByteArray("snapshot"));
            // Killed at a random moment of the typing, saving and snapshots that follow.
            const qint64 pid = child.processId();
            QTimer::singleShot(int(QRandomGenerator::global()->bounded(KillWindowMs)),
                               [pid] { ::kill(pid_t(pid), SIGKILL); });
            QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning,
                                     KillWindowMs + SlowMachineMs);
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // No torn, empty or stray note.
            const QMap<QString, bool> notes = notesIn(Root);
            QCOMPARE(notes.keys(), QStringList{Note});
            QVERIFY2(notes.value(Note), qPrintable(QStringLiteral("round %1").arg(round)));

            // The next start offers what was not saved; it goes back into the note.
            const bool unsaved = !pf::Device::endedSnapshots().empty();
            QVERIFY2(unsaved || saves, qPrintable(QStringLiteral("round %1").arg(round)));
            ScriptedPrompts prompts;
            if (unsaved) {
                prompts.answerMessage(pf::IdNo);  // not as a new note
                prompts.answerMessage(pf::IdYes); // back into the note itself
                ++offered;
            } else {
                ++savedOnly;
            }
            {
                RunningApp app;
                QVERIFY(app.start());
                QVERIFY(prompts.allAnswered());
                app.close();
            }
            QVERIFY(pf::Device::recoveryCopies().empty());
            std::error_code ec;
            QVERIFY(std::filesystem::is_empty(pf::Device::snapshotFolder(), ec) || ec);
            QVERIFY2(noteText().contains(marker(round)),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(noteText())));
        }
        qInfo("kill -9 rounds: %d, offered at the next start: %d, already saved: %d, torn or "
              "lost: 0",
              rounds, offered, savedOnly);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--typist") == 0)
        return typist(app.arguments());
    CrashEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "crash_e2e_test.moc"
