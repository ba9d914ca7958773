// The suite buses on a real session bus with a real sibling process: hand-off to a running
// sibling, start through its desktop entry, an absent sibling, and the live tile.
#include "BusTestSupport.h"
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/bus/VornSuitePlatform.h"
#include "kit/bus/VornSuiteTelemetryBus.h"
#include "kit/log/VornFileRevealer.h"
#include "kit/qt/VornKitQtPorts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vornkit;
using vornkit::testing::readText;
using vornkit::testing::ScopedEnv;
using vornkit::testing::TempDir;
using vornkit::testing::writeText;

namespace {

QCoreApplication& application() {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive it; the
    // application is created once and never deleted.
    static int argc = 1;
    static char name[] = "bus_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until done() or the timeout; true when done() became true.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // done() is tested before the deadline check, so a condition that came true at the last
        // moment still counts.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Processing events is what delivers bus signals and timers to the callbacks, letting
        // done() change between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class SessionBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a session bus address the test is skipped rather than failed.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs a private session bus: run through "
                            "scripts/with-test-services.sh";
        }
        // The application must exist before the ports are installed and the bus is used.
        application();
        vornkit::qt::installVornKitQtPorts();
        fs::create_directories(out);
    }
    void TearDown() override {
        // Stops a sibling started directly as a QProcess.
        if (sibling.state() != QProcess::NotRunning) {
            sibling.terminate();
            sibling.waitForFinished(5000);
        }
        // A sibling started through its desktop entry is not our child; it exits on its own
        // after its command, and this makes sure of it.
        if (const auto pid = siblingPidFromEvents()) {
            ::kill(*pid, SIGTERM);
        }
        // Waits up to 5 s for the name to leave the bus, so the next test starts without a
        // sibling.
        waitUntil([] { return !isRunning(VornSuiteApp::vornFerry); }, 5s);
        // Clears the shared instances so the next test does not reuse this one's.
        VornSuitePlatform::setShared(nullptr);
        VornFileRevealer::setShared(nullptr);
    }

    std::optional<pid_t> siblingPidFromEvents() const {
        // A missing events.log reads as empty, giving nullopt.
        const std::string events = readText(out / "events.log");
        const auto at = events.find("ready ");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        // For "ready 4242\n", stol parses 4242 and stops at the newline.
        return static_cast<pid_t>(std::stol(events.substr(at + 6)));
    }
    bool handOff() {
        return bus.send(VornSuiteCommandKind::ferryOpenSFTPHost, VornSuiteApp::vornTerm,
                        VornSuiteApp::vornFerry, std::nullopt, "web-1",
                        "sftp://deploy@web-1.example.com:2222/", true, true);
    }
    void expectReceivedHandOff(const fs::path& file) {
        const auto received = VornSuiteCommandEnvelope::fromJSON(readText(file));
        ASSERT_TRUE(received);
        EXPECT_EQ(received->sourceApp, VornSuiteApp::vornTerm);
        EXPECT_EQ(received->kind, VornSuiteCommandKind::ferryOpenSFTPHost);
        EXPECT_EQ(received->targetName, "web-1");
        EXPECT_EQ(received->payload, "sftp://deploy@web-1.example.com:2222/");
        // The hand-off passed nullopt, so no target pid should arrive.
        EXPECT_FALSE(received->targetPID);
    }

    TempDir dir;
    // Declaration order matters: the overrides come after dir and before bus, so the bus directory
    // resolves under the temporary data home, and on destruction the environment is restored
    // before the directory is removed.
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", (dir.path() / "system").string()};
    fs::path out = dir.path() / "sibling";
    VornSuiteCommandBus bus{VornSuiteCommandBus::suiteTelemetryDirectory() / "Commands"};
    QProcess sibling;
};

TEST_F(SessionBusTest, runningSiblingDropsAStaleCommandAndReceivesTheHandOff) {
    // Left over from long ago: the sibling must delete it unread on its start-up check.
    auto stale = VornSuiteCommandEnvelope{"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1",
                                          std::chrono::system_clock::now() - 40s,
                                          VornSuiteApp::vornTerm,
                                          VornSuiteApp::vornFerry,
                                          VornSuiteCommandKind::ferryOpenSFTPHost,
                                          std::nullopt,
                                          "old",
                                          "sftp://old/"};
    // The command is timestamped 40 s in the past and queued before the sibling starts.
    ASSERT_TRUE(bus.enqueue(stale));

    sibling.start(QString::fromLatin1(VORNFERRY_TEST_SIBLING),
                  {QStringLiteral("--out"), QString::fromStdString(out.string())});
    ASSERT_TRUE(sibling.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([] { return isRunning(VornSuiteApp::vornFerry); }));
    ASSERT_TRUE(
        waitUntil([&] { return !fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)); }));
    // The stale command was removed without being delivered.
    EXPECT_FALSE(fs::exists(out / "received-1.json"));

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(handOff());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(out / "received-1.json"); }));
    const auto latency = std::chrono::steady_clock::now() - sent;
    // Checks the time from send to the received file and records it as a test property.
    EXPECT_LT(latency, 25s);
    RecordProperty(
        "handOffMs",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(latency).count()));
    expectReceivedHandOff(out / "received-1.json");
    // Woken by the notification, it consumed the file and was asked to come forward.
    EXPECT_FALSE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
    EXPECT_TRUE(waitUntil(
        [&] { return readText(out / "events.log").find("activate") != std::string::npos; }));
    EXPECT_FALSE(fs::exists(out / "received-2.json"));
}

TEST_F(SessionBusTest, installedSiblingIsStartedThroughItsDesktopEntryAndPicksTheCommandUp) {
    // The desktop entry goes into XDG_DATA_HOME/applications, where the fixture's override points.
    writeText(dir.path() / "data/applications/vornferry.desktop",
              "[Desktop Entry]\nType=Application\nName=VornFerry\nExec=\"" +
                  std::string(VORNFERRY_TEST_SIBLING) + "\" --out \"" + out.string() +
                  "\" --exit-after-command %U\n");
    ASSERT_FALSE(isRunning(VornSuiteApp::vornFerry));

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(handOff());
    // The sibling checks no sooner than 0.35 s after its start, so the command still waits.
    EXPECT_TRUE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(out / "received-1.json"); }));
    RecordProperty("launchAndHandOffMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - sent)
                                        .count()));
    expectReceivedHandOff(out / "received-1.json");
    EXPECT_FALSE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
    // It was not running, so nobody asked it to come forward; it leaves after its command.
    EXPECT_EQ(readText(out / "events.log").find("activate"), std::string::npos);
    EXPECT_TRUE(waitUntil([] { return !isRunning(VornSuiteApp::vornFerry); }));
}

TEST_F(SessionBusTest, absentSiblingGetsNothingAndSendAnswersFalse) {
    // This test writes no desktop entry, so the sibling is neither running nor installed.
    ASSERT_FALSE(isRunning(VornSuiteApp::vornFerry));
    ASSERT_FALSE(isInstalled(VornSuiteApp::vornFerry));
    EXPECT_FALSE(handOff());
    // A send with no receiver creates no command directory.
    EXPECT_FALSE(fs::exists(bus.commandsDirectory()));
    EXPECT_FALSE(launch(VornSuiteApp::vornFerry));
}

TEST_F(SessionBusTest, liveTileAppearsWithANotificationAndDisappears) {
    VornSuiteTelemetryBus telemetry(VornSuiteCommandBus::suiteTelemetryDirectory());
    int notified = 0;
    auto subscription = VornSuitePlatform::shared()->subscribe(
        VornSuiteTelemetryBus::kTelemetryUpdatedNotification, [&] { ++notified; });
    ASSERT_TRUE(subscription);
    int otherNotifications = 0;
    auto other = VornSuitePlatform::shared()->subscribe(
        VornSuiteCommandBus::notificationName(VornSuiteApp::vornFerry),
        [&] { ++otherNotifications; });

    const auto tile = VornLiveActivityTile::make(
        VornSuiteApp::vornTerm, std::chrono::system_clock::now(), ::getpid(), "VornTerm",
        "VornTerm", "1 pane · 0 tunnels", std::nullopt, std::nullopt, "terminal.fill",
        VornLiveActivityTile::Tone::active, 62);
    telemetry.publishLiveTile(tile, true);
    // The tile file lands under the data home set by the fixture.
    const fs::path file = dir.path() / "data/Marowen/SuiteTelemetry/LiveTiles/vornterm.json";
    EXPECT_TRUE(fs::exists(file));
    // The notification arrives through the event loop, so it is waited for rather than checked at
    // once.
    ASSERT_TRUE(waitUntil([&] { return notified == 1; }));
    const auto tiles = telemetry.readLiveTiles(std::chrono::system_clock::now(), 30);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(tiles[0].toJSON()), nlohmann::json::parse(readText(file)));

    telemetry.clearLiveTile(VornSuiteApp::vornTerm);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(telemetry.readLiveTiles(std::chrono::system_clock::now(), 30).empty());

    // Once unsubscribed, nothing more arrives; notifications for other names never did.
    subscription.reset();
    telemetry.publishLiveTile(tile, true);
    // The predicate never holds, so this just runs the event loop for 300 ms to let any late
    // notification arrive.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(otherNotifications, 0);
    telemetry.clearLiveTile(VornSuiteApp::vornTerm);
}

} // namespace
