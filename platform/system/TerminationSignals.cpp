/*
 * Carries termination signals from an asynchronous handler into Qt's event loop through a
 * non-blocking pipe. The constructor opens the pipe, installs the handler and creates the notifier
 * last, so a notifier means that the whole setup worked. The destructor restores the default
 * actions before it closes the pipe, so the handler is not left with a closed descriptor.
 */
#include "platform/system/TerminationSignals.hpp"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pf {

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler may only touch these.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

extern "C" void onSignal(int number) {
    // The handler can interrupt code that is about to look at errno, so the value is put back
    // afterwards.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Non-blocking: when the pipe is full the program already has signals to act on.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

void restoreDefaults() {
    for (const int number : Handled)
        std::signal(number, SIG_DFL);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    // A second object finds `readEnd` in use and stays without a notifier, so its destructor
    // leaves the first one's pipe alone.
    if (readEnd >= 0 || ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : Handled) {
        if (::sigaction(number, &action, nullptr) != 0) {
            restoreDefaults();
            ::close(fds[0]);
            ::close(fds[1]);
            readEnd = -1;
            writeEnd = -1;
            return;
        }
    }
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPipe(); });
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    restoreDefaults();
    delete notifier_;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = -1;
    writeEnd = -1;
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the pipe is empty, so signals that piled up before this wake-up are reported one
    // by one.
    while ((n = ::read(readEnd, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit arrived(bytes[i]);
}

} // namespace pf
