// Stored secrets logging real ssh clients in to a private sshd: panes on a pseudo-terminal and
// tunnels in the background, with the secret in the Secret Service of a private session (run under
// scripts/with-test-services.sh; skipped without a session bus).
#include "core/askpass/SSHAskpassBroker.h"
#include "core/library/TermVaultStore.h"
#include "core/pty/PTYSessionController.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/tunnel/SSHTunnelSupervisor.h"
#include "kit/keyring/VornKeychainStore.h"
#include "tests/core/askpass/AskpassTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace vornterm;
using namespace vornterm::testing;

// The same text encrypts the client key and is stored as the secret, so a key login proves the
// stored bytes, non-ASCII letter included, reached ssh unchanged. It is also the needle searched
// for in child processes.
constexpr const char* kPassphrase = "key passphrase ş 1";

// Each getrandom call draws one byte, and byte % 36 picks a lower-case letter or digit. A call
// that does not return 1 adds nothing and the loop tries again, so the result always has exactly
// `bytes` characters. Only letters and digits come out, which keeps the single-quoted echo in the
// ThrowawayUser constructor intact.
std::string randomText(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        unsigned char byte = 0;
        if (::getrandom(&byte, 1, 0) == 1) {
            text.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[byte % 36]);
        }
    }
    return text;
}

// A throwaway local account with a random password, for password logins (root only).
class ThrowawayUser {
    // Tests running at the same time contend for the lock on the account files: try again.
    static bool retried(const std::vector<std::string>& argv) {
        // There are up to 50 attempts, 100 ms apart, so about five seconds at most. The result is
        // false if the command never exits with 0.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (runToCompletion(argv) == 0) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

public:
    // The name is "vtask" plus six random characters. The account gets the test directory as home
    // without creating it (-M). created() is true only if both useradd and chpasswd succeed.
    explicit ThrowawayUser(const std::string& home)
        : m_name("vtask" + randomText(6))
        , m_password("pw-" + randomText(20)) {
        m_created = retried({"/usr/sbin/useradd", "-M", "-d", home, "-s", "/bin/sh", m_name});
        if (m_created) {
            const std::string script =
                "echo '" + m_name + ":" + m_password + "' | /usr/sbin/chpasswd";
            m_created = retried({"/bin/sh", "-c", script});
        }
    }
    // userdel is attempted even when creation failed, and its result is not checked.
    ~ThrowawayUser() { retried({"/usr/sbin/userdel", m_name}); }
    bool created() const { return m_created; }
    const std::string& name() const { return m_name; }
    const std::string& password() const { return m_password; }

private:
    std::string m_name;
    std::string m_password;
    bool m_created = false;
};

// Everything a pane's terminal shows, raw.
class TerminalTranscript {
public:
    // The bytes are added under the mutex and notify_all wakes any waitFor, which then checks the
    // text again.
    void append(const std::vector<std::uint8_t>& bytes) {
        std::lock_guard lock(m_mutex);
        m_text.append(bytes.begin(), bytes.end());
        m_changed.notify_all();
    }
    // The predicate searches the whole transcript, so a needle split across two appends is still
    // found. The result is false if the timeout passes first.
    bool waitFor(const std::string& needle, std::chrono::milliseconds timeout = kGenerousTimeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout,
                                  [&] { return m_text.find(needle) != std::string::npos; });
    }
    // Returns a copy, so the caller reads the text without holding the lock.
    std::string text() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

class AskpassRealServerTest : public ::testing::Test {
protected:
    // Set-up order: skip without a session bus; create keys, authorized_keys, the sshd
    // configuration and the known-hosts files; write the three client wrappers; start sshd and
    // wait for its port; build the broker; pick the login account.
    void SetUp() override {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || *bus == '\0') {
            GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
        }
        const std::string& dir = m_dir.path();
        // The host key has an empty passphrase (-N ""), so sshd can load it without a prompt.
        ASSERT_EQ(runToCompletion({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                                   dir + "/hostkey"}),
                  0);
        ASSERT_EQ(runToCompletion({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", kPassphrase,
                                   "-f", dir + "/clientkey"}),
                  0);
        // Authorising the client's public key lets the key client log in once its passphrase is
        // supplied.
        writeFile(dir + "/authorized_keys", readFile(dir + "/clientkey.pub"));
        // The server reads the authorised keys as the account that logs in.
        ::chmod(dir.c_str(), 0711);
        ::chmod((dir + "/authorized_keys").c_str(), 0644);
        // The same port goes into sshd_config, known_hosts and every stored host profile.
        m_port = freeLocalPort();
        writeFile(dir + "/sshd_config",
                  "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " + dir +
                      "/hostkey\nPidFile " + dir + "/sshd.pid\nAuthorizedKeysFile " + dir +
                      "/authorized_keys\nPubkeyAuthentication yes\nPasswordAuthentication yes\n"
                      "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                      "PermitRootLogin yes\nAllowTcpForwarding yes\n");
        writeFile(dir + "/known_hosts",
                  "[127.0.0.1]:" + std::to_string(m_port) + " " + readFile(dir + "/hostkey.pub"));
        writeFile(dir + "/empty_known_hosts", "");
        // The three clients differ: key uses only the passphrase-protected key with password login
        // off; password has public-key login off; stranger has the key but knows no host key.
        m_keyClient = makeClient("key", "known_hosts",
                                 "IdentityFile " + dir +
                                     "/clientkey\nIdentitiesOnly yes\nPasswordAuthentication no\n");
        m_passwordClient = makeClient("password", "known_hosts", "PubkeyAuthentication no\n");
        m_strangerClient = makeClient("stranger", "empty_known_hosts",
                                      "IdentityFile " + dir + "/clientkey\nIdentitiesOnly yes\n");
        ::mkdir("/run/sshd", 0755);
        // -D keeps sshd in the foreground and -e sends its log to stderr, which ends up in
        // sshd.log and is printed if the server never listens.
        m_sshd = spawnBackground({"/usr/sbin/sshd", "-D", "-f", dir + "/sshd_config", "-e"},
                                 dir + "/sshd.log");
        ASSERT_TRUE(m_sshd > 0 && waitForListening(m_port)) << readFile(dir + "/sshd.log");

        SSHAskpassBroker::Options options;
        options.helperPath = kAskpassHelperPath;
        // Each keyring read is counted, so tests can prove how often the broker consulted it, for
        // example zero times when the prompt was a host-key question.
        options.lookup = [this](const TermUUID& hostID) {
            ++m_lookups;
            return vornkit::VornKeychainStore::load(TermVaultStore::keychainService,
                                                    TermVaultStore::keychainAccount(hostID));
        };
        // The log line carries only the host name; expectSecretInNoChild then checks that no log
        // line contains the secret.
        options.onAnswer = [this](const std::string& hostName, SSHAskpassPromptKind) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back("The keyring answered a prompt for host " + hostName);
        };
        m_broker = SSHAskpassBroker::create(std::move(options));
        ASSERT_NE(m_broker, nullptr);

        // As root, logins go to a throwaway account, so the machine's own root login files play
        // no part; otherwise to the current user.
        if (::geteuid() == 0) {
            m_user = std::make_unique<ThrowawayUser>(dir);
            ASSERT_TRUE(m_user->created());
            m_loginName = m_user->name();
        } else if (const passwd* entry = ::getpwuid(::geteuid())) {
            m_loginName = entry->pw_name;
        }
    }

    // Secrets saved by storedHost are removed from the keyring. Every pid childrenOf reports for
    // sshd is killed before sshd itself is terminated and reaped.
    void TearDown() override {
        for (const auto& hostID : m_storedHosts) {
            vornkit::VornKeychainStore::remove(TermVaultStore::keychainService,
                                               TermVaultStore::keychainAccount(hostID));
        }
        if (m_sshd > 0) {
            for (pid_t session : childrenOf(m_sshd)) {
                ::kill(session, SIGKILL);
            }
            terminateAndReap(m_sshd);
        }
    }

    // An ssh wrapper that carries its own configuration and becomes ssh (same pid), as a
    // client started by VornTerm would be.
    std::string makeClient(const std::string& name, const std::string& knownHosts,
                           const std::string& extra) {
        const std::string& dir = m_dir.path();
        // StrictHostKeyChecking ask turns an unknown host key into a prompt.
        // NumberOfPasswordPrompts 2 leaves one try for the stored password and one typed on the
        // terminal, as the wrong-password test needs.
        writeFile(dir + "/" + name + "_config",
                  "Host *\nUserKnownHostsFile " + dir + "/" + knownHosts +
                      "\nGlobalKnownHostsFile /dev/null\nStrictHostKeyChecking ask\n"
                      "NumberOfPasswordPrompts 2\n"
                      // A plain shell, whatever the account's login files do.
                      "RemoteCommand /bin/sh -i\nRequestTTY force\n" +
                      extra);
        const std::string wrapper = dir + "/ssh-" + name;
        // exec replaces the shell, so the pane's process is ssh itself, and "$@" passes on the
        // arguments built by SSHCommandBuilder.
        writeFile(wrapper,
                  "#!/bin/sh\nexec /usr/bin/ssh -F " + dir + "/" + name + "_config \"$@\"\n", true);
        return wrapper;
    }

    // The secret is saved under the profile id's keyring account, and the id is recorded so
    // TearDown removes it.
    SSHHostProfile storedHost(const std::string& user, const std::string& secret) {
        SSHHostProfile profile = keyringHost("127.0.0.1", m_port, user);
        vornkit::VornKeychainStore::save(secret, TermVaultStore::keychainService,
                                         TermVaultStore::keychainAccount(profile.id));
        m_storedHosts.push_back(profile.id);
        return profile;
    }

    // Starts ssh for the host on a pseudo-terminal, as a pane does.
    std::shared_ptr<PTYSessionController> openPane(const std::string& client,
                                                   const SSHHostProfile& profile,
                                                   std::shared_ptr<SSHAskpassGrant>& grant,
                                                   TerminalTranscript& transcript) {
        // The command is built for 24 rows and 100 columns, the same size as the pseudo-terminal
        // below. The wrapper replaces the executable. The broker adds its variables to the
        // command's environment before start, and the grant is returned to the caller through the
        // reference.
        auto spec = SSHCommandBuilder::ssh(profile, 24, 100);
        EXPECT_TRUE(spec.hasValue());
        spec.value().executablePath = client;
        grant = m_broker->issue(profile, spec.value().environment);
        EXPECT_NE(grant, nullptr);
        auto pane = PTYSessionController::create(24, 100, 1000);
        // The callback holds the transcript by reference, so the transcript must outlive the pane;
        // each test declares it before the pane for that reason.
        pane->setOnRawOutput(
            [&transcript](std::vector<std::uint8_t> bytes) { transcript.append(bytes); });
        EXPECT_EQ(pane->start(spec.value()), std::nullopt);
        return pane;
    }

    // No process started below this one carries the secret in its arguments or environment.
    void expectSecretInNoChild(const std::string& secret) {
        // Walks the process tree below the test depth-first with a stack of pids, checking /proc
        // environ and cmdline for each. scanned > 0 makes sure at least one process was actually
        // checked.
        std::vector<pid_t> pending = childrenOf(::getpid());
        std::size_t scanned = 0;
        while (!pending.empty()) {
            const pid_t pid = pending.back();
            pending.pop_back();
            for (const char* file : {"environ", "cmdline"}) {
                const std::string content = readFile("/proc/" + std::to_string(pid) + "/" + file);
                EXPECT_EQ(content.find(secret), std::string::npos) << pid << " " << file;
            }
            ++scanned;
            for (pid_t child : childrenOf(pid)) {
                pending.push_back(child);
            }
        }
        EXPECT_GT(scanned, 0u);
        std::lock_guard lock(m_logMutex);
        for (const auto& line : m_log) {
            EXPECT_EQ(line.find(secret), std::string::npos);
        }
    }

    // Runs a command in the remote shell and waits for its output. Input typed while the
    // session is still being set up can be lost, so the command is repeated until it runs.
    static bool reachesRemoteShell(PTYSessionController& pane, TerminalTranscript& transcript) {
        // Each try types the command and waits 500 ms. "remote-42-" only appears once a shell has
        // expanded $((6*7)) to 42, so the echoed keystrokes "remote-$((6*7))" can never match by
        // themselves.
        const auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pane.write("echo remote-$((6*7))-$(id -u)\r");
            if (transcript.waitFor("remote-42-", 500ms)) {
                return true;
            }
        }
        return false;
    }

    TempDirectory m_dir;
    std::unique_ptr<ThrowawayUser> m_user;
    std::string m_loginName;
    int m_port = 0;
    pid_t m_sshd = -1;
    std::string m_keyClient;
    std::string m_passwordClient;
    std::string m_strangerClient;
    std::unique_ptr<SSHAskpassBroker> m_broker;
    // Atomic, so the lookup callback can count and tests can read the count without taking the log
    // mutex.
    std::atomic<int> m_lookups{0};
    std::vector<TermUUID> m_storedHosts;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// The key passphrase prompt is answered from the keyring. The terminal never shows "passphrase",
// the keyring is read once, and exactly one log line names the host.
TEST_F(AskpassRealServerTest, aPaneLogsInWithTheStoredKeyPassphraseWithoutTyping) {
    const SSHHostProfile host = storedHost(m_loginName, kPassphrase);
    std::shared_ptr<SSHAskpassGrant> grant;
    TerminalTranscript transcript;
    auto pane = openPane(m_keyClient, host, grant, transcript);
    ASSERT_TRUE(reachesRemoteShell(*pane, transcript)) << transcript.text();
    EXPECT_EQ(transcript.text().find("passphrase"), std::string::npos);
    EXPECT_EQ(m_lookups.load(), 1);
    expectSecretInNoChild(kPassphrase);
    std::lock_guard lock(m_logMutex);
    EXPECT_EQ(m_log,
              std::vector<std::string>{"The keyring answered a prompt for host " + host.name});
}

// Password login goes to the throwaway account, which exists only when the tests run as root.
TEST_F(AskpassRealServerTest, aPaneLogsInWithTheStoredPasswordWithoutTyping) {
    if (!m_user) {
        GTEST_SKIP() << "password logins need a throwaway account, which needs root";
    }
    const ThrowawayUser& user = *m_user;
    const SSHHostProfile host = storedHost(user.name(), user.password());
    std::shared_ptr<SSHAskpassGrant> grant;
    TerminalTranscript transcript;
    auto pane = openPane(m_passwordClient, host, grant, transcript);
    ASSERT_TRUE(reachesRemoteShell(*pane, transcript)) << transcript.text();
    EXPECT_EQ(transcript.text().find("password"), std::string::npos);
    expectSecretInNoChild(user.password());
    pane->terminate();
}

// The stored password is wrong, so ssh's second prompt (NumberOfPasswordPrompts 2) reaches the
// terminal. The lookup count staying at 1 shows the broker did not answer that second prompt.
TEST_F(AskpassRealServerTest, aWrongStoredPasswordIsOfferedOnceThenAskedOnTheTerminal) {
    if (!m_user) {
        GTEST_SKIP() << "password logins need a throwaway account, which needs root";
    }
    const ThrowawayUser& user = *m_user;
    const SSHHostProfile host = storedHost(user.name(), "not-the-password");
    std::shared_ptr<SSHAskpassGrant> grant;
    TerminalTranscript transcript;
    auto pane = openPane(m_passwordClient, host, grant, transcript);
    ASSERT_TRUE(transcript.waitFor(user.name() + "@127.0.0.1's password: ")) << transcript.text();
    pane->write(user.password() + "\r");
    ASSERT_TRUE(reachesRemoteShell(*pane, transcript)) << transcript.text();
    EXPECT_EQ(m_lookups.load(), 1);
    // Typed with echo off: the password never reached the screen.
    EXPECT_EQ(transcript.text().find(user.password()), std::string::npos);
    pane->terminate();
}

// The host-key question is a confirmation, which is not answerable, so it appears on the terminal.
// Answering "no" ends the login, writes nothing to known_hosts, and the keyring is never read.
TEST_F(AskpassRealServerTest, anUnknownHostKeyIsLeftToTheUser) {
    const SSHHostProfile host = storedHost(m_loginName, kPassphrase);
    std::shared_ptr<SSHAskpassGrant> grant;
    TerminalTranscript transcript;
    auto pane = openPane(m_strangerClient, host, grant, transcript);
    ASSERT_TRUE(transcript.waitFor("(yes/no/[fingerprint])? ")) << transcript.text();
    pane->write("no\r");
    EXPECT_TRUE(transcript.waitFor("Host key verification failed.")) << transcript.text();
    EXPECT_EQ(readFile(m_dir.file("empty_known_hosts")), "");
    EXPECT_EQ(m_lookups.load(), 0);
}

class AskpassTunnelTest : public AskpassRealServerTest {
protected:
    // The grant from issue is handed back type-erased as shared_ptr<void>. The recorder is
    // attached before any tunnel starts, so no status change is missed.
    std::unique_ptr<SSHTunnelSupervisor> makeSupervisor(const std::string& client) {
        SSHTunnelSupervisor::Options options;
        options.executablePath = client;
        options.activationDelay = 1500ms;
        options.clientEnvironment =
            [this](const SSHHostProfile& profile,
                   std::map<std::string, std::string>& environment) -> std::shared_ptr<void> {
            return m_broker->issue(profile, environment);
        };
        auto supervisor = std::make_unique<SSHTunnelSupervisor>(std::move(options));
        m_recorder.attach(*supervisor);
        return supervisor;
    }

    StatusRecorder m_recorder;
};

// Data sent to the local port coming back unchanged from the echo server proves the forwarding
// carries traffic, not only that a status said active.
TEST_F(AskpassTunnelTest, aTunnelToAPassphraseKeyHostBecomesActiveUnattended) {
    EchoServer echo;
    ASSERT_TRUE(echo.isListening());
    const SSHHostProfile host = storedHost(m_loginName, kPassphrase);
    auto supervisor = makeSupervisor(m_keyClient);
    const int localPort = freeLocalPort();
    const SSHTunnelRule rule =
        makeRule(SSHTunnelKind::local, "127.0.0.1", localPort, echo.port(), false);
    ASSERT_EQ(supervisor->start(rule, host), std::nullopt);
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, SSHTunnelStatus::Kind::active))
        << (m_recorder.latest(rule.id) ? m_recorder.latest(rule.id)->message() : std::string());
    EXPECT_EQ(exchangeOverTCP(localPort, "through the tunnel"), "through the tunnel");
    expectSecretInNoChild(kPassphrase);
    EXPECT_EQ(m_lookups.load(), 1);
}

// ssh stops at the unanswered host-key question, so the forward's target is never reached. The
// error must name both ssh's failure and the summary of the unanswered prompt, its lines joined on
// one line.
TEST_F(AskpassTunnelTest, aTunnelNamesThePromptNobodyCouldAnswer) {
    const SSHHostProfile host = storedHost(m_loginName, kPassphrase);
    auto supervisor = makeSupervisor(m_strangerClient);
    const SSHTunnelRule rule =
        makeRule(SSHTunnelKind::local, "127.0.0.1", freeLocalPort(), 9, false);
    ASSERT_EQ(supervisor->start(rule, host), std::nullopt);
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, SSHTunnelStatus::Kind::error));
    const std::string message =
        (m_recorder.latest(rule.id) ? m_recorder.latest(rule.id)->message() : std::string());
    EXPECT_NE(message.find("Host key verification failed."), std::string::npos) << message;
    EXPECT_NE(message.find("unanswered prompt: The authenticity of host '[127.0.0.1]:" +
                           std::to_string(m_port)),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("(yes/no/[fingerprint])?"), std::string::npos) << message;
    EXPECT_EQ(readFile(m_dir.file("empty_known_hosts")), "");
    EXPECT_EQ(m_lookups.load(), 0);
}

} // namespace
