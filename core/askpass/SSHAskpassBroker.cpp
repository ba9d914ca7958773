// The askpass broker: a listening Unix socket in a private directory, one thread accepting and a
// short-lived thread per request, and the table of live tokens under one mutex.
#include "core/askpass/SSHAskpassBroker.h"

#include "core/askpass/SSHAskpassWire.h"
#include "core/ssh/SSHHelperPath.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vornterm {

namespace detail {

namespace {

// Requests are served concurrently up to this many; more are refused until one ends.
constexpr int kWorkerLimit = 8;
// How long a request may take to arrive and its reply to leave.
constexpr int kTransferTimeoutSeconds = 2;
// 32 random bytes, which become a 64-character hex token.
constexpr std::size_t kTokenBytes = 32;

std::string randomToken() {
    unsigned char bytes[kTokenBytes];
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped;
    // EINTR retries, and any other error aborts.
    while (filled < sizeof bytes) {
        const ssize_t count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without the kernel's random source no token could be trusted.
            std::abort();
        }
        filled += static_cast<std::size_t>(count);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * sizeof bytes);
    for (const unsigned char byte : bytes) {
        // High nibble first; for example, the byte 0xA7 becomes "a7".
        token.push_back(kHex[byte >> 4]);
        token.push_back(kHex[byte & 0x0F]);
    }
    return token;
}

// Compares without stopping at the first difference, so timing says nothing about a guess.
bool equalInConstantTime(std::string_view a, std::string_view b) {
    // Every stored token comes from randomToken and has 64 characters, so returning early on a
    // length mismatch reveals only the length.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

void wipe(std::string& secret) {
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// The parent of a process from /proc, or -1. The command name in parentheses may itself hold
// spaces and parentheses, so the fields are read after the last ')'.
pid_t parentOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char buffer[1024];
    const ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (count <= 0) {
        return -1;
    }
    buffer[count] = '\0';
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr) {
        return -1;
    }
    char state = 0;
    int parent = -1;
    // After the last ')' come the state and then the parent id; for example, "42 (a) b) S 7 ..."
    // yields 7.
    if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) {
        return -1;
    }
    return parent;
}

// In strict mode the peer must be two parent steps below this process. Otherwise any ancestor
// within 64 steps counts; the walk stops early at pid 1, or at -1 when /proc cannot be read.
bool isExpectedPeer(pid_t peer, bool requireDirectGrandchild) {
    const pid_t self = ::getpid();
    if (requireDirectGrandchild) {
        const pid_t parent = parentOf(peer);
        return parent > 1 && parentOf(parent) == self;
    }
    pid_t current = peer;
    for (int depth = 0; depth < 64 && current > 1; ++depth) {
        if (current == self) {
            return true;
        }
        current = parentOf(current);
    }
    return false;
}

struct ParsedRequest {
    std::string_view token;
    std::string_view hostID;
    std::string_view prompt;
};

// Accepts the header, then the token and a newline, then the host id and a newline; the rest is
// the prompt. For example, header + "ab\nH\nPassword:" gives "ab", "H" and "Password:". The views
// point into request, which must outlive the result.
std::optional<ParsedRequest> parseRequest(std::string_view request) {
    if (request.size() > SSHAskpassWire::kRequestLimit ||
        request.substr(0, SSHAskpassWire::kRequestHeader.size()) !=
            SSHAskpassWire::kRequestHeader) {
        return std::nullopt;
    }
    request.remove_prefix(SSHAskpassWire::kRequestHeader.size());
    const auto tokenEnd = request.find('\n');
    if (tokenEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const auto hostEnd = request.find('\n', tokenEnd + 1);
    if (hostEnd == std::string_view::npos) {
        return std::nullopt;
    }
    return ParsedRequest{request.substr(0, tokenEnd),
                         request.substr(tokenEnd + 1, hostEnd - tokenEnd - 1),
                         request.substr(hostEnd + 1)};
}

} // namespace

class SSHAskpassBrokerCore : public std::enable_shared_from_this<SSHAskpassBrokerCore> {
public:
    struct Grant {
        TermUUID hostID;
        std::string hostName;
        // Set on the first answer, so one grant yields the secret at most once.
        bool isUsed = false;
    };

    explicit SSHAskpassBrokerCore(SSHAskpassBroker::Options brokerOptions)
        : options(std::move(brokerOptions)) {}

    // The socket is unlinked before rmdir, because rmdir removes only an empty directory; each
    // field is set only once its resource exists, so a partly failed open is cleaned up as far as
    // it got.
    ~SSHAskpassBrokerCore() {
        if (listenDescriptor >= 0) {
            ::close(listenDescriptor);
        }
        for (const int fd : wakeDescriptors) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (!socketPath.empty()) {
            ::unlink(socketPath.c_str());
        }
        if (!directory.empty()) {
            ::rmdir(directory.c_str());
        }
    }

    bool open(std::string& error) {
        std::string base = options.runtimeDirectory;
        if (base.empty()) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            // Falls back to /tmp when XDG_RUNTIME_DIR is unset or not an absolute path.
            base = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
        }
        std::string pattern = base + "/vornterm-askpass-XXXXXX";
        // mkdtemp makes the directory 0700: no other user can reach the socket inside.
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "Cannot create a private directory in " + base + ": " + std::strerror(errno);
            return false;
        }
        directory = pattern;
        const std::string path = directory + "/socket";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must also hold the terminating NUL, so a path of exactly its size is refused.
        if (path.size() >= sizeof address.sun_path) {
            error = "The askpass socket path is too long: " + path;
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        listenDescriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenDescriptor < 0 ||
            ::bind(listenDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0) {
            error = "Cannot bind the askpass socket: " + std::string(std::strerror(errno));
            return false;
        }
        socketPath = path;
        // The pipe is made only after listen succeeds; its read end is what stop uses to wake the
        // accept thread.
        if (::chmod(path.c_str(), 0600) != 0 || ::listen(listenDescriptor, 16) != 0 ||
            ::pipe2(wakeDescriptors, O_CLOEXEC) != 0) {
            error = "Cannot listen on the askpass socket: " + std::string(std::strerror(errno));
            return false;
        }
        return true;
    }

    void startServing() {
        // The thread captures this raw; stop joins it before the core can be destroyed.
        acceptThread = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "vornterm.askpass");
            serve();
        });
    }

    // Marks stopping and clears the grants first, so issue returns null and no token matches any
    // more; then one byte on the wake pipe ends poll, the accept thread is joined, and stop waits
    // for the detached workers, which still use this.
    void stop() {
        {
            std::lock_guard lock(mutex);
            isStopping = true;
            grants.clear();
        }
        const char wake = 1;
        const ssize_t ignored = ::write(wakeDescriptors[1], &wake, 1);
        (void)ignored;
        if (acceptThread.joinable()) {
            acceptThread.join();
        }
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return workerCount == 0; });
    }

    std::shared_ptr<SSHAskpassGrant> issue(const SSHHostProfile& profile) {
        // The token is made outside the lock; insert_or_assign replaces an entry if the same token
        // ever recurs.
        std::string token = randomToken();
        const std::string hostName =
            profile.name.empty() ? profile.displayDestination() : profile.name;
        {
            std::lock_guard lock(mutex);
            if (isStopping) {
                return nullptr;
            }
            grants.insert_or_assign(token, Grant{profile.id, hostName, false});
        }
        // SSH_ASKPASS_REQUIRE=force makes ssh run the helper even when a terminal is present.
        std::map<std::string, std::string> environment{
            {"SSH_ASKPASS", helperPath},
            {"SSH_ASKPASS_REQUIRE", "force"},
            {std::string(SSHAskpassWire::kSocketVariable), socketPath},
            {std::string(SSHAskpassWire::kHostVariable), profile.id.uuidString()},
            {std::string(SSHAskpassWire::kTokenVariable), token},
        };
        // The grant holds only a weak pointer, so it can outlive the core; revoking through it
        // then does nothing.
        return std::make_shared<SSHAskpassGrant>(weak_from_this(), std::move(token),
                                                 std::move(environment));
    }

    void revoke(const std::string& token) {
        std::lock_guard lock(mutex);
        grants.erase(token);
    }

    SSHAskpassBroker::Options options;
    std::string helperPath;
    std::string directory;
    std::string socketPath;

private:
    void serve() {
        for (;;) {
            // Waits on both the socket and the wake pipe; any event on the pipe ends the loop,
            // even with connections pending.
            pollfd entries[2] = {{listenDescriptor, POLLIN, 0}, {wakeDescriptors[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (entries[1].revents != 0) {
                return;
            }
            const int connection = ::accept4(listenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            {
                std::lock_guard lock(mutex);
                // A ninth concurrent connection is closed without a reply; the count is raised
                // under the same lock that stop reads.
                if (isStopping || workerCount >= kWorkerLimit) {
                    ::close(connection);
                    continue;
                }
                ++workerCount;
            }
            std::thread([this, connection] {
                handle(connection);
                ::close(connection);
                // The decrement and the notify wake stop's wait once the last worker ends.
                std::lock_guard lock(mutex);
                --workerCount;
                idle.notify_all();
            }).detach();
        }
    }

    // Every path that does not hand out the secret replies with a decline, which the helper
    // turns into asking the user.
    void handle(int connection) {
        // Two seconds each way, so a silent or stalled client frees its worker slot.
        const timeval timeout{kTransferTimeoutSeconds, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        const std::string decline(1, SSHAskpassWire::kDecline);
        ucred peer{};
        socklen_t peerSize = sizeof peer;
        // The peer must run as this effective user and stand in the expected place in this
        // process's tree before any of its bytes are read.
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
            peer.uid != ::geteuid() || !isExpectedPeer(peer.pid, options.requireDirectGrandchild)) {
            SSHAskpassWire::sendAll(connection, decline);
            return;
        }
        const std::string request =
            SSHAskpassWire::receiveUpTo(connection, SSHAskpassWire::kRequestLimit);
        const auto parsed = parseRequest(request);
        if (!parsed) {
            SSHAskpassWire::sendAll(connection, decline);
            return;
        }
        const SSHAskpassPromptKind kind = SSHAskpassPrompt::classify(parsed->prompt);
        std::optional<Grant> granted;
        {
            std::lock_guard lock(mutex);
            // The loop does not break on a match, so the time taken does not show which entry
            // matched.
            for (auto& [token, grant] : grants) {
                if (equalInConstantTime(token, parsed->token)) {
                    // At most one answer per connection: a wrong stored secret must reach the
                    // user on the next prompt instead of being offered again and again.
                    if (grant.hostID.uuidString() == parsed->hostID && !grant.isUsed &&
                        SSHAskpassPrompt::isAnswerable(kind)) {
                        grant.isUsed = true;
                        granted = grant;
                    }
                }
            }
        }
        if (!granted || !options.lookup) {
            SSHAskpassWire::sendAll(connection, decline);
            return;
        }
        // The lookup runs outside the lock, so a slow lookup does not block issue, revoke or other
        // requests.
        std::optional<std::string> secret = options.lookup(granted->hostID);
        // An empty secret, one over the limit, or one holding a newline is declined; any secret
        // returned is wiped first.
        if (!secret || secret->empty() || secret->size() > SSHAskpassWire::kSecretLimit ||
            secret->find('\n') != std::string::npos) {
            if (secret) {
                wipe(*secret);
            }
            SSHAskpassWire::sendAll(connection, decline);
            return;
        }
        // The answer byte is followed by the secret; both the looked-up copy and the reply are
        // wiped once sent.
        std::string reply(1, SSHAskpassWire::kAnswer);
        reply += *secret;
        wipe(*secret);
        SSHAskpassWire::sendAll(connection, reply);
        wipe(reply);
        // Called after the reply is sent, with the host name and prompt kind, but never the
        // secret.
        if (options.onAnswer) {
            options.onAnswer(granted->hostName, kind);
        }
    }

    int listenDescriptor = -1;
    int wakeDescriptors[2] = {-1, -1};
    std::thread acceptThread;
    std::mutex mutex;
    std::condition_variable idle;
    int workerCount = 0;
    bool isStopping = false;
    std::map<std::string, Grant> grants;
};

} // namespace detail

SSHAskpassGrant::SSHAskpassGrant(std::weak_ptr<detail::SSHAskpassBrokerCore> core,
                                 std::string token, std::map<std::string, std::string> environment)
    : m_core(std::move(core))
    , m_token(std::move(token))
    , m_environment(std::move(environment)) {}

SSHAskpassGrant::~SSHAskpassGrant() {
    // Revokes only while the core lives; after the broker is gone, the grant table was already
    // cleared by stop.
    if (auto core = m_core.lock()) {
        core->revoke(m_token);
    }
}

std::string SSHAskpassBroker::defaultHelperPath() {
    return helperProgramPath(kHelperName, "VORNTERM_ASKPASS_HELPER");
}

std::unique_ptr<SSHAskpassBroker> SSHAskpassBroker::create(Options options, std::string* error) {
    auto core = std::make_shared<detail::SSHAskpassBrokerCore>(std::move(options));
    // The helper path comes from the options when given, otherwise from the default lookup; it
    // must name an executable file before any socket is opened.
    core->helperPath =
        core->options.helperPath.empty() ? defaultHelperPath() : core->options.helperPath;
    std::string reason;
    if (core->helperPath.empty() || ::access(core->helperPath.c_str(), X_OK) != 0) {
        reason = "The askpass helper is missing: " + core->helperPath;
    } else if (core->open(reason)) {
        core->startServing();
        return std::unique_ptr<SSHAskpassBroker>(new SSHAskpassBroker(std::move(core)));
    }
    // On failure the core is released here, and its destructor removes whatever open had already
    // created.
    if (error != nullptr) {
        *error = reason;
    }
    return nullptr;
}

SSHAskpassBroker::SSHAskpassBroker(std::shared_ptr<detail::SSHAskpassBrokerCore> core)
    : m_core(std::move(core)) {}

SSHAskpassBroker::~SSHAskpassBroker() {
    // Blocks until the accept thread and every request worker have ended.
    m_core->stop();
}

std::shared_ptr<SSHAskpassGrant> SSHAskpassBroker::issue(const SSHHostProfile& profile) {
    // Only profiles with both flags set get a grant; otherwise the result is null, and the
    // overload leaves the environment untouched.
    if (!profile.useKeychainSecret || !profile.logInWithStoredSecret) {
        return nullptr;
    }
    return m_core->issue(profile);
}

std::shared_ptr<SSHAskpassGrant>
SSHAskpassBroker::issue(const SSHHostProfile& profile,
                        std::map<std::string, std::string>& environment) {
    auto grant = issue(profile);
    if (grant) {
        for (const auto& [name, value] : grant->environment()) {
            // insert_or_assign overwrites any existing variables with the same names, so the
            // grant's values win.
            environment.insert_or_assign(name, value);
        }
    }
    return grant;
}

const std::string& SSHAskpassBroker::socketPath() const {
    return m_core->socketPath;
}

const std::string& SSHAskpassBroker::helperPath() const {
    return m_core->helperPath;
}

} // namespace vornterm
