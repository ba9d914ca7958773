// VornKeychainStore against a real Secret Service (run under scripts/with-test-services.sh), and
// against buses where none answers: in a child process, because GLib caches its bus connection.
#include "kit/keyring/VornKeychainStore.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Tests VornKeychainStore's save, load and remove against the Secret Service on the session bus,
// then against buses that cannot answer. The unreachable cases rerun this same binary through
// runChild with an edited environment and a gtest filter that selects only
// KeychainUnreachableChild. That child test reads its mode from an environment variable and
// otherwise skips; the parent checks only the child's exit code and wall time. Account names carry
// the process id and a counter, so repeated runs do not touch each other's entries. environ is the
// parent environment that runChild copies.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using vornkit::VornKeychainError;
namespace Store = vornkit::VornKeychainStore;

// Service shared by the reachable tests. A second service made by adding a suffix shows that
// services are kept apart.
constexpr const char* kService = "com.marowen.vornterm.tests";
// Set only in a child's environment. Its value, fast or silent, tells the child test which timing
// bound applies.
constexpr const char* kChildModeVariable = "VORNKIT_KEYRING_TEST_CHILD";

// For example, stem host in process 4242 gives host-4242-1 and then host-4242-2, because the
// counter is shared by every call.
std::string uniqueAccount(const std::string& stem) {
    static int counter = 0;
    return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing or empty address means no bus was set up for this run, so only these
        // real-service tests skip. The unreachable cases are plain TESTs and run anyway.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || *bus == '\0') {
            GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
        }
    }
};

TEST_F(KeychainTest, storesLoadsReplacesAndRemovesOneSecret) {
    const std::string account = uniqueAccount("host");
    // An account never saved loads as nullopt rather than throwing.
    EXPECT_EQ(Store::load(kService, account), std::nullopt);

    Store::save("first secret", kService, account);
    EXPECT_EQ(Store::load(kService, account), "first secret");

    // A second save under the same service and account replaces the secret instead of adding one.
    Store::save("second", kService, account);
    EXPECT_EQ(Store::load(kService, account), "second");

    Store::remove(kService, account);
    EXPECT_EQ(Store::load(kService, account), std::nullopt);
    // Removing what is already gone is not an error.
    EXPECT_NO_THROW(Store::remove(kService, account));
}

TEST_F(KeychainTest, returnsExactlyTheStoredBytes) {
    // Covers leading and trailing whitespace, multi-byte UTF-8, an embedded NUL and a 4096-byte
    // value. The explicit length 12 (six bytes, the NUL, five bytes) keeps the bytes after the
    // NUL.
    const std::vector<std::string> secrets = {
        "  padded with spaces\t ",
        "p\xC3\xA4ss \xE2\x80\x94 \xF0\x9F\x94\x91 \xC5\x9Fifre",
        std::string("before\0after", 12),
        std::string(4096, 'x'),
    };
    for (const auto& secret : secrets) {
        const std::string account = uniqueAccount("bytes");
        Store::save(secret, kService, account);
        EXPECT_EQ(Store::load(kService, account), secret);
        Store::remove(kService, account);
    }
}

TEST_F(KeychainTest, keepsAccountsAndServicesApart) {
    const std::string a = uniqueAccount("a");
    const std::string b = uniqueAccount("b");
    Store::save("for a", kService, a);
    Store::save("for b", kService, b);
    // Same account, other service: removing kService's a below must leave this one in place.
    Store::save("other service", "com.marowen.vornterm.tests.other", a);

    Store::remove(kService, a);
    EXPECT_EQ(Store::load(kService, a), std::nullopt);
    EXPECT_EQ(Store::load(kService, b), "for b");
    EXPECT_EQ(Store::load("com.marowen.vornterm.tests.other", a), "other service");

    Store::remove(kService, b);
    Store::remove("com.marowen.vornterm.tests.other", a);
}

TEST_F(KeychainTest, refusesTextThatIsNotUTF8AndKeepsTheOldSecret) {
    const std::string account = uniqueAccount("utf8");
    Store::save("old", kService, account);
    try {
        // 0xFF never occurs in UTF-8, so this save throws kStatusInvalidText in kErrorDomain. The
        // load afterwards shows the old value survived.
        Store::save("bad \xFF byte", kService, account);
        FAIL() << "expected VornKeychainError";
    } catch (const VornKeychainError& error) {
        EXPECT_EQ(error.status(), Store::kStatusInvalidText);
        EXPECT_EQ(error.domain(), Store::kErrorDomain);
    }
    EXPECT_EQ(Store::load(kService, account), "old");
    Store::remove(kService, account);
}

// ---- No Secret Service reachable ----------------------------------------------------------------

// Runs this test binary again with a changed environment and only the child cases selected.
struct ChildRun {
    // -1 also stands for every failure: a spawn error returns the default, and a killed or
    // signalled child reports -1.
    int exitCode = -1;
    std::chrono::milliseconds elapsed{};
};

ChildRun runChild(const std::string& mode,
                  const std::function<void(std::vector<std::string>&)>& editEnvironment) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    // The edit runs before the mode variable is appended, so no edit can remove it.
    editEnvironment(env);
    env.push_back(std::string(kChildModeVariable) + "=" + mode);

    // envp points into env's strings, so env must stay unchanged and alive until posix_spawn has
    // copied them.
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // /proc/self/exe names the running binary, so the child is this same test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=KeychainUnreachableChild.*";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // On a spawn failure the default ChildRun comes back, and the callers' exit-code check of 0
    // reports it.
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return {};
    }
    // Bounded wait: a hanging child is killed and reported as a failure.
    int status = 0;
    for (;;) {
        // Polls with WNOHANG every 10 ms so the 60 s cap can be enforced. A blocking wait could
        // hang on a stuck child.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() - start > 60s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {-1, std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)};
        }
        usleep(10'000);
    }
    // A normal exit carries the child's gtest result: 0 when every selected test passed.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)};
}

void setVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    // rfind at position 0 is a prefix test. With name DISPLAY it removes DISPLAY=:0 but not
    // DISPLAYX=1, so the child sees exactly one value.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    env.push_back(name + "=" + value);
}

void unsetVariable(std::vector<std::string>& env, const std::string& name) {
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(KeychainUnreachable, deadBusSocketFailsQuietlyAndQuickly) {
    const auto run = runChild("fast", [](auto& env) {
        setVariable(env, "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vornkit-test-bus");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.elapsed, 5s);
}

TEST(KeychainUnreachable, noBusAtAllFailsQuietlyAndQuickly) {
    const auto run = runChild("fast", [](auto& env) {
        // The child starts with no bus address, no DISPLAY and a runtime directory that does not
        // exist, and must still finish within 5 s.
        unsetVariable(env, "DBUS_SESSION_BUS_ADDRESS");
        unsetVariable(env, "DISPLAY");
        setVariable(env, "XDG_RUNTIME_DIR", "/nonexistent/vornkit-test-runtime");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.elapsed, 5s);
}

// A bus socket that accepts connections but never speaks: without the call deadline every
// operation would wait forever in the D-Bus handshake.
TEST(KeychainUnreachable, silentBusIsAbandonedAfterTheCallTimeout) {
    // The process id in the name keeps parallel runs from sharing a socket.
    const std::string path =
        std::filesystem::temp_directory_path() / ("vornkit-silent-bus-" + std::to_string(getpid()));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Value-initialisation left sun_path all zero and copy writes at most one byte less than its
    // size, so the path stays terminated.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // bind fails with EADDRINUSE while a socket file of that name exists, so any leftover is
    // removed first.
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Nothing ever accepts or answers. Connects still complete into the backlog, so the child's
    // client connects and then waits for a reply that never comes.
    ASSERT_EQ(listen(listener, 16), 0);

    const auto run = runChild("silent", [&](auto& env) {
        setVariable(env, "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    });
    // Closed only after the child has finished, so the socket stays connectable for the child's
    // whole run.
    close(listener);
    unlink(path.c_str());

    EXPECT_EQ(run.exitCode, 0);
    // Three calls, each abandoned after the timeout.
    EXPECT_LT(run.elapsed, Store::kCallTimeout * 4);
}

// The body of the cases above; skipped unless started by runChild.
TEST(KeychainUnreachableChild, everyCallFailsQuietlyWithinItsTimeout) {
    const char* mode = std::getenv(kChildModeVariable);
    if (mode == nullptr) {
        GTEST_SKIP() << "runs only as the child of a KeychainUnreachable case";
    }
    // Two seconds of slack over the store's own timeout allow for process and scheduling overhead
    // on each call.
    const auto bound = Store::kCallTimeout + 2s;
    const auto timed = [](const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - start;
    };
    const std::string account = "host-00000000-0000-0000-0000-000000000000";

    const auto saveTime = timed([&] {
        try {
            Store::save("secret", kService, account);
            ADD_FAILURE() << "save must throw without a Secret Service";
        } catch (const VornKeychainError& error) {
            // Only non-empty domain and message are checked, since the error differs between a
            // dead socket and a silent one. printf goes to the inherited stdout and so shows in
            // the parent's output.
            EXPECT_FALSE(error.domain().empty());
            EXPECT_FALSE(std::string(error.what()).empty());
            std::printf("save failed as expected: %s %d: %s\n", error.domain().c_str(),
                        error.status(), error.what());
        }
    });
    // With no service, load yields nullopt and remove stays quiet; only save reports failure.
    const auto loadTime = timed([&] { EXPECT_EQ(Store::load(kService, account), std::nullopt); });
    const auto removeTime = timed([&] { EXPECT_NO_THROW(Store::remove(kService, account)); });

    EXPECT_LT(saveTime, bound);
    EXPECT_LT(loadTime, bound);
    EXPECT_LT(removeTime, bound);
    // A dead or missing bus fails at connect, so all three calls together must stay under 3 s. The
    // silent mode is held only to the per-call bound.
    if (std::string(mode) == "fast") {
        EXPECT_LT(saveTime + loadTime + removeTime, 3s);
    }
}

} // namespace
