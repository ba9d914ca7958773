// Tunnel test helpers: processes, a private sshd, socat, sockets, and the status recorder.
#include "TunnelTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vornterm {

void PrintTo(const SSHTunnelStatus& status, std::ostream* out) {
    *out << status;
}

} // namespace vornterm

namespace vornterm::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Reads until fread returns 0, which covers both end of stream and a read error, so an error just
// ends the text early; used to collect the output of the ss pipe.
std::string readWholeStream(FILE* stream) {
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

// The parent pid field of /proc/PID/stat (after the parenthesised command name).
std::optional<pid_t> parentOf(pid_t pid) {
    // A process that has already gone gives an empty stream, so the search below fails and the
    // result is nullopt.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' is searched because the command name may itself contain ')': for "123 (a) b) S
    // 45 ..." the fields after the last one are "S 45", giving state S and parent 45.
    auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // If extraction fails, parent stays 0, which is returned as the parent.
    fields >> state >> parent;
    return parent;
}

// Loops over short sends until every byte is out; MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE ending the test, and any error or zero-byte send gives false.
bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes unless the peer closes or the deadline passes.
std::string receiveExactly(int fd, std::size_t size, Clock::time_point deadline) {
    std::string data;
    char buffer[4096];
    while (data.size() < size) {
        // The remaining time is recomputed on each pass, so the total wait over all reads is
        // bounded by the one deadline rather than per read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        // Asks for no more than is still missing: with size 10 and 4 bytes held, at most 6 are
        // read, so bytes past `size` stay in the socket.
        ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, size - data.size()), 0);
        // 0 means the peer closed; the bytes gathered so far are returned, possibly fewer than
        // asked.
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

// Returns a connected descriptor the caller must close, or -1; SOCK_CLOEXEC keeps it out of
// programs started later with execve.
int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// mkdtemp replaces the XXXXXX in place, so after success `pattern` holds the name of the created
// directory.
TempDirectory::TempDirectory() {
    char pattern[] = "/tmp/vornterm-tunnel-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(const std::string& path, const std::string& content, bool executable) {
    {
        // The inner scope closes and flushes the stream before chmod sets the exact mode; write
        // errors are not reported.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(path.c_str(), executable ? 0755 : 0600);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Binds and closes at once, so true only means the port was free at that moment.
bool canBind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The lowest port the kernel hands out to outgoing connections.
int firstEphemeralPort() {
    // The first number in this file is the low end of the range.
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    // Falls back to 32768 when the file cannot be read or its low bound is 2048 or below.
    return range >> low && low > 2048 ? low : 32768;
}

} // namespace

// Below the range the kernel picks source ports of outgoing connections from: a port the
// kernel chose for us (bind to port 0) could be taken as the source port of a connection some
// other test makes before the program under test binds it.
int freeLocalPort() {
    // Static, so the sequence continues across calls; mixing in the pid makes concurrent test
    // processes less likely to draw the same ports.
    static std::mt19937 random(std::random_device{}() ^ std::uint32_t(::getpid()));
    const int high = firstEphemeralPort() - 1;
    // With the usual low bound 32768 the draw is from 10000 to 32767; a low bound of 5000 narrows
    // it to the single port 4999.
    std::uniform_int_distribution<int> pick(std::min(10000, high), high);
    // Up to 1000 random draws, which may repeat a port, before giving up with an exception.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        if (canBind(port)) {
            return port;
        }
    }
    throw std::runtime_error("no free port");
}

bool waitForListening(int port, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // -H drops the header line, so any output at all comes from a listening socket matching the
    // source-port filter.
    const std::string command = "ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    while (Clock::now() < deadline) {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            std::string output = readWholeStream(pipe);
            ::pclose(pipe);
            // The match is on ":port" in the socket lines; the loop polls every 20 ms until the
            // deadline.
            if (output.find(":" + std::to_string(port)) != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

pid_t spawnBackground(const std::vector<std::string>& argv, const std::string& logPath) {
    // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
    const std::string log = logPath.empty() ? "/dev/null" : logPath;
    std::vector<char*> args;
    for (const auto& arg : argv) {
        // execve takes non-const char*; the pointers stay valid in the child because its memory is
        // a copy of the parent's, including argv.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Read before fork so the child can tell whether its parent has already died.
    const pid_t parent = ::getpid();
    // A failed fork returns -1 through the same branch as the parent, so callers see pid < 0.
    pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // A test that crashes must not leave its sshd or socat behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal will never arrive, so the child
    // exits instead of running unattended.
    if (::getppid() != parent) {
        ::_exit(127);
    }
    // Failing to open either file ends the child with 127, the same code as a failed execve.
    int input = ::open("/dev/null", O_RDONLY);
    // O_APPEND keeps earlier log content and lets several writers share the file without
    // overwriting.
    int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // After these, stdin reads /dev/null and stdout and stderr both go to the log; close_range
    // then closes every descriptor above 2 so inherited test sockets and pipes do not stay open in
    // the child.
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(output, 2) < 0) {
        ::_exit(127);
    }
    ::close_range(3, ~0U, 0);
    ::execve(args[0], args.data(), environ);
    ::_exit(127);
}

// Uses spawnBackground with no log path, so output goes to /dev/null; a child killed by a signal
// gives -1, while a failed execve gives 127.
int runToCompletion(const std::vector<std::string>& argv) {
    pid_t pid = spawnBackground(argv);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void terminateAndReap(pid_t pid) {
    // Skipping pid <= 0 matters: kill on 0 or -1 would signal the whole process group or every
    // permitted process, and -1 is what a failed spawn and the default members hold.
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    int status = 0;
    // Polls every 5 ms for up to one second for the process to exit after SIGTERM.
    while (Clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    // After SIGKILL the wait blocks, so the pid is always reaped on return.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Scans every numeric entry of /proc and reads its stat file, so the cost grows with the number of
// processes on the machine.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return children;
    }
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries such as "self" whose name is not entirely a number.
        if (end == entry->d_name || *end != '\0') {
            continue;
        }
        // A process that vanished mid-scan gives nullopt, which never equals parent.
        if (parentOf(static_cast<pid_t>(pid)) == parent) {
            children.push_back(static_cast<pid_t>(pid));
        }
    }
    ::closedir(proc);
    return children;
}

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A zombie keeps its /proc entry until reaped, so it still counts as existing.
bool processExists(pid_t pid) {
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

// Makes three ed25519 keys with empty passphrases; the exit codes of ssh-keygen are ignored.
PrivateSSHServer::PrivateSSHServer() {
    const std::string& dir = m_directory.path();
    for (const char* key : {"hostkey", "client", "refused"}) {
        runToCompletion(
            {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key});
    }
    // Only the client key is authorised, so the "refused" key always fails authentication.
    writeFile(dir + "/authorized_keys", readFile(dir + "/client.pub"));
    // The port is picked before sshd binds it, so another process can still take it in between,
    // and start() then returns false.
    m_port = freeLocalPort();
    writeFile(dir + "/sshd_config", "Port " + std::to_string(m_port) + "\n" +
                                        "ListenAddress 127.0.0.1\n"
                                        "HostKey " +
                                        dir +
                                        "/hostkey\n"
                                        "PidFile " +
                                        dir +
                                        "/sshd.pid\n"
                                        "AuthorizedKeysFile " +
                                        dir +
                                        "/authorized_keys\n"
                                        "PubkeyAuthentication yes\n"
                                        "PasswordAuthentication no\n"
                                        "KbdInteractiveAuthentication no\n"
                                        "UsePAM no\n"
                                        "StrictModes no\n"
                                        "AllowTcpForwarding yes\n"
                                        "PermitRootLogin prohibit-password\n"
                                        "MaxStartups 100\n"
                                        // Sessions get a plain shell, so the account's startup
                                        // files cannot slow or change them: bash run by sshd
                                        // reads ~/.bashrc unless SHLVL says it is nested.
                                        "ForceCommand exec /bin/sh -i\n"
                                        "SetEnv SHLVL=1\n");
    // With the known-hosts file inside the directory and accept-new, the first connection records
    // the host key without a prompt.
    for (const char* key : {"client", "refused"}) {
        const std::string config = dir + "/" + key + "_config";
        writeFile(config, "Host *\n"
                          "  IdentityFile " +
                              dir + "/" + key +
                              "\n"
                              "  IdentitiesOnly yes\n"
                              "  UserKnownHostsFile " +
                              dir +
                              "/known_hosts\n"
                              "  GlobalKnownHostsFile /dev/null\n"
                              "  StrictHostKeyChecking accept-new\n");
        const std::string wrapper = dir + "/ssh-" + key;
        // The wrapper passes every argument through to ssh with -F, so it can stand wherever an
        // ssh binary path is expected.
        writeFile(wrapper, "#!/bin/sh\nexec /usr/bin/ssh -F '" + config + "' \"$@\"\n", true);
    }
    m_wrapper = dir + "/ssh-client";
    m_refusedWrapper = dir + "/ssh-refused";
}

PrivateSSHServer::~PrivateSSHServer() {
    // stop() runs in the body, before m_directory is destroyed, so the processes end before their
    // files are removed.
    stop();
}

bool PrivateSSHServer::start() {
    ::mkdir("/run/sshd", 0755);
    const std::string& dir = m_directory.path();
    // -D keeps sshd in the foreground, so the spawned pid is the listener itself; -e sends its log
    // to stderr, which lands in sshd.log.
    m_listener = spawnBackground({"/usr/sbin/sshd", "-D", "-f", dir + "/sshd_config", "-e"},
                                 dir + "/sshd.log");
    // True only once ss shows something listening on the port.
    return m_listener > 0 && waitForListening(m_port);
}

void PrivateSSHServer::stop() {
    if (m_listener <= 0) {
        return;
    }
    // Sessions must be killed while the listener still exists: they are found as its children, and
    // once it is reaped they are reparented and can no longer be found.
    killSessions();
    terminateAndReap(m_listener);
    m_listener = -1;
}

std::size_t PrivateSSHServer::killSessions() {
    if (m_listener <= 0) {
        return 0;
    }
    // The children of the listener are its per-connection processes; zombies are included, so the
    // count may include already ended ones.
    std::vector<pid_t> sessions = childrenOf(m_listener);
    for (pid_t session : sessions) {
        ::kill(session, SIGKILL);
    }
    return sessions.size();
}

std::size_t PrivateSSHServer::sessionCount() const {
    // Zombie children are counted too.
    return m_listener > 0 ? childrenOf(m_listener).size() : 0;
}

std::string PrivateSSHServer::log() const {
    // Empty when sshd has not written a log yet.
    return readFile(m_directory.file("sshd.log"));
}

EchoServer::EchoServer() {
    m_port = freeLocalPort();
    // fork makes socat handle each connection in its own process running cat, so every byte sent
    // comes back.
    m_pid = spawnBackground(
        {"/usr/bin/socat",
         "TCP-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,fork,reuseaddr", "EXEC:cat"});
    // False when the spawn failed or nothing listened before the timeout; the destructor still
    // reaps the pid.
    m_isListening = m_pid > 0 && waitForListening(m_port);
}

EchoServer::~EchoServer() {
    terminateAndReap(m_pid);
}

std::string exchangeOverTCP(int port, const std::string& payload,
                            std::chrono::milliseconds timeout) {
    // A failed connection yields an empty reply.
    int fd = connectLoopback(port);
    if (fd < 0) {
        return {};
    }
    std::string reply;
    if (sendAll(fd, payload)) {
        // Reads at most payload.size() bytes, so a slow or closed peer gives a shorter reply; an
        // empty payload returns at once.
        reply = receiveExactly(fd, payload.size(), Clock::now() + timeout);
    }
    ::close(fd);
    return reply;
}

std::string exchangeOverSOCKS5(int proxyPort, int targetPort, const std::string& payload,
                               std::chrono::milliseconds timeout) {
    // One deadline covers the greeting, the connect request and the payload exchange together.
    const auto deadline = Clock::now() + timeout;
    int fd = connectLoopback(proxyPort);
    if (fd < 0) {
        return {};
    }
    std::string reply;
    // Greeting: version 5, one method, "no authentication".
    if (sendAll(fd, std::string("\x05\x01\x00", 3)) &&
        receiveExactly(fd, 2, deadline) == std::string("\x05\x00", 2)) {
        // CONNECT to IPv4 127.0.0.1 and the target port.
        std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
        // The port goes out big-endian, high byte first: 8080 becomes 0x1F then 0x90.
        request.push_back(static_cast<char>((targetPort >> 8) & 0xFF));
        request.push_back(static_cast<char>(targetPort & 0xFF));
        std::string answer;
        if (sendAll(fd, request)) {
            // Exactly 10 bytes is the length of a reply that carries an IPv4 address; a reply of
            // any other length leaves `reply` empty.
            answer = receiveExactly(fd, 10, deadline);
        }
        // Reply: version 5, "succeeded", reserved, then an IPv4 address and port.
        if (answer.size() == 10 && answer[0] == 0x05 && answer[1] == 0x00 && sendAll(fd, payload)) {
            reply = receiveExactly(fd, payload.size(), deadline);
        }
    }
    ::close(fd);
    return reply;
}

SSHHostProfile loopbackProfile(int port) {
    return SSHHostProfile(TermUUID::generate(), "loopback", "127.0.0.1", port, "root", "", "",
                          "General", {}, false, 1, SSHHostColorTag::indigo, "", false);
}

SSHTunnelRule makeRule(SSHTunnelKind kind, const std::string& bindAddress, std::int64_t localPort,
                       std::int64_t remotePort, bool autoReconnect, const std::string& remoteHost) {
    // Both ids are freshly generated on each call, so two rules made here never share them.
    return SSHTunnelRule(TermUUID::generate(), "rule", TermUUID::generate(), kind, bindAddress,
                         localPort, remoteHost, remotePort, autoReconnect);
}

void StatusRecorder::attach(SSHTunnelSupervisor& supervisor) {
    // The callback keeps `this`, so the recorder must outlive every report the supervisor can
    // still make.
    supervisor.setOnStatusChange(
        [this](const TermUUID& ruleId, const SSHTunnelStatus& status) { record(ruleId, status); });
}

void StatusRecorder::record(const TermUUID& ruleId, const SSHTunnelStatus& status) {
    // Reports may arrive from other threads; the notify wakes any waitForKind so it can recount.
    std::lock_guard lock(m_mutex);
    m_events.push_back(Event{ruleId, status, Clock::now()});
    m_changed.notify_all();
}

std::vector<StatusRecorder::Event> StatusRecorder::events() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers can iterate without holding the lock.
    return m_events;
}

std::vector<StatusRecorder::Event> StatusRecorder::eventsFor(const TermUUID& ruleId) const {
    std::lock_guard lock(m_mutex);
    std::vector<Event> selected;
    for (const auto& event : m_events) {
        if (event.ruleId == ruleId) {
            selected.push_back(event);
        }
    }
    return selected;
}

std::vector<SSHTunnelStatus::Kind> StatusRecorder::kinds(const TermUUID& ruleId) const {
    std::vector<SSHTunnelStatus::Kind> result;
    // Goes through eventsFor, which takes the lock once and returns a copy.
    for (const auto& event : eventsFor(ruleId)) {
        result.push_back(event.status.kind());
    }
    return result;
}

bool StatusRecorder::waitForKind(const TermUUID& ruleId, SSHTunnelStatus::Kind kind, int occurrence,
                                 std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Counts over the whole history, so occurrence 2 is satisfied by two reports even if both came
    // before the call; the predicate is checked before waiting, so an already met condition
    // returns at once, and occurrence <= 0 is always met.
    return m_changed.wait_for(lock, timeout, [&] {
        int seen = 0;
        for (const auto& event : m_events) {
            seen += (event.ruleId == ruleId && event.status.kind() == kind) ? 1 : 0;
        }
        return seen >= occurrence;
    });
}

std::optional<SSHTunnelStatus> StatusRecorder::latest(const TermUUID& ruleId) const {
    std::lock_guard lock(m_mutex);
    // Walks from the back, so the most recent report for the rule is found first.
    for (auto event = m_events.rbegin(); event != m_events.rend(); ++event) {
        if (event->ruleId == ruleId) {
            return event->status;
        }
    }
    return std::nullopt;
}

} // namespace vornterm::testing
