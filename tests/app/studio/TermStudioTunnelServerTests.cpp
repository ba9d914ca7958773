// A tunnel toggled from the studio against a private sshd: statuses reach the model, bytes cross
// the forward, and stopping ends the client.
#include "tests/app/studio/TermStudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

using namespace std::chrono_literals;

namespace vornterm::testing {
namespace {

// Skips the test when the private sshd cannot start, printing the server log. Otherwise it points
// the supervisor at the server's wrapper executable. That assignment must precede makeModel, which
// builds the supervisor from these options.
class StudioTunnelServerTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        if (!m_server.start()) {
            GTEST_SKIP() << "no private sshd: " << m_server.log();
        }
        ASSERT_TRUE(m_echo.isListening());
        m_supervisorOptions.executablePath = m_server.wrapperPath();
    }

    PrivateSSHServer m_server;
    EchoServer m_echo;
};

TEST_F(StudioTunnelServerTest, aToggledTunnelBecomesActiveCarriesBytesAndStops) {
    auto& model = makeModel();
    const auto host = loopbackProfile(m_server.port());
    model.saveHost(host, std::nullopt);
    // A free local port is chosen for the tunnel to listen on. remotePort is then replaced by the
    // echo server's port, so bytes sent through the tunnel come back unchanged.
    const int localPort = freeLocalPort();
    auto rule = makeTunnel("echo", host.id, localPort);
    rule.remotePort = m_echo.port();
    model.saveTunnel(rule);

    model.toggleTunnel(rule);
    EXPECT_EQ(toast(), "Starting tunnel 'echo'...");
    // Allows up to 15 s for the ssh client to reach the active status.
    ASSERT_TRUE(m_port->pumpUntil(
        [&] { return model.status(rule).kind() == SSHTunnelStatus::Kind::active; }, false, 15s))
        << m_server.log();
    EXPECT_EQ(model.makeLiveTile().secondaryMetric, "1 tunnels");
    // Waits until the local port accepts connections before sending through it.
    ASSERT_TRUE(waitForListening(localPort));
    EXPECT_EQ(exchangeOverTCP(localPort, "ping through the studio"), "ping through the studio");

    // A second toggle on the same rule stops it. The stopped status arrives asynchronously, so the
    // test pumps until it appears.
    model.toggleTunnel(rule);
    EXPECT_EQ(toast(), "Stopped tunnel 'echo'");
    ASSERT_TRUE(m_port->pumpUntil(
        [&] { return model.status(rule).kind() == SSHTunnelStatus::Kind::stopped; }, false));
    EXPECT_EQ(model.activeTunnelCount(), 0u);
}

} // namespace
} // namespace vornterm::testing
