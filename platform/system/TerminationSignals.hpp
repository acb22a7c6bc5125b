#pragma once

#include <QObject>

class QSocketNotifier;

namespace pf {

/// Turns SIGTERM, SIGINT and SIGHUP into a signal on the event loop. The handler itself only
/// writes the signal's number to a pipe (the self-pipe trick); a QSocketNotifier reads it
/// and emits `arrived`, where anything may run.
///
/// One object at a time; its destruction gives the three signals their default action back.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// False when the pipe or a handler could not be set up (the signals then end the
    /// program as by default).
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    /// A termination signal arrived; `number` is SIGTERM, SIGINT or SIGHUP.
    void arrived(int number);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pf
