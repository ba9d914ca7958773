// Sending a command: what is written, posted, activated and started for each state of the target,
// observed through a recording platform.
#include "BusTestSupport.h"
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/bus/VornSuitePlatform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace vornkit;
using vornkit::testing::readText;
using vornkit::testing::ScopedEnv;
using vornkit::testing::TempDir;
using vornkit::testing::writeText;

namespace {

// Installed as the shared platform, RecordingPlatform turns each side effect into one text line in
// events, in call order, so a test can compare the whole sequence at once. ownedNames plays the
// bus names that are currently owned, and startSucceeds sets what startDetached reports.
struct RecordingPlatform : VornSuitePlatform {
    std::vector<std::string> ownedNames;
    bool startSucceeds = true;
    std::vector<std::string> events;

    // Walks the wanted names in the caller's order and returns the first owned name that matches
    // any of them, ignoring case. It hands back the owned spelling, so wanted "A.B" against owned
    // "a.b" yields "a.b". With ownedNames empty, nothing counts as running.
    std::optional<std::string> ownedBusName(const std::vector<std::string>& busNames) override {
        for (const auto& wanted : busNames) {
            for (const auto& owned : ownedNames) {
                if (strcasecmp(owned.c_str(), wanted.c_str()) == 0) {
                    return owned;
                }
            }
        }
        return std::nullopt;
    }
    bool activate(const std::string& busName) override {
        events.push_back("activate " + busName);
        return true;
    }
    // Each argument is wrapped in brackets so that a space inside one argument stays visible. For
    // example, {"/opt/Vorn Ferry/vornferry", "--from-suite"} is recorded as "start [/opt/Vorn
    // Ferry/vornferry] [--from-suite]".
    bool startDetached(const std::vector<std::string>& argv) override {
        std::string line = "start";
        for (const auto& arg : argv) {
            line += " [" + arg + "]";
        }
        events.push_back(line);
        return startSucceeds;
    }
    void postNotification(const std::string& name) override { events.push_back("post " + name); }
    // Subscribing and delayed posting do nothing here: these tests only observe what send writes,
    // posts, activates and starts.
    std::unique_ptr<Subscription> subscribe(const std::string&, std::function<void()>) override {
        return nullptr;
    }
    void postAfter(std::chrono::milliseconds, std::function<void()>) override {}
};

class SendTest : public ::testing::Test {
protected:
    // Each test installs its own recorder as the process-wide platform before the bus is used.
    // TearDown clears it so that later tests never reach this fixture's recorder.
    void SetUp() override { VornSuitePlatform::setShared(platform); }
    void TearDown() override { VornSuitePlatform::setShared(nullptr); }

    // Always sends the same command, from the terminal app to the ferry app, with a fixed target
    // name and payload. Only launchIfNeeded, bringToFront and the optional target pid vary between
    // tests.
    bool handOff(bool launchIfNeeded = true, bool bringToFront = true,
                 std::optional<std::int32_t> pid = std::nullopt) {
        return bus.send(VornSuiteCommandKind::ferryOpenSFTPHost, VornSuiteApp::vornTerm,
                        VornSuiteApp::vornFerry, pid, "web-1", "sftp://deploy@web-1:2222/",
                        launchIfNeeded, bringToFront);
    }
    // Writes a minimal desktop entry into the user applications folder under XDG_DATA_HOME. The
    // ferry app then counts as installed and is started with the given Exec line.
    void install(const std::string& exec) {
        writeText(dir.path() / "data/applications/vornferry.desktop",
                  "[Desktop Entry]\nType=Application\nName=VornFerry\nExec=" + exec + "\n");
    }
    fs::path commandFile() const { return bus.commandFileURL(VornSuiteApp::vornFerry); }

    // Members are built in declaration order, so dir exists before the two ScopedEnv members point
    // XDG_DATA_HOME and XDG_DATA_DIRS into it, and before bus is rooted in a folder under it.
    TempDir dir;
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", (dir.path() / "system").string()};
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    VornSuiteCommandBus bus{dir.path() / "SuiteTelemetry" / "Commands"};
};

// Only the second owned name matches. The notification is expected before the activation. The
// envelope lands in the command file with no targetPID key, because no pid was passed, and with a
// timestamp within two seconds of the send.
TEST_F(SendTest, runningTargetGetsTheFileTheNotificationAndIsBroughtForward) {
    platform->ownedNames = {":1.7", "com.marowen.VornFerry"};
    const auto before = std::chrono::system_clock::now();
    EXPECT_TRUE(handOff());
    EXPECT_EQ(platform->events,
              (std::vector<std::string>{"post com.marowen.suite.command.vornferry",
                                        "activate com.marowen.VornFerry"}));
    const auto envelope = VornSuiteCommandEnvelope::fromJSON(readText(commandFile()));
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->sourceApp, VornSuiteApp::vornTerm);
    EXPECT_EQ(envelope->targetName, "web-1");
    EXPECT_EQ(envelope->payload, "sftp://deploy@web-1:2222/");
    EXPECT_FALSE(nlohmann::json::parse(readText(commandFile())).contains("targetPID"));
    EXPECT_LE(std::chrono::abs(envelope->timestamp - before), std::chrono::seconds(2));
}

// The owned name differs from the expected bus name only in case, yet the target still counts as
// running. With bringToFront false, no activate event follows the post.
TEST_F(SendTest, runningMatchesTheBusNameIgnoringCaseAndRaisesOnlyWhenAsked) {
    platform->ownedNames = {"com.marowen.vornferry"};
    EXPECT_TRUE(handOff(false, false));
    EXPECT_EQ(platform->events,
              (std::vector<std::string>{"post com.marowen.suite.command.vornferry"}));
    EXPECT_TRUE(fs::exists(commandFile()));
}

// Nothing is owned, so the target is started from its desktop entry. The quoted path with a space
// stays one argument and the %U field code is dropped. The command file is already written once
// the start has been issued.
TEST_F(SendTest, installedTargetIsStartedFromItsDesktopEntryWithTheCommandWaiting) {
    install("\"/opt/Vorn Ferry/vornferry\" --from-suite %U");
    EXPECT_TRUE(handOff());
    EXPECT_EQ(platform->events,
              (std::vector<std::string>{"start [/opt/Vorn Ferry/vornferry] [--from-suite]"}));
    EXPECT_TRUE(fs::exists(commandFile()));
}

// Every case must fail before any side effect: no command file and no recorded event. Pid 1 and
// negative pids are refused even though the app is installed and launching is allowed.
TEST_F(SendTest, nothingIsWrittenWhenTheTargetCannotBeReached) {
    struct Case {
        const char* name;
        bool installed;
        bool launchIfNeeded;
        std::optional<std::int32_t> pid;
    };
    const Case cases[] = {
        {"neither running nor installed", false, true, std::nullopt},
        {"installed but launching not wanted", true, false, std::nullopt},
        {"target pid 1", true, true, 1},
        {"negative target pid", true, true, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears the entry left by the previous case. The error_code overload keeps a missing file
        // from throwing.
        fs::remove(dir.path() / "data/applications/vornferry.desktop", ec);
        if (c.installed) {
            install("vornferry %U");
        }
        EXPECT_FALSE(handOff(c.launchIfNeeded, true, c.pid));
        EXPECT_FALSE(fs::exists(commandFile()));
        EXPECT_TRUE(platform->events.empty());
    }
}

// The first half shows that a start reported as failed makes send fail. In the second half the
// Exec line has an unclosed quote and cannot be split, so no start is even attempted.
TEST_F(SendTest, aStartThatFailsIsReportedAsFailure) {
    install("vornferry %U");
    platform->startSucceeds = false;
    EXPECT_FALSE(handOff());
    platform->events.clear();
    install("\"unclosed");
    EXPECT_FALSE(handOff());
    EXPECT_TRUE(platform->events.empty());
}

// With no shared platform, each of isRunning, launch and send fails, and startListening yields
// nullptr, even though the app is installed.
TEST_F(SendTest, withoutAPlatformNothingRunsAndNothingStarts) {
    VornSuitePlatform::setShared(nullptr);
    install("vornferry %U");
    EXPECT_FALSE(isRunning(VornSuiteApp::vornFerry));
    EXPECT_FALSE(launch(VornSuiteApp::vornFerry));
    EXPECT_FALSE(handOff());
    EXPECT_EQ(bus.startListening(VornSuiteApp::vornFerry, [](const auto&) {}), nullptr);
}

} // namespace
