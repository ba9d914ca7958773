// The broker against the real helper: who gets a secret, how often, and what every refusal
// looks like. Secrets come from an in-memory table here; the keyring is exercised end to end.
#include "core/askpass/SSHAskpassBroker.h"
#include "core/askpass/SSHAskpassWire.h"
#include "tests/core/askpass/AskpassTestSupport.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace vornterm;
using namespace vornterm::testing;

// Has the form of an ssh password prompt, which the broker answers from the keyring.
constexpr const char* kPasswordPrompt = "root@127.0.0.1's password: ";
// Every refusal prints this prefix on standard error; expectDeclined also looks for the prompt's
// summary after it.
constexpr const char* kDeclinedNote = "vornterm-askpass: no one could answer: ";

// The lookup counts every call and serves m_secret for m_host only; onAnswer records "name/kind"
// strings. Tests read both to tell how often the keyring was consulted and for what.
class AskpassBrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = keyringHost();
        m_broker = makeBroker(true);
        ASSERT_NE(m_broker, nullptr);
    }

    // True for helper-driven tests; false only where the test process itself writes to the socket.
    std::unique_ptr<SSHAskpassBroker> makeBroker(bool requireDirectGrandchild) {
        SSHAskpassBroker::Options options;
        options.helperPath = kAskpassHelperPath;
        options.requireDirectGrandchild = requireDirectGrandchild;
        options.lookup = [this](const TermUUID& hostID) -> std::optional<std::string> {
            // Counted before the lock and atomic, so tests can read it without the mutex.
            ++m_lookups;
            std::lock_guard lock(m_mutex);
            if (hostID == m_host.id && m_secret) {
                return *m_secret;
            }
            return std::nullopt;
        };
        options.onAnswer = [this](const std::string& hostName, SSHAskpassPromptKind kind) {
            std::lock_guard lock(m_mutex);
            m_answers.push_back(hostName + "/" + std::to_string(static_cast<int>(kind)));
        };
        std::string error;
        auto broker = SSHAskpassBroker::create(std::move(options), &error);
        EXPECT_NE(broker, nullptr) << error;
        return broker;
    }

    SSHHostProfile m_host = keyringHost();
    // Spaces and a non-ASCII letter check that the secret passes through unchanged; resetting it
    // stands for a keyring without the entry.
    std::optional<std::string> m_secret = "s3cret with spaces ş";
    std::unique_ptr<SSHAskpassBroker> m_broker;
    std::atomic<int> m_lookups{0};
    std::mutex m_mutex;
    std::vector<std::string> m_answers;
};

// A decline exits with 1, prints nothing on standard output and names the prompt on standard
// error.
void expectDeclined(const HelperRun& run, const std::string& prompt) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(kDeclinedNote), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(SSHAskpassPrompt::summary(prompt)), std::string::npos) << run.errors;
}

// The first password prompt takes the grant; later prompts on it are refused without a lookup.
TEST_F(AskpassBrokerTest, answersOnePasswordOrPassphrasePromptPerGrantThenDeclines) {
    auto grant = m_broker->issue(m_host);
    ASSERT_NE(grant, nullptr);
    const auto& environment = grant->environment();
    EXPECT_EQ(environment.at("SSH_ASKPASS"), kAskpassHelperPath);
    EXPECT_EQ(environment.at("SSH_ASKPASS_REQUIRE"), "force");
    EXPECT_EQ(environment.at("VORNTERM_ASKPASS_HOST"), m_host.id.uuidString());
    EXPECT_GE(environment.at("VORNTERM_ASKPASS_TOKEN").size(), 32u);
    // The secret never travels in the environment, only over the socket.
    for (const auto& [name, value] : environment) {
        EXPECT_EQ(value.find(*m_secret), std::string::npos) << name;
    }

    const HelperRun first = runAskpassHelper(kPasswordPrompt, environment);
    EXPECT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(first.output, *m_secret + "\n");
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_answers, std::vector<std::string>{
                                 m_host.name + "/" +
                                 std::to_string(static_cast<int>(SSHAskpassPromptKind::password))});
    }

    // A wrong stored secret makes ssh ask again: that prompt goes to the user.
    expectDeclined(runAskpassHelper(kPasswordPrompt, environment), kPasswordPrompt);
    const std::string passphrase = "Enter passphrase for key '/k': ";
    expectDeclined(runAskpassHelper(passphrase, environment), passphrase);
    // A single lookup: neither refused prompt reached the keyring.
    EXPECT_EQ(m_lookups.load(), 1);

    // A fresh grant answers again, here a passphrase prompt.
    auto second = m_broker->issue(m_host);
    const HelperRun other = runAskpassHelper(passphrase, second->environment());
    EXPECT_EQ(other.output, *m_secret + "\n");
}

TEST_F(AskpassBrokerTest, neverAsksTheKeyringForOtherPrompts) {
    auto grant = m_broker->issue(m_host);
    // A host-key question, a verification code, a PIN and a new-password prompt: none is a login
    // password or passphrase.
    for (const std::string prompt :
         {"The authenticity of host '[127.0.0.1]:2222 ([127.0.0.1]:2222)' can't be established.\n"
          "ED25519 key fingerprint is SHA256:x.\n"
          "Are you sure you want to continue connecting (yes/no/[fingerprint])? ",
          "(root@127.0.0.1) Verification code: ", "Enter PIN for ED25519-SK key /k: ",
          "New password: "}) {
        SCOPED_TRACE(prompt);
        expectDeclined(runAskpassHelper(prompt, grant->environment()), prompt);
    }
    EXPECT_EQ(m_lookups.load(), 0);
    // None of them used the grant up.
    EXPECT_EQ(runAskpassHelper(kPasswordPrompt, grant->environment()).output, *m_secret + "\n");
}

TEST_F(AskpassBrokerTest, refusesEveryRequestThatIsNotTheGrantsOwn) {
    auto grant = m_broker->issue(m_host);
    auto environment = grant->environment();
    struct Case {
        const char* name;
        std::string variable;
        std::string value;
    };
    // Changes only the last character, '0' to '1' or anything else to '0', so the guess is one
    // character off the real token.
    const std::string token = environment.at("VORNTERM_ASKPASS_TOKEN");
    std::string flipped = token;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // Each case alters one variable and keeps the rest of the grant's environment.
    const Case cases[] = {
        {"guessed token", "VORNTERM_ASKPASS_TOKEN", flipped},
        {"token prefix", "VORNTERM_ASKPASS_TOKEN", token.substr(0, 16)},
        {"empty token", "VORNTERM_ASKPASS_TOKEN", ""},
        {"another host", "VORNTERM_ASKPASS_HOST", TermUUID::generate().uuidString()},
        {"no socket", "VORNTERM_ASKPASS_SOCKET", ""},
        {"another socket", "VORNTERM_ASKPASS_SOCKET", "/nonexistent/socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto altered = environment;
        altered[c.variable] = c.value;
        expectDeclined(runAskpassHelper(kPasswordPrompt, altered), kPasswordPrompt);
    }
    // The right token from a process that is not an ssh child of ours (our own child here).
    expectDeclined(runAskpassHelper(kPasswordPrompt, environment, false), kPasswordPrompt);
    // No case reached the keyring or used up the grant: the untouched environment still gets the
    // secret.
    EXPECT_EQ(m_lookups.load(), 0);
    EXPECT_EQ(runAskpassHelper(kPasswordPrompt, environment).output, *m_secret + "\n");
}

// Destroying a grant revokes it; destroying the broker ends every grant and removes its socket.
TEST_F(AskpassBrokerTest, revokedGrantsAndAGoneBrokerAnswerNothing) {
    auto grant = m_broker->issue(m_host);
    const auto environment = grant->environment();
    grant.reset();
    expectDeclined(runAskpassHelper(kPasswordPrompt, environment), kPasswordPrompt);

    auto kept = m_broker->issue(m_host);
    const auto keptEnvironment = kept->environment();
    const std::string socketPath = m_broker->socketPath();
    // The socket's directory is owner-only (0700) and the socket is owner read/write (0600).
    struct stat info {};
    ASSERT_EQ(::stat(std::filesystem::path(socketPath).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    m_broker.reset();
    EXPECT_FALSE(std::filesystem::exists(socketPath));
    expectDeclined(runAskpassHelper(kPasswordPrompt, keptEnvironment), kPasswordPrompt);
    EXPECT_EQ(m_lookups.load(), 0);
}

// A lookup that finds nothing still uses the grant up: a secret stored later is never fetched.
TEST_F(AskpassBrokerTest, aKeyringWithoutTheSecretDeclinesOnce) {
    m_secret.reset();
    auto grant = m_broker->issue(m_host);
    expectDeclined(runAskpassHelper(kPasswordPrompt, grant->environment()), kPasswordPrompt);
    m_secret = "late";
    expectDeclined(runAskpassHelper(kPasswordPrompt, grant->environment()), kPasswordPrompt);
    EXPECT_EQ(m_lookups.load(), 1);
}

// Hosts that do not keep a secret, or do not log in with it, get no grant, and the caller's
// environment map is left as it was.
TEST_F(AskpassBrokerTest, hostsThatDoNotLogInWithTheirSecretGetNoGrant) {
    SSHHostProfile noSecret = m_host;
    noSecret.useKeychainSecret = false;
    EXPECT_EQ(m_broker->issue(noSecret), nullptr);
    SSHHostProfile switchedOff = m_host;
    switchedOff.logInWithStoredSecret = false;
    EXPECT_EQ(m_broker->issue(switchedOff), nullptr);
    std::map<std::string, std::string> environment{{"TERM", "xterm"}};
    EXPECT_EQ(m_broker->issue(switchedOff, environment), nullptr);
    EXPECT_EQ(environment.size(), 1u);
}

TEST_F(AskpassBrokerTest, promptsOfAnyLengthOrEncodingAreHandled) {
    auto grant = m_broker->issue(m_host);
    std::string noise;
    // Bytes run from 1 to 255 and are never 0: (i*131)%255 lies in 0..254; for example, i=2 gives
    // 262%255=7, so 8.
    for (int i = 0; i < 100000; ++i) {
        noise.push_back(static_cast<char>(1 + (i * 131) % 255));
    }
    expectDeclined(runAskpassHelper(noise, grant->environment()), noise);
    // A password prompt too long to pass on whole is not recognised any more: declined.
    const std::string longPassword = std::string(100000, 'x') + "@h's password: ";
    expectDeclined(runAskpassHelper(longPassword, grant->environment()), longPassword);
    const std::string longButWhole = std::string(3000, 'x') + "@h's password: ";
    EXPECT_EQ(runAskpassHelper(longButWhole, grant->environment()).output, *m_secret + "\n");
}

// Requests written straight to the socket by a process that skips the helper.
TEST_F(AskpassBrokerTest, malformedRequestsOnTheSocketAreDeclined) {
    // Without the grandchild check, since the connecting process here is the test itself.
    auto broker = makeBroker(false);
    auto grant = broker->issue(m_host);
    const auto& environment = grant->environment();
    auto ask = [&](const std::string& request) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most size-1 bytes; the zeroed struct keeps the terminator.
        std::strncpy(address.sun_path, broker->socketPath().c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::size_t sent = 0;
        // MSG_NOSIGNAL turns a peer that already closed into an error return instead of SIGPIPE.
        while (sent < request.size()) {
            const ssize_t count =
                ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) {
                break;
            }
            sent += std::size_t(count);
        }
        ::shutdown(fd, SHUT_WR);
        std::string reply;
        char buffer[256];
        ssize_t count;
        while ((count = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            reply.append(buffer, std::size_t(count));
        }
        ::close(fd);
        return reply;
    };
    const std::string token = environment.at("VORNTERM_ASKPASS_TOKEN");
    const std::string host = environment.at("VORNTERM_ASKPASS_HOST");
    const std::string header(SSHAskpassWire::kRequestHeader);
    // "D" is a decline; an answer is "S" followed by the secret.
    EXPECT_EQ(ask(""), "D");
    EXPECT_EQ(ask("garbage"), "D");
    EXPECT_EQ(ask(header + token), "D");
    // A header with another version number is refused even though the rest is valid.
    EXPECT_EQ(ask("VORNTERM-ASKPASS 2\n" + token + "\n" + host + "\n" + kPasswordPrompt), "D");
    // A 1 MiB prompt is refused rather than passed on.
    EXPECT_EQ(ask(header + token + "\n" + host + "\n" + std::string(1 << 20, 'p')), "D");
    EXPECT_EQ(m_lookups.load(), 0);
    // A well-formed request still gets the secret afterwards.
    EXPECT_EQ(ask(header + token + "\n" + host + "\n" + kPasswordPrompt), "S" + *m_secret);
}

} // namespace
