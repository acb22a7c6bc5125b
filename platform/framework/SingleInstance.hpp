#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace pf {

/// One program per device folder. The first start takes a lock file in the device folder and
/// listens on a local socket named after the folder; a later start finds the lock taken and
/// hands its arguments over the socket instead of running beside the first. A lock left by a
/// program that crashed (its process gone) is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,       ///< this start holds the lock: it runs, and receives later starts
        HandedOver,  ///< another start runs on this folder and took the arguments
        Unreachable, ///< another start holds the lock but did not answer
        Failed,      ///< the lock file could not be made (see message())
    };

    /// How long a later start waits for the first one to answer, in milliseconds: the first
    /// answers once its event loop runs, which a start on a big tree or a busy machine delays.
    static constexpr int AnswerTimeoutMs = 10000;

    explicit SingleInstance(std::filesystem::path deviceFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock, or hands `arguments` and `workingFolder` to the start that holds it.
    Outcome claim(const QStringList& arguments, const QString& workingFolder);
    /// What went wrong after Unreachable or Failed, in words for the person.
    const QString& message() const { return message_; }

    /// The local socket's name for a device folder (the same for every spelling of it).
    static QString serverName(const std::filesystem::path& deviceFolder);

signals:
    /// A later start on this device folder handed over its arguments.
    void argumentsReceived(const QStringList& arguments, const QString& workingFolder);

private:
    bool handOver(const QStringList& arguments, const QString& workingFolder);
    void listen();
    void receive(QLocalSocket* socket);

    std::filesystem::path folder_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    QString message_;
};

} // namespace pf
