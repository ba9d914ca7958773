// The journal mirror of the log: what a journal receives, and silence where none runs.
#include "kit/log/VornAppLogger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vornkit;

namespace {

// Exit status the child uses only when it cannot set up the private mount namespace. The parent
// turns this status into a skipped test, while exits 2 and 3 count as failures.
constexpr int kCannotIsolate = 77;

// mkdtemp replaces the X's of the pattern in place, so the pattern is kept in a mutable
// std::string and each call gets a fresh directory under the system temp directory.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "vornjournal-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// In a child with its own mount namespace, puts a datagram socket where the journal listens (on a
// private /run, invisible to the rest of the machine), logs one entry through the default mirror,
// and passes the datagram the journal would have received back through a pipe.
std::optional<std::string> captureJournalDatagram(const fs::path& logDir, VornLogLevel level,
                                                  const std::string& category,
                                                  const std::string& message, bool& isolated) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    // The child does all mounting and socket work, so the test process keeps the real /run and its
    // own mount table.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // unshare gives the child its own mount table. The recursive private remount keeps the
        // next mount from spreading outside it. The tmpfs over /run hides any running journal, so
        // the logger can only reach the socket bound below.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
            ::_exit(kCannotIsolate);
        }
        ::mkdir("/run/systemd", 0755);
        ::mkdir("/run/systemd/journal", 0755);
        // Binding creates the socket file at the path the logger's mirror sends to.
        const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/run/systemd/journal/socket");
        if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(2);
        }
        // With a two-second receive timeout, recv gives up instead of hanging when the logger
        // sends nothing, and the child then ends with exit 3.
        timeval timeout{2, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        VornAppLogger logger("VornTerm", logDir, 1 << 20, 5);
        // The entry is logged before recv runs, so its datagram waits in the bound socket's queue
        // until it is read.
        logger.log(level, category, message);

        // One recv on a datagram socket returns exactly one datagram, cut at the 64 KiB buffer
        // size.
        std::string datagram(1 << 16, '\0');
        const ssize_t n = ::recv(sock, datagram.data(), datagram.size(), 0);
        if (n <= 0) {
            ::_exit(3);
        }
        (void)::write(pipeFds[1], datagram.data(), static_cast<std::size_t>(n));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has already closed its write end, so read reaches end of file only once the child
    // exits or closes its own copy.
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only exit 77 means isolation failed. A crash or any other exit still counts as isolated, so
    // the test fails on the missing datagram instead of being skipped.
    isolated = !(WIFEXITED(status) && WEXITSTATUS(status) == kCannotIsolate);
    // Any non-zero exit or a signal discards whatever bytes did arrive through the pipe.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return received;
}

// The journal's native protocol: one KEY=value per line for values without line feeds.
std::map<std::string, std::string> fields(const std::string& datagram) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < datagram.size()) {
        // On the last line with no trailing '\n', end is npos. substr then clamps to the rest of
        // the string, so that line is still parsed before the loop breaks.
        const auto end = datagram.find('\n', start);
        const std::string line = datagram.substr(start, end - start);
        // Lines without '=' are dropped, and a repeated key keeps its last value. For example,
        // "A=1\nA=2" gives {A: "2"}.
        if (const auto eq = line.find('='); eq != std::string::npos) {
            out[line.substr(0, eq)] = line.substr(eq + 1);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

TEST(VornJournalMirror, journalGetsTheRedactedEntryWithItsFields) {
    const fs::path dir = makeTempDir();
    struct Case {
        VornLogLevel level;
        const char* priority;
    };
    // Warn and error are both expected at priority 3, while debug is 7 and info is 6.
    for (const auto& c : {Case{VornLogLevel::debug, "7"}, Case{VornLogLevel::info, "6"},
                          Case{VornLogLevel::warn, "3"}, Case{VornLogLevel::error, "3"}}) {
        SCOPED_TRACE(rawValue(c.level));
        bool isolated = true;
        const auto datagram = captureJournalDatagram(
            dir, c.level, "keychain",
            "login password=hunter2 Authorization: Bearer abcdefghijklmnop", isolated);
        // GTEST_SKIP returns from the test body, so the directory is removed first.
        if (!isolated) {
            fs::remove_all(dir);
            GTEST_SKIP() << "no private mount namespace here (needs CAP_SYS_ADMIN)";
        }
        ASSERT_TRUE(datagram);
        // The raw datagram is searched, not just MESSAGE, so neither credential may appear in any
        // field.
        EXPECT_EQ(datagram->find("hunter2"), std::string::npos);
        EXPECT_EQ(datagram->find("abcdefghijklmnop"), std::string::npos);
        const auto f = fields(*datagram);
        EXPECT_EQ(f.at("MESSAGE"),
                  "[keychain] login password=[REDACTED] Authorization: Bearer [REDACTED]");
        EXPECT_EQ(f.at("PRIORITY"), c.priority);
        // The identifier is expected in lower case even though the logger was created with
        // "VornTerm".
        EXPECT_EQ(f.at("SYSLOG_IDENTIFIER"), "vornterm");
        EXPECT_EQ(f.at("VORN_CATEGORY"), "keychain");
        EXPECT_EQ(f.at("VORN_SUBSYSTEM"), "com.marowen.vornterm");
        EXPECT_EQ(f.count("CODE_FILE"), 0u);
    }
    fs::remove_all(dir);
}

TEST(VornJournalMirror, withoutAJournalLoggingStaysSilent) {
    // With a real journal listening, entries would go to it, and this test could not observe the
    // no-journal path.
    if (fs::exists("/run/systemd/journal/socket")) {
        GTEST_SKIP() << "a journal runs on this machine";
    }
    const fs::path dir = makeTempDir();
    VornAppLogger logger("VornTerm", dir, 1 << 20, 5);
    testing::internal::CaptureStderr();
    logger.debug("d", "pty");
    logger.info("i", "pty");
    logger.warn("w", "pty");
    logger.error("e", "pty");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // All four entries are still kept in memory at debug level, so an empty stderr does not mean
    // entries were dropped.
    EXPECT_EQ(logger.recentEntries(10, VornLogLevel::debug).size(), 4u);
    fs::remove_all(dir);
}

} // namespace
