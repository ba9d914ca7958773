// SSH panes of hosts that log in with their stored secret: the askpass environment they start
// with, and its token's end with the pane's ssh.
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
}

} // namespace
} // namespace vornterm::testing
