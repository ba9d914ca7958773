// Tunnel clients end with the process that started them: the exec helper itself, and a process
// holding a real tunnel to the private sshd killed by SIGKILL or SIGTERM.
#include "TunnelTestSupport.h"
#include "core/tunnel/SSHTunnelProcess.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// environ is read so that each spawned process starts with the test's own environment, plus any
// extra entries.
extern char** environ;

namespace vornterm {
namespace {

using namespace std::chrono_literals;
using Kind = SSHTunnelStatus::Kind;

const std::string kHelper = std::string(VORNTERM_BINARY_DIR) + "/app/vornterm-tunnel-exec";
constexpr const char* kHolderVariable = "VORNTERM_TUNNEL_HOLDER_DIR";

// waitpid is retried when a signal interrupts it. The result follows the shell convention: the
// exit code, or 128 plus the number of the signal that killed the process.
int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// argv[0] must be a full path, because posix_spawn does not search PATH. The char pointers are
// taken only after both string vectors are complete, since an emplace_back that reallocates could
// move the strings and invalidate pointers taken earlier.
pid_t spawnWith(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

bool portIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST(SSHTunnelExecHelper, becomesTheClientOnlyForTheParentItNames) {
    ASSERT_TRUE(std::filesystem::exists(kHelper)) << kHelper;
    testing::TempDirectory dir;
    const std::string marker = dir.file("ran");
    const std::string script = "touch '" + marker + "'; exit 7";
    struct Case {
        const char* name;
        std::string parent;
        int exitCode;
        bool ran;
    };
    // The helper's arguments are a parent pid, the program, and that program's own argv. With the
    // true parent, the script runs and exits 7. Given the test's own parent instead, the helper
    // ends by SIGTERM without running anything. A malformed pid gives 127.
    const Case cases[] = {
        {"its parent", std::to_string(::getpid()), 7, true},
        {"a parent it no longer has", std::to_string(::getppid()), 128 + SIGTERM, false},
        {"not a process id", "12x", 127, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(marker);
        const pid_t pid = spawnWith({kHelper, c.parent, "/bin/sh", "sh", "-c", script});
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitForExit(pid), c.exitCode);
        EXPECT_EQ(std::filesystem::exists(marker), c.ran);
    }
}

TEST(SSHTunnelExecHelper, reportsAClientThatCannotStartAsALaunchError) {
    // A client that cannot be exec'd comes back as an errno value, here ENOENT, rather than as a
    // Launched process.
    const auto spawned = detail::SSHTunnelProcess::spawn("/nonexistent/ssh", {"-V"}, kHelper);
    ASSERT_TRUE(std::holds_alternative<int>(spawned));
    EXPECT_EQ(std::get<int>(spawned), ENOENT);

    // A started client runs under the helper's pid, with its own argument vector.
    testing::TempDirectory dir;
    const auto started = detail::SSHTunnelProcess::spawn(
        "/bin/sh", {"-c", "echo \"$0\" > '" + dir.file("argv0") + "'"}, kHelper);
    ASSERT_TRUE(std::holds_alternative<detail::SSHTunnelProcess::Launched>(started));
    auto launched = std::get<detail::SSHTunnelProcess::Launched>(started);
    EXPECT_EQ(launched.process->reap(), 0);
    ::close(launched.stderrReadDescriptor);
    ::close(launched.watchDescriptor);
    EXPECT_EQ(testing::readFile(dir.file("argv0")), "/bin/sh\n");
}

// Reliability: VornTerm killed by SIGKILL (nothing runs) or SIGTERM (nothing handles it) must
// not leave its ssh clients holding forwarded ports.
TEST(SSHTunnelExecHelper, aKilledHolderLeavesNoClientAndFreesThePortWithinThreeSeconds) {
    testing::PrivateSSHServer server;
    ASSERT_TRUE(server.start()) << server.log();
    testing::EchoServer echo;
    ASSERT_TRUE(echo.isListening());
    // Orphaned clients come to this process, so it can see (and reap) any that survive.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    for (const int signalNumber : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signalNumber == SIGKILL ? "SIGKILL" : "SIGTERM");
        testing::TempDirectory dir;
        const int localPort = testing::freeLocalPort();
        // The holder is this same test binary, run again with the filter set to the holder body.
        // Its settings travel in the environment because a test body takes no arguments.
        const pid_t holder = spawnWith({self, "--gtest_filter=SSHTunnelExecHelperHolder.body"},
                                       {std::string(kHolderVariable) + "=" + dir.path(),
                                        "VORNTERM_HOLDER_SERVER=" + std::to_string(server.port()),
                                        "VORNTERM_HOLDER_WRAPPER=" + server.wrapperPath(),
                                        "VORNTERM_HOLDER_LOCAL=" + std::to_string(localPort),
                                        "VORNTERM_HOLDER_ECHO=" + std::to_string(echo.port())});
        ASSERT_GT(holder, 0);
        pid_t client = -1;
        const auto deadline = std::chrono::steady_clock::now() + testing::kGenerousTimeout;
        while (client <= 0 && std::chrono::steady_clock::now() < deadline) {
            const std::string text = testing::readFile(dir.file("client"));
            // The holder ends the pid with a newline, so a partly written file is never read as a
            // pid.
            if (!text.empty() && text.back() == '\n') {
                client = std::atoi(text.c_str());
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        ASSERT_GT(client, 0) << "the holder never reported an active tunnel";
        ASSERT_TRUE(testing::waitForListening(localPort));
        EXPECT_EQ(testing::exchangeOverTCP(localPort, "before"), "before");

        ::kill(holder, signalNumber);
        // The default SIGTERM action also ends the holder, so both signals must show up as 128
        // plus the signal number.
        EXPECT_EQ(waitForExit(holder), 128 + signalNumber);
        const auto limit = std::chrono::steady_clock::now() + 3s;
        bool clientGone = false;
        bool portFree = false;
        while (!(clientGone && portFree) && std::chrono::steady_clock::now() < limit) {
            int status = 0;
            // Being the subreaper, this process can reap the client itself. A client reaped
            // elsewhere counts as gone once its pid no longer exists.
            clientGone = clientGone || ::waitpid(client, &status, WNOHANG) == client ||
                         !testing::processExists(client);
            portFree = portFree || portIsFree(localPort);
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(clientGone) << "ssh client " << client << " outlived its holder";
        EXPECT_TRUE(portFree) << "port " << localPort << " still held";
        // A client that survives is killed and reaped here, so it does not hold its port into the
        // next round.
        if (!clientGone) {
            ::kill(client, SIGKILL);
            waitForExit(client);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Runs only as the holder started by the test above: one active tunnel, then waits to be killed.
TEST(SSHTunnelExecHelperHolder, body) {
    const char* dir = std::getenv(kHolderVariable);
    // Skipped in a normal run. Only the holder spawned above sets this variable.
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as the holder of aKilledHolderLeavesNoClient...";
    }
    SSHTunnelSupervisor::Options options{std::getenv("VORNTERM_HOLDER_WRAPPER"), 400ms, 500ms,
                                         450ms, kHelper};
    SSHTunnelSupervisor supervisor(options);
    testing::StatusRecorder recorder;
    recorder.attach(supervisor);
    const auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1",
                                        std::atoi(std::getenv("VORNTERM_HOLDER_LOCAL")),
                                        std::atoi(std::getenv("VORNTERM_HOLDER_ECHO")), false);
    // start must return no value. The test then waits until the tunnel reports active before
    // publishing the client pid.
    ASSERT_FALSE(
        supervisor
            .start(rule, testing::loopbackProfile(std::atoi(std::getenv("VORNTERM_HOLDER_SERVER"))))
            .has_value());
    ASSERT_TRUE(recorder.waitForKind(rule.id, Kind::active));
    testing::writeFile(std::string(dir) + "/client",
                       std::to_string(*supervisor.status(rule.id).activePID()) + "\n");
    // The long sleep keeps the tunnel open until the parent's signal ends this process.
    std::this_thread::sleep_for(60s);
}

} // namespace
} // namespace vornterm
