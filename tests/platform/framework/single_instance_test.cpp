// One program per device folder: the first start holds the lock and receives the arguments of
// later starts, a lock left by a crashed program is taken over, and a holder that does not
// answer makes a later start refuse with a message.
#include "platform/framework/SingleInstance.hpp"

#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

using pf::SingleInstance;
namespace fs = std::filesystem;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void aLaterStartHandsItsArgumentsToTheFirst() {
        QTemporaryDir device;
        const fs::path folder = device.path().toStdString();
        SingleInstance first(folder);
        QCOMPARE(first.claim({"quillery"}, "/"), SingleInstance::Outcome::First);
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);

        // The later start blocks on its answer, so it runs beside this thread's event loop.
        std::future<SingleInstance::Outcome> later = std::async(std::launch::async, [folder] {
            SingleInstance second(folder);
            return second.claim({"quillery", "--device", "x", "note.pwi"}, "/home/someone");
        });
        QTRY_COMPARE(received.size(), 1);
        QTRY_VERIFY(later.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(later.get(), SingleInstance::Outcome::HandedOver);
        QCOMPARE(received.at(0).at(0).toStringList(),
                 QStringList({"quillery", "--device", "x", "note.pwi"}));
        QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("/home/someone"));
    }

    void aLockLeftByACrashedProgramIsTakenOver() {
        QTemporaryDir device;
        const fs::path folder = device.path().toStdString();
        const pid_t child = ::fork();
        if (child == 0) {
            QLockFile crashed(QString::fromStdString((folder / "quillery.lock").string()));
            ::_exit(crashed.tryLock(0) ? 0 : 1); // gone without unlocking
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(fs::exists(folder / "quillery.lock"));

        SingleInstance start(folder);
        QCOMPARE(start.claim({"quillery"}, "/"), SingleInstance::Outcome::First);
    }

    void aHolderThatDoesNotAnswerIsRefusedWithAMessage() {
        QTemporaryDir device;
        const fs::path folder = device.path().toStdString();
        QLockFile holder(QString::fromStdString((folder / "quillery.lock").string()));
        QVERIFY(holder.tryLock(0)); // held by a living process that listens nowhere
        SingleInstance start(folder);
        QCOMPARE(start.claim({"quillery"}, "/"), SingleInstance::Outcome::Unreachable);
        QVERIFY2(start.message().startsWith("Quillery is already running on the device folder " +
                                            device.path() + " (process " +
                                            QString::number(QCoreApplication::applicationPid())),
                 qPrintable(start.message()));
        QVERIFY(start.message().contains("Close it, or start Quillery on another device folder."));
    }

    void theSocketIsNamedAfterTheFolderHoweverItIsSpelled() {
        QTemporaryDir a;
        QTemporaryDir b;
        const fs::path folder = a.path().toStdString();
        QCOMPARE(SingleInstance::serverName(folder / "." / ""), SingleInstance::serverName(folder));
        QVERIFY(SingleInstance::serverName(folder) !=
                SingleInstance::serverName(b.path().toStdString()));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
