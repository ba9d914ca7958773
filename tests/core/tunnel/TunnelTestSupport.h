// Helpers for tunnel tests and the soak program: a private sshd, an echo server, fake clients,
// a status recorder, TCP and SOCKS5 exchanges, and a scan of the process table for our children.
#pragma once

#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vornterm {
// Readable test failure output.
void PrintTo(const SSHTunnelStatus& status, std::ostream* out);
} // namespace vornterm

namespace vornterm::testing {

inline constexpr std::chrono::seconds kGenerousTimeout{15};

// A fresh directory under /tmp, removed with its contents on destruction.
class TempDirectory {
public:
    TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string& path, const std::string& content, bool executable = false);
std::string readFile(const std::string& path);

// A loopback port that nothing listened on a moment ago.
int freeLocalPort();
// Polls `ss -ltn` until something listens on 127.0.0.1:port.
bool waitForListening(int port, std::chrono::milliseconds timeout = kGenerousTimeout);
// Runs a program (absolute path) to its end, output discarded; its exit code, or -1.
int runToCompletion(const std::vector<std::string>& argv);
// Starts a program (absolute path) with stdin on /dev/null and stdout/stderr into logPath (or
// /dev/null); it is killed if this process dies.
pid_t spawnBackground(const std::vector<std::string>& argv, const std::string& logPath = {});
// SIGTERM, then SIGKILL after a second; always reaps.
void terminateAndReap(pid_t pid);

// Every process whose parent is `parent` (zombies included).
std::vector<pid_t> childrenOf(pid_t parent);
// The number of open descriptors of this process.
std::size_t openDescriptorCount();
// Whether a process with this pid exists at all (a zombie counts).
bool processExists(pid_t pid);

// A private sshd on 127.0.0.1: own host key, authorised client key, a client config and two
// wrappers around /usr/bin/ssh (one with the authorised key, one with a key the server refuses).
class PrivateSSHServer {
public:
    PrivateSSHServer();
    PrivateSSHServer(const PrivateSSHServer&) = delete;
    PrivateSSHServer& operator=(const PrivateSSHServer&) = delete;
    ~PrivateSSHServer();

    // Starts the listener; false (with the log in `log()`) when it did not come up.
    bool start();
    // Stops the listener and every session it has.
    void stop();
    // Kills the per-connection processes, which drops every connection; the listener stays.
    std::size_t killSessions();
    // The number of live per-connection processes.
    std::size_t sessionCount() const;

    int port() const { return m_port; }
    pid_t listenerPid() const { return m_listener; }
    const std::string& wrapperPath() const { return m_wrapper; }
    const std::string& refusedKeyWrapperPath() const { return m_refusedWrapper; }
    std::string log() const;
    const TempDirectory& directory() const { return m_directory; }

private:
    TempDirectory m_directory;
    int m_port = 0;
    pid_t m_listener = -1;
    std::string m_wrapper;
    std::string m_refusedWrapper;
};

// socat echoing every byte back, on a free loopback port.
class EchoServer {
public:
    EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;
    ~EchoServer();
    bool isListening() const { return m_isListening; }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

private:
    int m_port = 0;
    pid_t m_pid = -1;
    bool m_isListening = false;
};

// Connects to 127.0.0.1:port, sends payload and returns what comes back (up to payload size).
std::string exchangeOverTCP(int port, const std::string& payload,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));
// The same through a SOCKS5 proxy on proxyPort to 127.0.0.1:targetPort (no authentication).
std::string exchangeOverSOCKS5(int proxyPort, int targetPort, const std::string& payload,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A profile for 127.0.0.1 on the given port, user root, keep-alive 1 second.
SSHHostProfile loopbackProfile(int port);
SSHTunnelRule makeRule(SSHTunnelKind kind, const std::string& bindAddress, std::int64_t localPort,
                       std::int64_t remotePort, bool autoReconnect,
                       const std::string& remoteHost = "127.0.0.1");

// Everything a supervisor reports, with the time of each report.
class StatusRecorder {
public:
    struct Event {
        TermUUID ruleId;
        SSHTunnelStatus status;
        std::chrono::steady_clock::time_point at;
    };

    void attach(SSHTunnelSupervisor& supervisor);
    void record(const TermUUID& ruleId, const SSHTunnelStatus& status);

    std::vector<Event> events() const;
    // The kinds reported for one rule, in order.
    std::vector<SSHTunnelStatus::Kind> kinds(const TermUUID& ruleId) const;
    std::vector<Event> eventsFor(const TermUUID& ruleId) const;
    // Waits until the rule has been reported with this kind `occurrence` times in all.
    bool waitForKind(const TermUUID& ruleId, SSHTunnelStatus::Kind kind, int occurrence = 1,
                     std::chrono::milliseconds timeout = kGenerousTimeout);
    // The latest report for the rule.
    std::optional<SSHTunnelStatus> latest(const TermUUID& ruleId) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

} // namespace vornterm::testing
