// Turns termination signals into a call on the UI thread through a self-pipe.
#include "app/shell/VornTermSignalBridge.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vornterm {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// A file-scope pipe is used because a signal handler cannot reach an object. This is why only one
// bridge may exist per process.
int g_pipe[2] = {-1, -1};

// Async-signal-safe: one byte into a non-blocking pipe. A full pipe already holds a wake-up.
void writeSignal(int signalNumber) {
    // write can change errno, and the interrupted code may be about to read errno, so it is saved
    // and restored around the write.
    const int savedErrno = errno;
    // The signal number fits in one byte. drain hands that byte back to onSignal.
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

VornTermSignalBridge::VornTermSignalBridge(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal)) {
    // If the pipe cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

VornTermSignalBridge::~VornTermSignalBridge() {
    // Handlers are put back to default before the pipe is closed, so a late signal cannot write
    // into a closed or reused descriptor.
    for (const int signalNumber : kSignals) {
        ::signal(signalNumber, SIG_DFL);
    }
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void VornTermSignalBridge::drain() {
    unsigned char byte = 0;
    // The pipe is non-blocking, so the loop ends when read finds it empty. Several queued signals
    // each get their own callback.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        if (m_onSignal) {
            m_onSignal(byte);
        }
    }
}

} // namespace vornterm
