// posix_spawn of a tunnel client with a stderr pipe, plus pidfd-based liveness, signals and
// reaping.
#include "core/tunnel/SSHTunnelProcess.h"

#include "core/pty/PosixSpawnSetup.h"
#include "core/tunnel/SSHTunnelWorkItem.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vornterm::detail {

namespace {

// Closes the pipe ends that have not been handed on, on every path out of spawn.
struct PipeEnds {
    int read = -1;
    int write = -1;

    PipeEnds() = default;
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;
    ~PipeEnds() {
        if (read >= 0) {
            ::close(read);
        }
        if (write >= 0) {
            ::close(write);
        }
    }
};

int sendSignalThroughPidDescriptor(int pidDescriptor, int signalNumber) {
    return static_cast<int>(
        ::syscall(SYS_pidfd_send_signal, pidDescriptor, signalNumber, nullptr, 0));
}

} // namespace

std::variant<SSHTunnelProcess::Launched, int>
SSHTunnelProcess::spawn(const std::string& executablePath,
                        const std::vector<std::string>& arguments) {
    PipeEnds pipeEnds;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return errno;
    }
    pipeEnds.read = fds[0];
    pipeEnds.write = fds[1];
    // Only our end is non-blocking; the client writes its error output in the ordinary way.
    int readFlags = ::fcntl(pipeEnds.read, F_GETFL);
    if (readFlags < 0 || ::fcntl(pipeEnds.read, F_SETFL, readFlags | O_NONBLOCK) != 0) {
        return errno;
    }

    // A session of its own: no controlling terminal and no job-control signals from ours.
    PosixSpawnSetup setup;
    if (int rc = setup.prepareNewSession(); rc != 0) {
        return rc;
    }

    posix_spawn_file_actions_t* actions = setup.actions();
    if (int rc = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0); rc != 0) {
        return rc;
    }
    if (int rc = posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0); rc != 0) {
        return rc;
    }
    if (int rc = posix_spawn_file_actions_adddup2(actions, pipeEnds.write, 2); rc != 0) {
        return rc;
    }
    // Only 0, 1 and 2 survive into the client.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(actions, 3); rc != 0) {
        return rc;
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executablePath.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (int rc = posix_spawn(&pid, executablePath.c_str(), actions, setup.attributes(), argv.data(),
                             environ);
        rc != 0) {
        return rc;
    }
    int pidDescriptor = openPidDescriptor(pid);
    int watchDescriptor = pidDescriptor < 0 ? -1 : ::fcntl(pidDescriptor, F_DUPFD_CLOEXEC, 0);
    if (watchDescriptor < 0) {
        // Without an exit notice the client could not be supervised: take it down again.
        int openError = errno;
        if (pidDescriptor >= 0) {
            ::close(pidDescriptor);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return openError;
    }

    Launched launched;
    launched.process = std::make_shared<SSHTunnelProcess>(PrivateTag{}, pid, pidDescriptor);
    launched.stderrReadDescriptor = pipeEnds.read;
    launched.watchDescriptor = watchDescriptor;
    pipeEnds.read = -1;
    return launched;
}

SSHTunnelProcess::SSHTunnelProcess(PrivateTag, pid_t pid, int pidDescriptor)
    : m_pid(pid)
    , m_pidDescriptor(pidDescriptor) {}

SSHTunnelProcess::~SSHTunnelProcess() {
    if (!m_isReaped) {
        sendSignalThroughPidDescriptor(m_pidDescriptor, SIGKILL);
        reap();
    }
    ::close(m_pidDescriptor);
}

bool SSHTunnelProcess::isRunning() const {
    pollfd entry{m_pidDescriptor, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&entry, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

void SSHTunnelProcess::sendSignal(int signalNumber) const {
    // ESRCH (already ended) is the only expected failure and needs nothing.
    sendSignalThroughPidDescriptor(m_pidDescriptor, signalNumber);
}

int SSHTunnelProcess::reap() {
    if (m_isReaped) {
        return m_terminationStatus;
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    m_isReaped = true;
    if (result == m_pid) {
        m_terminationStatus = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    cancelPendingKill();
    return m_terminationStatus;
}

void SSHTunnelProcess::setPendingKill(std::shared_ptr<SSHTunnelWorkItem> kill) {
    {
        std::lock_guard lock(m_killMutex);
        m_pendingKill = std::move(kill);
    }
    // The process may have ended (and been reaped) while the kill was being set up.
    if (!isRunning()) {
        cancelPendingKill();
    }
}

void SSHTunnelProcess::cancelPendingKill() {
    std::shared_ptr<SSHTunnelWorkItem> kill;
    {
        std::lock_guard lock(m_killMutex);
        kill = std::move(m_pendingKill);
    }
    if (kill) {
        kill->cancel();
    }
}

} // namespace vornterm::detail
