// The tray icon on the StatusNotifier path, as the application delegate installs it, against a
// stand-in watcher on a private session bus (X display and sshd private too): the icon registers,
// what the tray shows follows a tunnel going active, a restarted watcher gets the icon again, and
// Quit from the icon's menu ends every child process and removes the live tile.
#include "app/shell/VornTermAppDelegate.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "kit/qt/VornAppKitLauncher.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <memory>
#include <set>

namespace vornterm::testing {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

bool watcherOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcher).value();
}

// Alive and not yet a zombie.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::set<pid_t> descendantsOf(pid_t root) {
    std::set<pid_t> found;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        for (const pid_t child : childrenOf(parent)) {
            if (found.insert(child).second) {
                pending.push_back(child);
            }
        }
    }
    return found;
}

class TrayOnStatusNotifier : public StudioModelFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs an X display and a session bus";
        }
        // Before the first icon: Qt picks the StatusNotifier path only when a watcher is there.
        ASSERT_TRUE(startWatcher());
        if (!m_server.start()) {
            GTEST_SKIP() << "no private sshd: " << m_server.log();
        }
        ASSERT_TRUE(m_echo.isListening());
        // The model's supervisor runs the wrapper that carries the server's client key.
        m_supervisorOptions.executablePath = m_server.wrapperPath();
        m_delegate = VornTermAppDelegate::create(makeDependencies());
        m_model = m_delegate->model();
    }
    void TearDown() override {
        if (m_delegate) {
            m_delegate->applicationWillTerminate();
            m_delegate.reset();
        }
        if (m_model) {
            StudioModelFixture::TearDown();
        }
        stopWatcher();
    }

    bool startWatcher() {
        m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_watcher.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VORNTERM_SOURCE_DIR "/tests/app/ui/fake-status-notifier-watcher.py")});
        return pumpUntil(watcherOnBus);
    }
    void stopWatcher() {
        if (m_watcher.state() != QProcess::NotRunning) {
            m_watcher.kill();
            m_watcher.waitForFinished(2000);
        }
        pumpUntil([] { return !watcherOnBus(); });
    }
    // Asynchronous: the watcher calls back into this process to answer.
    QVariant askWatcher(const QString& method, const QVariantList& arguments = {}) {
        auto call =
            QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                           QStringLiteral("com.marowen.test.Watcher"), method);
        call.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
        if (!pumpUntil([&] { return pending.isFinished(); })) {
            return {};
        }
        const QDBusMessage reply = pending.reply();
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first();
    }
    // Qt's icon talks on a bus connection of its own, so any registration is this process's.
    bool iconRegistered() {
        return pumpUntil(
            [&] { return !askWatcher(QStringLiteral("Items")).toStringList().isEmpty(); });
    }
    QString trayToolTip() { return askWatcher(QStringLiteral("ToolTip")).toString(); }
    QString trayIcon() { return askWatcher(QStringLiteral("Icon")).toString(); }

    // A saved host on the private sshd with one local forward to the echo server.
    SSHTunnelRule saveTunnel() {
        auto host = loopbackProfile(m_server.port());
        m_model->saveHost(host, std::nullopt);
        auto rule =
            makeRule(SSHTunnelKind::local, "127.0.0.1", freeLocalPort(), m_echo.port(), false);
        rule.hostProfileId = host.id;
        m_model->saveTunnel(rule);
        return rule;
    }
    bool tunnelActive(const SSHTunnelRule& rule) {
        return pumpUntil(
            [&] { return m_model->status(rule).kind() == SSHTunnelStatus::Kind::active; }, 15000);
    }

    QProcess m_watcher;
    PrivateSSHServer m_server;
    EchoServer m_echo;
    std::shared_ptr<VornTermAppDelegate> m_delegate;
};

TEST_F(TrayOnStatusNotifier, IconRegistersFollowsATunnelAndComesBackAfterAWatcherRestart) {
    m_delegate->applicationDidFinishLaunching();
    MenuBarTermController& controller = *m_delegate->statusItemController();
    ASSERT_TRUE(iconRegistered());
    EXPECT_TRUE(MenuBarTermController::isTrayAvailable());
    ASSERT_TRUE(pumpUntil([&] { return trayToolTip().contains(QStringLiteral("· 0 Tunnels")); }))
        << trayToolTip().toStdString();
    const QString idleIcon = trayIcon();
    EXPECT_FALSE(idleIcon.isEmpty());

    const SSHTunnelRule rule = saveTunnel();
    controller.menuToggleTunnel(0);
    ASSERT_TRUE(tunnelActive(rule)) << m_server.log();
    EXPECT_TRUE(pumpUntil([&] { return trayToolTip().contains(QStringLiteral("· 1 Tunnels")); }))
        << trayToolTip().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return trayIcon() != idleIcon; })) << "no badge, no tint";

    // The tray host goes away and comes back: the icon registers again by itself.
    stopWatcher();
    ASSERT_TRUE(startWatcher());
    EXPECT_TRUE(iconRegistered());
    EXPECT_TRUE(trayToolTip().contains(QStringLiteral("· 1 Tunnels")));
}

TEST_F(TrayOnStatusNotifier, QuitFromTheIconMenuEndsEveryChildProcessAndRemovesTheLiveTile) {
    const std::set<pid_t> before = descendantsOf(getpid());
    const std::filesystem::path tiles = m_dir / "suite" / "LiveTiles";
    std::set<pid_t> started;
    bool clicked = false;
    const auto fail = [](const char* what) {
        ADD_FAILURE() << what;
        QCoreApplication::exit(1);
    };
    // Runs inside the application's loop, after launch.
    QTimer::singleShot(0, [&] {
        if (!pumpUntil([&] { return m_delegate->statusItemController() != nullptr; }) ||
            !iconRegistered()) {
            return fail("the icon did not register");
        }
        const SSHTunnelRule rule = saveTunnel();
        m_model->toggleTunnel(rule);
        m_model->openLocalShellTab();
        if (!tunnelActive(rule) || !allPanesRunning()) {
            return fail("no tunnel or shells");
        }
        for (const pid_t pid : descendantsOf(getpid())) {
            if (!before.contains(pid)) {
                started.insert(pid);
            }
        }
        if (!pumpUntil([&] { return !std::filesystem::is_empty(tiles); })) {
            return fail("no live tile while running");
        }
        clicked = askWatcher(QStringLiteral("Click"), {QStringLiteral("Quit VornTerm")}).toBool();
        if (!clicked) {
            return fail("no Quit entry in the icon's menu");
        }
    });
    // A loop nobody ends fails the test instead of hanging it.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    deadline.start(60000);
    const int status = vornkit::qt::VornAppKitLauncher::run(m_delegate, {});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(status, 0);

    // Two shells, the tunnel's ssh; none outlives the quit.
    EXPECT_GE(started.size(), 3u);
    for (const pid_t pid : started) {
        EXPECT_TRUE(pumpUntil([&] { return !isRunning(pid); }, 3000)) << "process " << pid;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tiles));
    // The supervisor reports the stopped tunnel from its own thread, after the client ends.
    EXPECT_TRUE(pumpUntil([&] { return m_model->activeTunnelCount() == 0; }, 3000));
}

} // namespace
} // namespace vornterm::testing
