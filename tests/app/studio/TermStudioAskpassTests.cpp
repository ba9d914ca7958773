// SSH panes of hosts that log in with their stored secret: the askpass environment they start
// with, and its token's end with the pane's ssh.
#include "app/studio/TermStudioAskpass.h"
#include "tests/app/studio/TermStudioTestSupport.h"
#include "tests/core/askpass/AskpassTestSupport.h"

#include <atomic>
#include <fstream>

namespace vornterm::testing {
namespace {

class StudioAskpassTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        SSHAskpassBroker::Options options;
        options.helperPath = kAskpassHelperPath;
        // This test plays ssh's askpass child itself.
        options.requireDirectGrandchild = false;
        options.lookup = [this](const TermUUID&) {
            ++m_lookups;
            return std::optional<std::string>("stored pw");
        };
        m_askpassBroker = SSHAskpassBroker::create(std::move(options));
        ASSERT_NE(m_askpassBroker, nullptr);
        // Stands in for ssh: waits for one line on the pane, then ends.
        const auto client = m_dir / "fake-ssh";
        {
            std::ofstream script(client);
            script << "#!/bin/sh\nread line\n";
        }
        std::filesystem::permissions(client, std::filesystem::perms::owner_all);
        m_sshExecutablePath = client.string();
    }

    std::atomic<int> m_lookups{0};
};

TEST_F(StudioAskpassTest, onlyPanesOfHostsLoggingInWithTheirSecretGetAGrantThatEndsWithTheirSSH) {
    auto& model = makeModel();
    auto plain = makeHost("plain", "127.0.0.1", 22, "u");
    auto switchedOff = makeHost("off", "127.0.0.1", 22, "u", true);
    switchedOff.logInWithStoredSecret = false;
    const auto stored = makeHost("stored", "127.0.0.1", 22, "u", true);

    for (const auto& host : {plain, switchedOff}) {
        model.connectHost(host, std::nullopt);
        const auto& environment = model.focusedPane()->launchSpec().environment;
        EXPECT_FALSE(environment.contains("SSH_ASKPASS")) << host.name;
        EXPECT_FALSE(environment.contains("VORNTERM_ASKPASS_TOKEN")) << host.name;
    }

    model.connectHost(stored, std::nullopt);
    const auto first = model.focusedPane();
    model.connectHost(stored, std::nullopt);
    const auto second = model.focusedPane();
    ASSERT_TRUE(waitForRunningPanes());
    const auto& environment = first->launchSpec().environment;
    EXPECT_EQ(environment.at("SSH_ASKPASS"), kAskpassHelperPath);
    EXPECT_EQ(environment.at("SSH_ASKPASS_REQUIRE"), "force");
    EXPECT_EQ(environment.at("VORNTERM_ASKPASS_HOST"), stored.id.uuidString());
    EXPECT_NE(environment.at("VORNTERM_ASKPASS_TOKEN"),
              second->launchSpec().environment.at("VORNTERM_ASKPASS_TOKEN"));

    // The first pane's ssh ends: its token is gone; the second pane's still answers.
    model.dispatchTerminalInput("\r", first->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !first->state().isRunning(); }));
    const std::string prompt = "u@127.0.0.1's password: ";
    const HelperRun ended = runAskpassHelper(prompt, environment, false);
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ended.output, "");
    EXPECT_EQ(m_lookups.load(), 0);
    EXPECT_EQ(runAskpassHelper(prompt, second->launchSpec().environment, false).output,
              "stored pw\n");

    // Restarting the ended pane starts a new connection with a grant of its own.
    model.restartPane(first);
    const auto restarted = model.focusedPane();
    ASSERT_NE(restarted, first);
    const auto& fresh = restarted->launchSpec().environment;
    EXPECT_NE(fresh.at("VORNTERM_ASKPASS_TOKEN"), environment.at("VORNTERM_ASKPASS_TOKEN"));
    EXPECT_EQ(runAskpassHelper(prompt, fresh, false).output, "stored pw\n");
}

// The application's broker: the secret comes from the keyring item the host editor stored, and
// only the fact of the answer reaches the log.
using StudioKeyringAskpassTest = StudioFixture;

TEST_F(StudioKeyringAskpassTest, theKeyringAnswersAPromptAndTheLogSaysSoWithoutTheSecret) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        GTEST_SKIP() << "no session bus: run under scripts/with-test-services.sh";
    }
    m_askpassBroker = makeKeyringAskpassBroker(m_logger, kAskpassHelperPath);
    ASSERT_NE(m_askpassBroker, nullptr);
    auto& model = makeModel();
    const auto host = makeHost("vault-web", "127.0.0.1", 22, "deploy", true);
    const std::string secret = "kr-secret-" + TermUUID::generate().uuidString();
    model.saveHost(host, secret);

    auto grant = m_askpassBroker->issue(host);
    ASSERT_NE(grant, nullptr);
    const auto run = runAskpassHelper("Enter passphrase for key '/k': ", grant->environment());
    EXPECT_EQ(run.output, secret + "\n");
    EXPECT_EQ(logMessages("ssh").back(),
              "The keyring answered a key passphrase prompt for host vault-web");

    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir)) {
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
            EXPECT_EQ(content.find(secret), std::string::npos) << entry.path();
        }
    }
    model.vaultStore().deleteSecret(host.id);
}

} // namespace
} // namespace vornterm::testing
