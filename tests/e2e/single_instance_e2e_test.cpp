// The real program started twice on one device folder: the second start hands its command line
// to the first and ends, leaving one window and the first one's settings and notes whole; a
// start after the first one crashed takes the folder over.
#include "app/CQuilleryDoc.hpp"
#include "platform/registry/Registry.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/TempDevice.hpp"

#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString Note = QStringLiteral("\\My Documents\\Plan.pwi");
const QString Other = QStringLiteral("\\My Documents\\Other.pwi");

// The program on the test's device folder, without a display, with `more` arguments.
std::unique_ptr<QProcess> startProgram(const testing_support::TempDevice& device,
                                       const QStringList& more = {}) {
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program->setProcessEnvironment(environment);
    program->start(
        QStringLiteral(QUILLERY_PROGRAM),
        QStringList{QStringLiteral("--device"), QString::fromStdString(device.folder().string())} +
            more);
    return program;
}

// Settings as the first start left them, read without writing anything back.
QStringList settings() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, false);
    QStringList values{key.ReadString(QStringLiteral("RootFolder"), QString())};
    for (const char* name : {"AutoSave", "ShowAllFolders", "FirstLineAsNoteName"})
        values << QString::number(
            key.ReadDword(QString::fromLatin1(name), CRegistryKey::NO_WRITE_BACK));
    return values;
}

// The note the program remembers as open.
QString activeNote() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, false);
    return key.ReadString(QStringLiteral("ActiveFileName"), QString());
}

// The process that holds the device folder's lock, 0 for none.
qint64 lockHolder(const testing_support::TempDevice& device) {
    QLockFile lock(QString::fromStdString((device.folder() / "quillery.lock").string()));
    qint64 pid = 0;
    QString host;
    QString app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

} // namespace

class SingleInstanceEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartHandsOverAndEnds() {
        testing_support::TempDevice device;
        device.writeFile(Note, "plan bytes");
        device.writeFile(Other); // an empty file is a valid, empty note
        const std::unique_ptr<QProcess> first = startProgram(device);
        QVERIFY(first->waitForStarted());
        // The first start has its settings written and holds the folder.
        QTRY_COMPARE(lockHolder(device), first->processId());
        QTRY_VERIFY(!settings().constFirst().isEmpty());
        const QStringList before = settings();

        // The second start names a note: the first one opens it.
        const std::unique_ptr<QProcess> second =
            startProgram(device, {QString::fromStdString(device.host(Other).string())});
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardError().contains("already running"));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(settings(), before);
        QCOMPARE(device.readFile(Note), QByteArray("plan bytes"));
        // Ended in order, the first start remembers the note it was handed.
        first->terminate();
        QVERIFY(first->waitForFinished());
        QCOMPARE(activeNote(), Other);

        // A start that crashes leaves its lock behind, stale, and the next start takes it.
        const std::unique_ptr<QProcess> crashing = startProgram(device);
        QTRY_COMPARE(lockHolder(device), crashing->processId());
        crashing->kill();
        QVERIFY(crashing->waitForFinished());
        QVERIFY(fs::exists(device.folder() / "quillery.lock"));

        const std::unique_ptr<QProcess> next = startProgram(device);
        QVERIFY(next->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(device), next->processId(), 30000);
        const std::unique_ptr<QProcess> handed = startProgram(device);
        QTRY_VERIFY_WITH_TIMEOUT(handed->state() == QProcess::NotRunning, 30000);
        QCOMPARE(handed->exitCode(), 0);
        QCOMPARE(next->state(), QProcess::Running);
        next->kill();
        QVERIFY(next->waitForFinished());
        QCOMPARE(device.readFile(Note), QByteArray("plan bytes"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceEndToEndTest)
#include "single_instance_e2e_test.moc"
