// The supervisor's rules against small fake clients (shell scripts standing in for ssh):
// activation, exit messages, reconnects, stop, stop-all, restarts, conflicts and the forced kill.
#include "TunnelTestSupport.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace vornterm {
namespace {

using namespace std::chrono_literals;
using Kind = SSHTunnelStatus::Kind;
using testing::StatusRecorder;

// Runs SSHTunnelSupervisor against /bin/sh scripts written into a temporary directory in place of
// ssh, with short timings so whole rule lifecycles fit in a test. Each script plays one client
// behaviour: sleeping to stay connected, printing stderr lines and exiting, ignoring TERM, or
// choosing what to do from its arguments. The StatusRecorder attached to each supervisor supplies
// kinds, timestamped events and waits, and the tests compare those sequences and gaps against
// kActivation, kReconnect and kKill. TearDown destroys the supervisor and then requires that this
// process has no children left.
constexpr auto kActivation = 300ms;
constexpr auto kReconnect = 400ms;
constexpr auto kKill = 300ms;

class FakeClientTest : public ::testing::Test {
protected:
    // A client script; its arguments (the real ssh vector) are ignored.
    std::string fakeClient(const std::string& body) {
        // The counter gives each script its own file, so a later script never overwrites an
        // earlier one.
        const std::string path = m_directory.file("client" + std::to_string(++m_scripts));
        testing::writeFile(path, "#!/bin/sh\n" + body + "\n", true);
        return path;
    }

    SSHTunnelSupervisor& supervisorRunning(const std::string& body) {
        // The new supervisor is built first and the assignment then destroys the previous one,
        // stopping its tunnels; the shared recorder keeps events apart by rule id.
        m_supervisor = std::make_unique<SSHTunnelSupervisor>(
            SSHTunnelSupervisor::Options{fakeClient(body), kActivation, kReconnect, kKill});
        m_recorder.attach(*m_supervisor);
        return *m_supervisor;
    }

    void TearDown() override {
        m_supervisor.reset();
        // Destruction waits for every client: nothing of ours may be left, not even a zombie.
        EXPECT_EQ(testing::childrenOf(::getpid()), std::vector<pid_t>{});
    }

    testing::TempDirectory m_directory;
    int m_scripts = 0;
    StatusRecorder m_recorder;
    std::unique_ptr<SSHTunnelSupervisor> m_supervisor;
    SSHHostProfile m_profile = testing::loopbackProfile(22);
};

TEST_F(FakeClientTest, aClientBecomesActiveOnlyAfterSurvivingTheActivationDelay) {
    // exec turns the shell into sleep, so the launched PID stays alive as the client for 30
    // seconds.
    auto& supervisor = supervisorRunning("exec sleep 30");
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, false);

    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    // Right after start the status is already connecting and the client already counts in
    // activeCount.
    EXPECT_EQ(supervisor.status(rule.id), SSHTunnelStatus::connecting());
    EXPECT_EQ(supervisor.activeCount(), 1u);
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active));

    auto events = m_recorder.eventsFor(rule.id);
    // Three events: the initial stopped, connecting at launch, and active once the delay has
    // passed.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].status, SSHTunnelStatus::stopped());
    EXPECT_EQ(events[1].status, SSHTunnelStatus::connecting());
    EXPECT_GE(events[2].at - events[1].at,
              kActivation - 25ms); // reported just after its timer starts
    auto pid = events[2].status.activePID();
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(supervisor.status(rule.id), events[2].status);
    EXPECT_TRUE(testing::processExists(*pid));
    EXPECT_EQ(supervisor.activeCount(), 1u);
}

TEST_F(FakeClientTest, anEarlyExitEndsInErrorWithTheLastErrorLineAndIsNeverReconnected) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    // The last non-blank stderr line wins; a trailing CR is dropped but leading blanks are kept, a
    // line with invalid UTF-8 is ignored, and with nothing usable the message names the exit
    // status or, for a signal, the signal number.
    const Case cases[] = {
        {"last line wins",
         "echo \"Warning: Permanently added '[127.0.0.1]:2222' (ED25519).\" >&2\n"
         "echo 'Permission denied (publickey).' >&2; exit 255",
         "Permission denied (publickey)."},
        {"silent exit 255", "exit 255", "SSH tunnel exited with status 255."},
        {"blank and CR LF lines are skipped",
         "printf 'first\\r\\n  last line\\r\\n\\r\\n \\n' >&2; exit 1", "  last line"},
        {"invalid UTF-8 counts as nothing", "printf 'bad \\377 bytes\\n' >&2; exit 3",
         "SSH tunnel exited with status 3."},
        {"a signal gives its number", "kill -9 $$", "SSH tunnel exited with status 9."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds a fresh supervisor on a new script with a new rule id, so rows do not
        // mix in the recorder.
        auto& supervisor = supervisorRunning(c.script);
        auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, true);
        ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
        ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::error));
        EXPECT_EQ(supervisor.status(rule.id), SSHTunnelStatus::error(c.message));
        // Even with auto-reconnect, a client that never became active is not retried.
        std::this_thread::sleep_for(kReconnect + kActivation);
        EXPECT_EQ(m_recorder.kinds(rule.id),
                  (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::error}));
        EXPECT_EQ(supervisor.activeCount(), 0u);
    }
}

// Each line is 78 to 80 bytes, so 120 of them exceed the 8192-byte cap; FINAL, written after the
// pause, would be the last line if it were still captured.
TEST_F(FakeClientTest, theCapturedErrorOutputStopsGrowingAtEightKilobytes) {
    // About 9.5 KB of lines, a pause so they are read first, then a line that must be dropped.
    auto& supervisor =
        supervisorRunning("i=0; while [ $i -lt 120 ]; do echo \"line $i " + std::string(70, 'x') +
                          "\" >&2; i=$((i+1)); done; sleep 0.3; echo FINAL >&2; exit 1");
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, false);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::error));
    const std::string message = supervisor.status(rule.id).message();
    // rfind at position 0 tests for a prefix: the message is one of the captured lines, not FINAL.
    EXPECT_EQ(message.rfind("line ", 0), 0u) << message;
    EXPECT_NE(message, "FINAL");
}

TEST_F(FakeClientTest, anActiveTunnelThatDropsIsRelaunchedAfterTheBaseDelayEachTime) {
    // Lives past activation, then drops like a closed connection.
    auto& supervisor = supervisorRunning(
        "sleep 0.5; echo 'Connection to 127.0.0.1 closed by remote host.' >&2; exit 255");
    // Auto-reconnect is on, and each launch lives 0.5s, past the 300ms activation, before it
    // drops.
    auto rule = testing::makeRule(SSHTunnelKind::dynamicSOCKS5, "127.0.0.1", 1080, 0, true);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());

    // stopped, then (connecting, active, connecting after the drop) for three launches.
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active, 3));
    supervisor.stop(rule.id);
    auto events = m_recorder.eventsFor(rule.id);
    // Expected kinds: stopped, then connecting and active per launch with a drop connecting after
    // the first two, then stopped; ten in all, with drops at indices 3 and 6 and relaunches at 4
    // and 7.
    std::vector<Kind> expected{Kind::stopped};
    for (int launch = 0; launch < 3; ++launch) {
        expected.insert(expected.end(), {Kind::connecting, Kind::active});
        if (launch < 2) {
            expected.push_back(Kind::connecting);
        }
    }
    expected.push_back(Kind::stopped);
    ASSERT_EQ(m_recorder.kinds(rule.id), expected);
    // Activation resets the counter, so every drop waits the base delay, not 2x or 4x.
    for (std::size_t drop : {3u, 6u}) {
        // The drop is reported just after its timer starts, so allow a little of that gap.
        auto wait = events[drop + 1].at - events[drop].at;
        EXPECT_GE(wait, kReconnect - 25ms);
        // Staying under twice the base delay rules out a doubled wait on the second drop.
        EXPECT_LT(wait, 2 * kReconnect);
    }
    // Indices 2 and 5 are the first two actives, each from its own process.
    EXPECT_NE(events[2].status.activePID(), events[5].status.activePID());

    // A stopped tunnel stays stopped: no relaunch, no late report.
    std::this_thread::sleep_for(kReconnect + kActivation + 200ms);
    EXPECT_EQ(m_recorder.kinds(rule.id).size(), expected.size());
    EXPECT_EQ(supervisor.status(rule.id), SSHTunnelStatus::stopped());
}

TEST_F(FakeClientTest, anActiveTunnelWithoutAutoReconnectThatDropsEndsInError) {
    auto& supervisor = supervisorRunning(
        "sleep 0.5; echo 'Connection to 127.0.0.1 closed by remote host.' >&2; exit 255");
    // Auto-reconnect is off for this rule.
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, false);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::error));
    // With auto-reconnect off, the drop goes straight from active to error carrying the client's
    // last stderr line.
    EXPECT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::active, Kind::error}));
    EXPECT_EQ(supervisor.status(rule.id),
              SSHTunnelStatus::error("Connection to 127.0.0.1 closed by remote host."));
}

TEST_F(FakeClientTest, stopReportsStoppedAndSilencesTheStoppedClient) {
    auto& supervisor = supervisorRunning("exec sleep 30");
    // Stopping an id that was never started still records one stopped and gives it a status.
    auto neverRan = TermUUID::generate();
    supervisor.stop(neverRan);
    EXPECT_EQ(m_recorder.kinds(neverRan), std::vector<Kind>{Kind::stopped});
    EXPECT_EQ(supervisor.status(neverRan), SSHTunnelStatus::stopped());

    // Stopped while still connecting: no activation and no exit report follow.
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, true);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    std::this_thread::sleep_for(50ms);
    // 50ms in, well before activation, the supervisor's only child is this rule's client.
    auto pids = testing::childrenOf(::getpid());
    ASSERT_EQ(pids.size(), 1u);
    supervisor.stop(rule.id);
    EXPECT_EQ(supervisor.status(rule.id), SSHTunnelStatus::stopped());
    // Waiting past both activation and the kill delay shows there is neither a late active nor a
    // surviving client.
    std::this_thread::sleep_for(kActivation + kKill);
    EXPECT_FALSE(testing::processExists(pids[0]));
    EXPECT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::stopped}));
    EXPECT_EQ(supervisor.activeCount(), 0u);
}

TEST_F(FakeClientTest, stopAllReportsEveryRuleThatHasAStatusIncludingErrors) {
    // Only a client whose arguments contain :1111 fails, so one supervisor serves one failing rule
    // and one long-lived rule.
    auto& supervisor = supervisorRunning(
        "case \"$*\" in *:1111*) echo 'Could not request local forwarding.' >&2; exit 255;; esac\n"
        "exec sleep 30");
    auto failing = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 1111, 80, false);
    auto running = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 2222, 80, true);
    // An id that is only ever stopped, never started.
    auto stopped = TermUUID::generate();
    ASSERT_FALSE(supervisor.start(failing, m_profile).has_value());
    ASSERT_FALSE(supervisor.start(running, m_profile).has_value());
    supervisor.stop(stopped);
    ASSERT_TRUE(m_recorder.waitForKind(failing.id, Kind::error));
    EXPECT_EQ(supervisor.status(failing.id),
              SSHTunnelStatus::error("Could not request local forwarding."));
    ASSERT_TRUE(m_recorder.waitForKind(running.id, Kind::active));

    supervisor.stopAll();

    // stopAll reports stopped for every id with a status, including the errored rule and the id
    // that was only stopped.
    for (const auto& id : {failing.id, running.id, stopped}) {
        EXPECT_EQ(m_recorder.latest(id), SSHTunnelStatus::stopped());
    }
    auto statuses = supervisor.allStatuses();
    // stopAll keeps all three ids in the table with status stopped instead of removing them.
    EXPECT_EQ(statuses.size(), 3u);
    for (const auto& [id, status] : statuses) {
        EXPECT_EQ(status, SSHTunnelStatus::stopped());
    }
    EXPECT_EQ(supervisor.activeCount(), 0u);
}

TEST_F(FakeClientTest, restartingARuleReplacesItsClientWithoutConflictOrLateReports) {
    auto& supervisor = supervisorRunning("exec sleep 30");
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, true);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active));
    const auto firstPid = *supervisor.status(rule.id).activePID();

    // Starting the same rule while it is active first reports stopped for the old client, then a
    // new connecting and active.
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active, 2));
    // Sleeping the kill delay gives the replaced client time to be gone before its PID is checked.
    std::this_thread::sleep_for(kKill);

    EXPECT_EQ(m_recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::active, Kind::stopped,
                                 Kind::connecting, Kind::active}));
    const auto secondPid = *supervisor.status(rule.id).activePID();
    EXPECT_NE(firstPid, secondPid);
    EXPECT_FALSE(testing::processExists(firstPid));
    EXPECT_TRUE(testing::processExists(secondPid));
}

TEST_F(FakeClientTest, localAndSocksPortsConflictOnTheSameOrAWildcardAddress) {
    struct Case {
        const char* name;
        SSHTunnelKind runningKind;
        std::string runningBind;
        SSHTunnelKind newKind;
        std::string newBind;
        std::int64_t newPort;
        std::optional<std::string> conflict;
    };
    using K = SSHTunnelKind;
    // Only local and SOCKS rules bind a local port. Addresses are normalised before comparing,
    // IPv6 spellings parse to one address, a mapped IPv4 address equals its IPv4 form, and a
    // wildcard on either side matches any address of its family; the message quotes the new bind
    // address exactly as given.
    const Case cases[] = {
        {"localhost is loopback", K::local, "127.0.0.1", K::local, "localhost", 8080,
         "Another active tunnel is already bound to localhost:8080."},
        {"case and blanks do not matter", K::dynamicSOCKS5, "LOCALHOST", K::local, " 127.0.0.1",
         8080, "Another active tunnel is already bound to  127.0.0.1:8080."},
        {"a running wildcard takes every address", K::local, "0.0.0.0", K::dynamicSOCKS5,
         "127.0.0.2", 8080, "Another active tunnel is already bound to 127.0.0.2:8080."},
        {"a new wildcard needs every address", K::dynamicSOCKS5, "127.0.0.1", K::local, "0.0.0.0",
         8080, "Another active tunnel is already bound to 0.0.0.0:8080."},
        {"other address", K::local, "127.0.0.1", K::local, "127.0.0.2", 8080, std::nullopt},
        {"IPv6 spellings of one address", K::local, "[::1]", K::local, "0:0::0:1", 8080,
         "Another active tunnel is already bound to 0:0::0:1:8080."},
        {"a mapped IPv4 address is that address", K::local, "127.0.0.1", K::dynamicSOCKS5,
         "::FFFF:127.0.0.1", 8080,
         "Another active tunnel is already bound to ::FFFF:127.0.0.1:8080."},
        {"the IPv6 wildcard takes every address", K::local, "::", K::local, "127.0.0.1", 8080,
         "Another active tunnel is already bound to 127.0.0.1:8080."},
        {"IPv6 loopback is not IPv4 loopback", K::local, "::1", K::local, "127.0.0.1", 8080,
         std::nullopt},
        {"other port", K::local, "127.0.0.1", K::local, "127.0.0.1", 8081, std::nullopt},
        {"a running remote never conflicts", K::remote, "127.0.0.1", K::local, "127.0.0.1", 8080,
         std::nullopt},
        {"a new remote never conflicts", K::local, "0.0.0.0", K::remote, "0.0.0.0", 8080,
         std::nullopt},
    };
    auto& supervisor = supervisorRunning("exec sleep 30");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto running = testing::makeRule(c.runningKind, c.runningBind, 8080, 80, false);
        auto candidate = testing::makeRule(c.newKind, c.newBind, c.newPort, 80, false);
        ASSERT_FALSE(supervisor.start(running, m_profile).has_value());
        // A conflicting candidate must fail before anything is recorded for it or stored in the
        // status table.
        auto error = supervisor.start(candidate, m_profile);
        if (c.conflict) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->description(), *c.conflict);
            EXPECT_TRUE(m_recorder.kinds(candidate.id).empty()); // nothing changed
            EXPECT_EQ(supervisor.allStatuses().count(candidate.id), 0u);
        } else {
            EXPECT_FALSE(error.has_value());
        }
        // stopAll frees the running rule's port before the next row.
        supervisor.stopAll();
    }
    // A stopped tunnel holds no port.
    auto first = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 9090, 80, false);
    // A second rule id on the same port as the first, which is stopped before this one starts.
    auto second = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 9090, 80, false);
    ASSERT_FALSE(supervisor.start(first, m_profile).has_value());
    supervisor.stop(first.id);
    EXPECT_FALSE(supervisor.start(second, m_profile).has_value());
}

TEST_F(FakeClientTest, aClientThatIgnoresTerminateIsKilledAfterTheKillDelay) {
    // The shell ignores TERM and sleep keeps that ignored disposition through exec, so only the
    // forced kill ends it.
    auto& supervisor = supervisorRunning("trap '' TERM; exec sleep 30");
    auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, false);
    ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
    ASSERT_TRUE(m_recorder.waitForKind(rule.id, Kind::active));
    const auto pid = *supervisor.status(rule.id).activePID();

    const auto stoppedAt = std::chrono::steady_clock::now();
    supervisor.stop(rule.id);
    EXPECT_EQ(m_recorder.latest(rule.id), SSHTunnelStatus::stopped());
    // Half the kill delay in, the process must still be alive, showing the kill is not sent early.
    std::this_thread::sleep_for(kKill / 2);
    EXPECT_TRUE(testing::processExists(pid)) << "killed before the kill delay";
    while (testing::processExists(pid) &&
           std::chrono::steady_clock::now() - stoppedAt < testing::kGenerousTimeout) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(testing::processExists(pid));
    // The process survived at least kKill, measured from the stop call.
    EXPECT_GE(std::chrono::steady_clock::now() - stoppedAt, kKill);
}

TEST_F(FakeClientTest, destroyingTheSupervisorStopsEveryTunnelAndWaitsForTheClients) {
    // Only the rule on port 1111 ignores TERM, so destruction has to wait out the kill delay for
    // that one client.
    auto& supervisor =
        supervisorRunning("case \"$*\" in *:1111*) trap '' TERM;; esac\nexec sleep 30");
    std::vector<TermUUID> ids;
    for (std::int64_t port : {1111, 2222, 3333}) {
        auto rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", port, 80, true);
        ASSERT_FALSE(supervisor.start(rule, m_profile).has_value());
        ids.push_back(rule.id);
    }
    for (const auto& id : ids) {
        ASSERT_TRUE(m_recorder.waitForKind(id, Kind::active));
    }
    // One child per rule, each an exec'd sleep.
    EXPECT_EQ(testing::childrenOf(::getpid()).size(), 3u);

    const auto before = std::chrono::steady_clock::now();
    m_supervisor.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - before, kKill); // waited for the stubborn one
    for (const auto& id : ids) {
        EXPECT_EQ(m_recorder.latest(id), SSHTunnelStatus::stopped());
    }
    EXPECT_EQ(testing::childrenOf(::getpid()), std::vector<pid_t>{});
}

} // namespace
} // namespace vornterm
