// posix_spawn of a tunnel client with a stderr pipe, plus pidfd-based liveness, signals and
// reaping.
#include "core/tunnel/SSHTunnelProcess.h"

#include "core/pty/PosixSpawnSetup.h"
#include "core/tunnel/SSHTunnelWorkItem.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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

// One thread for the life of the process that runs every spawn: a client's parent-death signal
// fires when the thread that spawned it ends, so that thread must end only with the process.
// Never destroyed, so no exit-time destructor races the thread.
class SpawnerThread {
public:
    static SpawnerThread& shared() {
        static std::mutex creation;
        static SpawnerThread* thread = nullptr;
        std::lock_guard lock(creation);
        // A forked child has no copy of the thread: it starts its own.
        if (thread == nullptr || thread->m_owner != ::getpid()) {
            thread = new SpawnerThread();
        }
        return *thread;
    }

    // Runs the work on the spawner thread and waits for its result.
    template <class Work>
    auto run(Work work) -> decltype(work()) {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.emplace_back([task] { (*task)(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    SpawnerThread()
        : m_owner(::getpid()) {
        std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "vornterm.spawn");
            for (;;) {
                std::function<void()> next;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                    next = std::move(m_tasks.front());
                    m_tasks.pop_front();
                }
                next();
            }
        }).detach();
    }

    pid_t m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
};

// The helper reports an exec failure as an errno value on this descriptor, closed by a good exec.
constexpr int kHelperStatusDescriptor = 3;

// Waits for the helper's verdict: 0 once it became the client, else the errno value it sent.
int readHelperStatus(int statusDescriptor) {
    int errorNumber = 0;
    std::size_t received = 0;
    while (received < sizeof errorNumber) {
        const ssize_t count =
            ::read(statusDescriptor, reinterpret_cast<char*>(&errorNumber) + received,
                   sizeof errorNumber - received);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        received += static_cast<std::size_t>(count);
    }
    return received == sizeof errorNumber ? (errorNumber != 0 ? errorNumber : ECHILD) : 0;
}

bool isExecutableFile(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::variant<SSHTunnelProcess::Launched, int> SSHTunnelProcess::spawn(
    const std::string& executablePath, const std::vector<std::string>& arguments,
    const std::string& execHelperPath, const std::map<std::string, std::string>& environment) {
    return SpawnerThread::shared().run([&]() -> std::variant<Launched, int> {
        return spawnHere(executablePath, arguments, execHelperPath, environment);
    });
}

std::variant<SSHTunnelProcess::Launched, int> SSHTunnelProcess::spawnHere(
    const std::string& executablePath, const std::vector<std::string>& arguments,
    const std::string& execHelperPath, const std::map<std::string, std::string>& environment) {
    const bool throughHelper = isExecutableFile(execHelperPath);
    PipeEnds statusEnds;
    if (throughHelper) {
        int status[2] = {-1, -1};
        if (::pipe2(status, O_CLOEXEC) != 0) {
            return errno;
        }
        statusEnds.read = status[0];
        statusEnds.write = status[1];
        // Kept clear of 0-3, which the file actions below fill in.
        const int moved = ::fcntl(statusEnds.write, F_DUPFD_CLOEXEC, 10);
        if (moved < 0) {
            return errno;
        }
        ::close(statusEnds.write);
        statusEnds.write = moved;
    }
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
    if (throughHelper) {
        if (int rc = posix_spawn_file_actions_adddup2(actions, statusEnds.write,
                                                      kHelperStatusDescriptor);
            rc != 0) {
            return rc;
        }
    }
    // Only 0, 1 and 2 survive into the client (the helper's status descriptor closes on exec).
    if (int rc = posix_spawn_file_actions_addclosefrom_np(
            actions, throughHelper ? kHelperStatusDescriptor + 1 : 3);
        rc != 0) {
        return rc;
    }

    const std::string parentPID = std::to_string(::getpid());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 5);
    if (throughHelper) {
        argv.push_back(const_cast<char*>(execHelperPath.c_str()));
        argv.push_back(const_cast<char*>(parentPID.c_str()));
        argv.push_back(const_cast<char*>(executablePath.c_str()));
    }
    argv.push_back(const_cast<char*>(executablePath.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::vector<std::string> environmentStrings;
    std::vector<char*> envp;
    if (!environment.empty()) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!environment.contains(std::string(text.substr(0, text.find('='))))) {
                environmentStrings.emplace_back(text);
            }
        }
        for (const auto& [name, value] : environment) {
            environmentStrings.push_back(name + "=" + value);
        }
        for (auto& entry : environmentStrings) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
    }

    const std::string& program = throughHelper ? execHelperPath : executablePath;
    pid_t pid = -1;
    if (int rc = posix_spawn(&pid, program.c_str(), actions, setup.attributes(), argv.data(),
                             environment.empty() ? environ : envp.data());
        rc != 0) {
        return rc;
    }
    if (throughHelper) {
        ::close(statusEnds.write);
        statusEnds.write = -1;
        if (const int execError = readHelperStatus(statusEnds.read); execError != 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return execError;
        }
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
