// One background ssh client: spawned with its error output in a pipe, watched through a pidfd.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace vornterm::detail {

class SSHTunnelWorkItem;

class SSHTunnelProcess {
    struct PrivateTag {};

public:
    struct Launched {
        std::shared_ptr<SSHTunnelProcess> process;
        int stderrReadDescriptor = -1; // non-blocking, close-on-exec; the caller owns it
        // A second pidfd of the process for an event loop to own and close; the caller owns it.
        int watchDescriptor = -1;
    };

    // Starts the executable (argv[0] is its path) in a new session with default signal handling,
    // standard input and output on /dev/null, standard error into a new pipe, and no other
    // inherited descriptors. The environment is the caller's with `environment` laid over it; the
    // working directory is the caller's. Yields the errno value of the failing step when nothing
    // could be started.
    //
    // With an executable `execHelperPath`, the client is started through that helper, which has
    // the kernel send it SIGTERM when this process ends (even by SIGKILL) and then becomes the
    // client under the same pid. The parent-death signal follows the spawning thread, so every
    // spawn runs on one thread that lives as long as the process. Without the helper the client
    // is started directly.
    static std::variant<Launched, int>
    spawn(const std::string& executablePath, const std::vector<std::string>& arguments,
          const std::string& execHelperPath = {},
          const std::map<std::string, std::string>& environment = {});

    SSHTunnelProcess(PrivateTag, pid_t pid, int pidDescriptor);
    SSHTunnelProcess(const SSHTunnelProcess&) = delete;
    SSHTunnelProcess& operator=(const SSHTunnelProcess&) = delete;
    // A process that was never reaped is killed and reaped here, so none is left behind.
    ~SSHTunnelProcess();

    pid_t pid() const { return m_pid; }
    // Readable once the process has ended; valid for the object's life.
    int pidDescriptor() const { return m_pidDescriptor; }

    // Any thread. False once the process has ended, reaped or not.
    bool isRunning() const;
    // Any thread. Signals through the pidfd, so a reaped process's recycled pid is never hit.
    void sendSignal(int signalNumber) const;
    // Once the pidfd is readable: collects the process and returns its exit code, or the signal
    // number when a signal ended it. Later calls return the same value.
    int reap();

    // Any thread. A forced kill that is cancelled as soon as the process has been reaped, so an
    // ended client does not keep the queue busy for the rest of the kill delay.
    void setPendingKill(std::shared_ptr<SSHTunnelWorkItem> kill);

private:
    static std::variant<Launched, int>
    spawnHere(const std::string& executablePath, const std::vector<std::string>& arguments,
              const std::string& execHelperPath,
              const std::map<std::string, std::string>& environment);
    void cancelPendingKill();

    pid_t m_pid;
    int m_pidDescriptor;
    bool m_isReaped = false;
    int m_terminationStatus = 0;
    std::mutex m_killMutex;
    std::shared_ptr<SSHTunnelWorkItem> m_pendingKill;
};

} // namespace vornterm::detail
