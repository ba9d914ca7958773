// Tunnels through the real OpenSSH client and a private sshd on 127.0.0.1: forwards that carry
// bytes, the client's own failure lines, and a dropped connection coming back.
#include "TunnelTestSupport.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vornterm {
namespace {

using namespace std::chrono_literals;
using Kind = SSHTunnelStatus::Kind;
using testing::StatusRecorder;

// Starts a private sshd on loopback for each test and drives SSHTunnelSupervisor through the
// fixture's wrapper scripts, so the real ssh client builds local, remote and SOCKS5 forwards that
// are checked by sending bytes to an echo server and reading them back. Status changes reach the
// test through the StatusRecorder attached to each new supervisor, and the tests wait on recorded
// kinds instead of sleeping blindly. The failure tests require the status message to be the
// client's own stderr line with no reconnect after it. TearDown destroys the supervisor first and
// then requires that no child outlives it except the fixture's servers.
constexpr auto kActivation = 400ms;
// Base delay before a dropped active tunnel is relaunched; the drop test measures the gap between
// its two connecting reports against it.
constexpr auto kReconnect = 500ms;
// Time allowed between terminating a client and forcing it to die, passed as the last timing in
// Options.
constexpr auto kKill = 450ms;
// A client that fails authentication or forwarding needs a few hundred milliseconds here and
// more on a loaded machine; the failure cases must see it exit before activation.
constexpr auto kPatientActivation = 5s;

class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends the test before any supervisor exists, and the streamed
        // server log shows why sshd did not come up.
        ASSERT_TRUE(m_server.start()) << m_server.log();
        ASSERT_TRUE(m_echo.isListening());
    }

    // Replaces any earlier supervisor and attaches the recorder to the new one; the failure tests
    // pass kPatientActivation so the client exits while still connecting, which is the case that
    // ends in error without a retry.
    SSHTunnelSupervisor& supervisorUsing(const std::string& wrapper,
                                         std::chrono::milliseconds activation = kActivation) {
        m_supervisor = std::make_unique<SSHTunnelSupervisor>(
            SSHTunnelSupervisor::Options{wrapper, activation, kReconnect, kKill});
        m_recorder.attach(*m_supervisor);
        return *m_supervisor;
    }

    void TearDown() override {
        // Resetting first lets the destructor stop every tunnel and wait for its clients, so the
        // scan below sees only processes that outlived the supervisor.
        m_supervisor.reset();
        // Only the fixture's own sshd and socat may remain: no ssh client, no zombie.
        auto children = testing::childrenOf(::getpid());
        // Erase-remove drops the two expected servers, leaving only unexpected children; an empty
        // vector is the pass condition.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](pid_t pid) {
                                          return pid == m_server.listenerPid() ||
                                                 pid == m_echo.pid();
                                      }),
                       children.end());
        EXPECT_EQ(children, std::vector<pid_t>{});
    }

    // Every test points the client at the private server's port on loopback.
    SSHHostProfile profile() const { return testing::loopbackProfile(m_server.port()); }

    testing::PrivateSSHServer m_server;
    testing::EchoServer m_echo;
    StatusRecorder m_recorder;
    std::unique_ptr<SSHTunnelSupervisor> m_supervisor;
};

TEST_F(RealServerTest, aLocalForwardCarriesBytesToTheEchoServer) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath());
    const int port = testing::freeLocalPort();
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", port, m_echo.port(), false);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active)) << m_server.log();

    // activePID has a value only for an active status, which the wait above ensured; the /proc
    // comm check confirms the recorded PID is an ssh process.
    const auto pid = *supervisor.status(rule.id).activePID();
    EXPECT_EQ(testing::readFile("/proc/" + std::to_string(pid) + "/comm"), "ssh\n");
    // Activation only means the client survived; the listener may come a moment later.
    ASSERT_TRUE(testing::waitForListening(port));
    const std::string payload = "bytes through a local forward";
    // exchangeOverTCP sends the payload to the forwarded port and returns what comes back, so
    // equality means the bytes went through ssh to the echo server and back.
    EXPECT_EQ(testing::exchangeOverTCP(port, payload), payload);
}

TEST_F(RealServerTest, aRemoteForwardCarriesBytesBackToTheClientSide) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath());
    const int port = testing::freeLocalPort();
    // The listener of a remote forward opens on the server's side, but that server is on loopback
    // too, so the test can dial the same port locally.
    auto rule = testing::makeRule(SSHTunnelKind::remote, "127.0.0.1", port, m_echo.port(), false);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active)) << m_server.log();
    ASSERT_TRUE(testing::waitForListening(port));

    const std::string payload = "bytes through a remote forward";
    EXPECT_EQ(testing::exchangeOverTCP(port, payload), payload);
}

TEST_F(RealServerTest, aSocksForwardConnectsWhereverTheHandshakeAsks) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath());
    const int port = testing::freeLocalPort();
    // A dynamic forward has no fixed destination, hence target port 0; the SOCKS5 handshake names
    // the echo port instead.
    auto rule = testing::makeRule(SSHTunnelKind::dynamicSOCKS5, "localhost", port, 0, false);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active)) << m_server.log();

    ASSERT_TRUE(testing::waitForListening(port));
    const std::string payload = "bytes through SOCKS5";
    EXPECT_EQ(testing::exchangeOverSOCKS5(port, m_echo.port(), payload), payload);
}

TEST_F(RealServerTest, aRefusedKeyEndsInTheClientsPermissionDeniedLineWithoutReconnect) {
    // The refused-key wrapper makes authentication fail; the patient activation keeps the rule in
    // connecting until the client exits.
    auto& supervisor = supervisorUsing(m_server.refusedKeyWrapperPath(), kPatientActivation);
    // The last argument turns auto-reconnect on, so the kinds check below shows a client that
    // never became active is still not retried.
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", testing::freeLocalPort(),
                                  m_echo.port(), true);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::error));

    // OpenSSH 9 puts the destination in front of its fixed text.
    EXPECT_EQ(supervisor.status(rule.id),
              SSHTunnelStatus::error("root@127.0.0.1: Permission denied (publickey)."));
    // One reconnect delay plus one activation is long enough for a retry to have shown a further
    // connecting.
    std::this_thread::sleep_for(kReconnect + kActivation);
    EXPECT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::error}));
}

TEST_F(RealServerTest, aLocalPortInUseEndsInTheClientsForwardingFailureLine) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath(), kPatientActivation);
    // The echo server already listens on its port.
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", m_echo.port(), 22, true);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::error));
    EXPECT_EQ(supervisor.status(rule.id),
              SSHTunnelStatus::error("Could not request local forwarding."));
}

TEST_F(RealServerTest, aDroppedConnectionIsReportedConnectingAndComesBackAfterTheDelay) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath());
    const int port = testing::freeLocalPort();
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", port, m_echo.port(), true);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active)) << m_server.log();
    const auto firstPid = *supervisor.status(rule.id).activePID();

    // Killing the per-connection process drops the tunnel; killing the listener would not.
    ASSERT_EQ(m_server.killSessions(), 1u);
    // The count of 2 waits for the second connecting and then the second active recorded for this
    // rule.
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::connecting, 2));
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active, 2)) << m_server.log();

    auto events = m_recorder.eventsFor(rule.id);
    // Two connecting reports in a row: the first when the drop is seen and the reconnect timer
    // starts, the second when the new client is launched.
    ASSERT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::active, Kind::connecting,
                                 Kind::connecting, Kind::active}));
    // Index 3 is the drop report and index 4 the relaunch, so their gap is the reconnect delay
    // less a little slack.
    EXPECT_GE(events[4].at - events[3].at,
              kReconnect - 25ms); // reported just after its timer starts
    // The relaunch is a new process and the old one is gone, not left running beside it.
    EXPECT_NE(events[5].status.activePID(), firstPid);
    EXPECT_FALSE(testing::processExists(firstPid));
    ASSERT_TRUE(testing::waitForListening(port));
    const std::string payload = "bytes after the reconnect";
    EXPECT_EQ(testing::exchangeOverTCP(port, payload), payload);
}

TEST_F(RealServerTest, stopEndsTheClientAndItsServerSession) {
    auto& supervisor = supervisorUsing(m_server.wrapperPath());
    auto rule = testing::makeRule(SSHTunnelKind::dynamicSOCKS5, "127.0.0.1",
                                  testing::freeLocalPort(), 0, true);
    ASSERT_FALSE(supervisor.start(rule, profile()).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active));
    const auto pid = *supervisor.status(rule.id).activePID();

    supervisor.stop(rule.id);
    EXPECT_EQ(m_recorder.latest(rule.id), SSHTunnelStatus::stopped());
    // Stop reports stopped at once, but the client and its sshd session end asynchronously, so
    // poll both until the generous timeout.
    const auto deadline = std::chrono::steady_clock::now() + testing::kGenerousTimeout;
    while ((testing::processExists(pid) || m_server.sessionCount() > 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(testing::processExists(pid));
    EXPECT_EQ(m_server.sessionCount(), 0u);
    // A full reconnect delay later the kinds must still end in stopped, showing stop also cancels
    // the relaunch that auto-reconnect would start.
    std::this_thread::sleep_for(kReconnect);
    EXPECT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::active, Kind::stopped}));
}

} // namespace
} // namespace vornterm
