#include "platform/qt/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace kestrune {

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the self-pipe. The handler may run on any thread at any moment, so it only writes
// the signal number there: a write to a pipe is one of the few things a handler may do.
std::atomic<int> writeEnd{-1};

void onSignal(int signalNumber) {
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe means dozens of signals are already waiting; one more adds nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    writeEnd.store(fds_[1], std::memory_order_relaxed);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume, so no other code has to expect EINTR because of us.
    action.sa_flags = SA_RESTART;
    for (int number : handled) ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (fds_[0] < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : handled) ::sigaction(number, &action, nullptr);
    writeEnd.store(-1, std::memory_order_relaxed);
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TerminationSignals::drain() {
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(fds_[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) emit received(bytes[i]);
    }
}

}  // namespace kestrune
