/*
 * Lets one process per device folder win a lock file and makes later starts send it their
 * arguments. claim() decides: the winner calls listen(), a loser calls handOver(). On the winner's
 * side receive() runs from the event loop, answers with one byte and emits the arguments. Both
 * sides must agree on serverName() and on the order of the streamed values.
 */
#include "platform/framework/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace pf {

namespace {

// The byte receive() sends back; handOver() takes any other as a failure.
constexpr char Answer = 'k';
// A first start may hold the lock a moment before it listens: a later one tries for so long.
constexpr int ConnectTriesMs = 2000;
// Serves both as the wait for one connection and as the pause after a failed one, so a try takes
// 50 to about 100 ms and some 20 to 40 of them fit into the 2000.
constexpr int ConnectPauseMs = 50;

QString folderText(const std::filesystem::path& folder) {
    return QString::fromStdString(folder.string());
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path deviceFolder, QObject* parent)
    : QObject(parent), folder_(std::move(deviceFolder)),
      lock_(folderText(folder_ / "quillery.lock")) {
    // Only a lock whose process is gone is stale, however long the first start runs.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const std::filesystem::path& deviceFolder) {
    std::error_code ignored;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(deviceFolder, ignored);
    // Hashing the canonical path gives relative and absolute spellings one name; if it cannot be
    // resolved, the path is used as given. The 24 hex digits keep the name short and free of path
    // separators.
    const QByteArray key =
        QByteArray::fromStdString((canonical.empty() ? deviceFolder : canonical).string());
    return QStringLiteral("quillery-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments,
                                              const QString& workingFolder) {
    // Zero means no waiting: a taken lock is reported at once, and the waiting is left to
    // handOver().
    if (lock_.tryLock(0)) {
        listen();
        return Outcome::First;
    }
    // LockFailedError means that somebody else holds the lock. Other errors, such as a folder that
    // cannot be written, leave nobody to hand over to.
    if (lock_.error() != QLockFile::LockFailedError) {
        message_ =
            QStringLiteral("Quillery cannot lock the device folder %1.").arg(folderText(folder_));
        return Outcome::Failed;
    }
    if (handOver(arguments, workingFolder))
        return Outcome::HandedOver;
    qint64 pid = 0;
    QString host;
    QString app;
    lock_.getLockInfo(&pid, &host, &app);
    message_ = QStringLiteral("Quillery is already running on the device folder %1 (process %2 "
                              "on %3), but it does not answer.\nClose it, or start Quillery on "
                              "another device folder.")
                   .arg(folderText(folder_), QString::number(pid), host);
    return Outcome::Unreachable;
}

bool SingleInstance::handOver(const QStringList& arguments, const QString& workingFolder) {
    QLocalSocket socket;
    const QDeadlineTimer connecting(ConnectTriesMs);
    for (;;) {
        socket.connectToServer(serverName(folder_));
        if (socket.waitForConnected(ConnectPauseMs))
            break;
        // Checked after the attempt, so at least one is made.
        if (connecting.hasExpired())
            return false;
        QThread::msleep(ConnectPauseMs);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments << workingFolder;
    socket.write(message);
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    const QDeadlineTimer answering(AnswerTimeoutMs);
    // The answer may already have arrived during the wait for writing, and then no further
    // readyRead would come; hence the look at the buffer first. Repeated waits share one deadline.
    while (socket.bytesAvailable() == 0)
        if (answering.hasExpired() || !socket.waitForReadyRead(int(answering.remainingTime())))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == Answer;
}

void SingleInstance::listen() {
    const QString name = serverName(folder_);
    // Holding the lock, this start owns the name: a socket left there by a crash goes.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    // Restricts the socket to the same user; it has to be set before listen() to take effect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name))
        return; // later starts then find the lock taken and nobody answering: they refuse
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all are taken.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
            // Data may have come in before readyRead was connected, so the socket is read once
            // directly.
            receive(socket);
        }
    });
}

void SingleInstance::receive(QLocalSocket* socket) {
    QDataStream in(socket);
    // If the message is incomplete, the transaction puts back what was read, and the next
    // readyRead starts again from its beginning.
    in.startTransaction();
    QStringList arguments;
    QString workingFolder;
    in >> arguments >> workingFolder;
    if (!in.commitTransaction())
        return; // the rest of the message is still on its way
    // The answer goes out before the signal, so the waiting start is not held up by what the
    // receivers do.
    socket->putChar(Answer);
    socket->flush();
    emit argumentsReceived(arguments, workingFolder);
}

} // namespace pf
