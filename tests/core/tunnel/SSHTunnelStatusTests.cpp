// SSHTunnelStatus values, bind-address normalisation, the supervisor's defaults and start errors.
#include "TunnelTestSupport.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <gtest/gtest.h>

namespace vornterm {
namespace {

using namespace std::chrono_literals;
using Kind = SSHTunnelStatus::Kind;

// Checks the derived accessors and equality of SSHTunnelStatus, the supervisor's bind-address
// normalisation and default options, and the two ways start can fail. Validation errors come back
// from start before any status or event is recorded, while a client that cannot be launched still
// passes through stopped and connecting and ends in error carrying the launch description.
// Table-driven tests tag each row with SCOPED_TRACE or the streamed input so a failure names its
// row.
TEST(SSHTunnelStatus, derivedValuesFollowTheCase) {
    const auto startedAt = std::chrono::system_clock::now();
    struct Case {
        SSHTunnelStatus status;
        bool isRunning;
        std::optional<std::int32_t> activePID;
    };
    // Only active carries a PID; connecting counts as running without one, and error and stopped
    // are neither.
    const Case cases[] = {
        {SSHTunnelStatus::active(42, startedAt), true, 42},
        {SSHTunnelStatus::connecting(), true, std::nullopt},
        {SSHTunnelStatus::error("boom"), false, std::nullopt},
        {SSHTunnelStatus::stopped(), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.status));
        EXPECT_EQ(c.status.isRunning(), c.isRunning);
        EXPECT_EQ(c.status.activePID(), c.activePID);
    }
}

TEST(SSHTunnelStatus, equalityComparesCaseAndPayload) {
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(SSHTunnelStatus::active(7, now), SSHTunnelStatus::active(7, now));
    EXPECT_NE(SSHTunnelStatus::active(7, now), SSHTunnelStatus::active(8, now));
    // The start time is part of the payload, so statuses one second apart differ even with the
    // same PID.
    EXPECT_NE(SSHTunnelStatus::active(7, now), SSHTunnelStatus::active(7, now + 1s));
    EXPECT_EQ(SSHTunnelStatus::error("a"), SSHTunnelStatus::error("a"));
    EXPECT_NE(SSHTunnelStatus::error("a"), SSHTunnelStatus::error("b"));
    // An empty error message is still an error, distinct from stopped.
    EXPECT_NE(SSHTunnelStatus::error(""), SSHTunnelStatus::stopped());
    EXPECT_NE(SSHTunnelStatus::stopped(), SSHTunnelStatus::connecting());
}

TEST(SSHTunnelSupervisor, normalizedBindAddressTreatsEmptyAndLocalhostAsLoopback) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "127.0.0.1"},
        {"   ", "127.0.0.1"},
        {"localhost", "127.0.0.1"},
        {" LocalHost\n", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {" DB.Internal ", "db.internal"},
        {"::1", "::1"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SSHTunnelSupervisor::normalizedBindAddress(input), expected) << input;
    }
}

TEST(SSHTunnelSupervisor, defaultsAreTheSystemClientAndTheStandardTimings) {
    SSHTunnelSupervisor supervisor;
    EXPECT_EQ(supervisor.options().executablePath, "/usr/bin/ssh");
    EXPECT_EQ(supervisor.options().activationDelay, 650ms);
    EXPECT_EQ(supervisor.options().reconnectBaseDelay, 3s);
    EXPECT_EQ(supervisor.options().killDelay, 450ms);
    // This is the cap that the fake-client test overfills with about 9.5 KB of stderr lines.
    EXPECT_EQ(SSHTunnelSupervisor::kStderrCaptureLimit, 8192u);
    EXPECT_EQ(SSHTunnelSupervisor::kQueueLabel, "com.marowen.vornterm.tunnels");
    EXPECT_EQ(supervisor.activeCount(), 0u);
    EXPECT_TRUE(supervisor.allStatuses().empty());
}

TEST(SSHTunnelSupervisor, validationErrorsReturnBeforeAnythingChanges) {
    testing::StatusRecorder recorder;
    // /bin/false would exit at once, but both rows below fail validation, so no client is ever
    // launched.
    SSHTunnelSupervisor supervisor(SSHTunnelSupervisor::Options{"/bin/false", 50ms, 50ms, 50ms});
    recorder.attach(supervisor);

    SSHHostProfile badHost = testing::loopbackProfile(22);
    badHost.hostname = "-oProxyCommand=x";
    SSHTunnelRule rule = testing::makeRule(SSHTunnelKind::local, "127.0.0.1", 8080, 5432, true);
    SSHTunnelRule badPort = rule;
    badPort.localPort = 0;

    struct Case {
        const char* name;
        SSHTunnelRule rule;
        SSHHostProfile profile;
        std::string description;
    };
    // Both rows carry port 0, so the first row shows the profile is checked before the rule; a
    // hostname starting with '-' is rejected there.
    const Case cases[] = {
        {"profile first", badPort, badHost,
         "Invalid hostname '-oProxyCommand=x' (leading '-' or control/whitespace characters are "
         "forbidden)."},
        {"then the rule", badPort, testing::loopbackProfile(22),
         "Port 0 is out of valid range (1...65535)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = supervisor.start(c.rule, c.profile);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->isValidationError());
        EXPECT_EQ(error->description(), c.description);
    }
    // Not even an initial stopped is recorded, so validation leaves both the recorder and the
    // status table untouched.
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_TRUE(supervisor.allStatuses().empty());
}

TEST(SSHTunnelSupervisor, aClientThatCannotStartEndsInErrorWithTheLaunchDescription) {
    testing::StatusRecorder recorder;
    SSHTunnelSupervisor supervisor(
        SSHTunnelSupervisor::Options{"/nonexistent/ssh", 50ms, 50ms, 50ms});
    recorder.attach(supervisor);
    SSHTunnelRule rule =
        testing::makeRule(SSHTunnelKind::dynamicSOCKS5, "127.0.0.1", 1080, 0, true);

    auto error = supervisor.start(rule, testing::loopbackProfile(22));

    ASSERT_TRUE(error.has_value());
    ASSERT_TRUE(error->isLaunchError());
    // The description ends with the system's error text for the missing path, and the same text
    // becomes the stored error status.
    const std::string description = "Could not start /nonexistent/ssh: No such file or directory.";
    EXPECT_EQ(error->description(), description);
    EXPECT_EQ(supervisor.status(rule.id), SSHTunnelStatus::error(description));
    EXPECT_EQ(recorder.kinds(rule.id),
              (std::vector<Kind>{Kind::stopped, Kind::connecting, Kind::error}));
    // A launch failure holds no place in activeCount.
    EXPECT_EQ(supervisor.activeCount(), 0u);
}

} // namespace
} // namespace vornterm
