// The tray icon and Ctrl+Alt+K as the application delegate installs them at launch, on a real X
// server with an XEmbed tray (trayer) and no window manager: the shortcut hides and shows the
// studio window, the icon docks and opens its popover and menu on clicks, and its tool tip
// follows a tunnel going active against a private sshd.
#include "app/shell/VornTermAppDelegate.h"
#include "app/ui/TermStudioWindow.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "app/ui/tray/MenuBarTermPopoverView.h"
#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace vornterm::testing {
namespace {

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 10000) &&
           process.exitCode() == 0;
}

bool clickAt(QPoint point, int button) {
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
}

// One trayer for the whole program, started before the first icon.
class TrayHost {
public:
    static bool start() {
        static TrayHost host;
        return host.m_running;
    }

private:
    TrayHost() {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            return;
        }
        m_process.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"),
                         QStringLiteral("request"), QStringLiteral("--height"),
                         QStringLiteral("24")});
        m_running = pumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }
    ~TrayHost() {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    QProcess m_process;
    bool m_running = false;
};

class TrayOnX : public StudioModelFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        if (!TrayHost::start()) {
            GTEST_SKIP() << "needs trayer for an XEmbed tray";
        }
        // Launched as the program does: tray icon, Ctrl+Alt+K and the window.
        m_delegate = VornTermAppDelegate::create(makeDependencies());
        m_model = m_delegate->model();
        m_delegate->applicationDidFinishLaunching();
        m_window = m_delegate->windowController()->window();
    }
    void TearDown() override {
        if (m_delegate) {
            m_delegate->applicationWillTerminate();
            m_delegate.reset();
        }
        if (m_model) {
            StudioModelFixture::TearDown();
        }
    }

    MenuBarTermController& controller() { return *m_delegate->statusItemController(); }
    bool windowMapped() {
        return pumpUntil([&] {
            return m_window && m_window->isVisible() && m_window->windowHandle() &&
                   m_window->windowHandle()->isExposed();
        });
    }
    bool windowHidden() {
        return pumpUntil([&] { return m_window && !m_window->isVisible(); });
    }
    bool pressShortcut() { return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}); }
    // Where the icon sits on the screen: trayer's panel holds it alone. (An XEmbed icon's own
    // geometry is its place inside the tray.)
    QRect iconGeometry() {
        QRect geometry;
        pumpUntil([&] {
            QProcess process;
            process.start(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"),
                           QStringLiteral("^panel$"), QStringLiteral("getwindowgeometry"),
                           QStringLiteral("--shell")});
            process.waitForFinished(5000);
            const QString out = QString::fromUtf8(process.readAllStandardOutput());
            const auto value = [&](const char* key) {
                const QRegularExpression re(QStringLiteral("^%1=(\\d+)$").arg(QLatin1String(key)),
                                            QRegularExpression::MultilineOption);
                return re.match(out).captured(1).toInt();
            };
            geometry = QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
            return geometry.width() > 1 && controller().statusItem()->isVisible();
        });
        return geometry;
    }

    std::shared_ptr<VornTermAppDelegate> m_delegate;
    QPointer<TermStudioWindow> m_window;
};

// Without a window manager X never reports the re-shown window active: the cycle must not
// depend on it.
TEST_F(TrayOnX, ShortcutHidesShowsAndHidesTheStudioWindowAlsoWithNumLock) {
    ASSERT_EQ(m_delegate->studioHotkeyID(), 1u);
    ASSERT_TRUE(windowMapped());

    for (const bool numLock : {false, true}) {
        SCOPED_TRACE(numLock ? "NumLock on" : "NumLock off");
        if (numLock) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        }
        ASSERT_TRUE(pressShortcut());
        EXPECT_TRUE(windowHidden());
        ASSERT_TRUE(pressShortcut());
        EXPECT_TRUE(windowMapped());
        ASSERT_TRUE(pressShortcut());
        EXPECT_TRUE(windowHidden());
        ASSERT_TRUE(pressShortcut());
        EXPECT_TRUE(windowMapped());
        if (numLock) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        }
    }

    // After termination's tear-down the key reaches nobody and the icon is gone.
    m_delegate->applicationWillTerminate();
    m_window->hide();
    ASSERT_TRUE(pressShortcut());
    QTest::qWait(300);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(controller().statusItem(), nullptr);
}

// What a window manager with virtual desktops records, written by hand: a window in view on
// another desktop comes forward instead of going away.
TEST_F(TrayOnX, ShortcutBringsAWindowFromAnotherDesktopInsteadOfHidingIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        GTEST_SKIP() << "needs xprop";
    }
    ASSERT_TRUE(windowMapped());
    const auto xprop = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xprop"), arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    };
    // xprop ends after the server has the value, so the next read sees it.
    const auto setDesktop = [&](const QStringList& target, const QString& name, const char* value) {
        return xprop(target + QStringList{QStringLiteral("-f"), name, QStringLiteral("32c"),
                                          QStringLiteral("-set"), name, QLatin1String(value)});
    };
    const QStringList root{QStringLiteral("-root")};
    const QStringList window{QStringLiteral("-id"), QString::number(m_window->effectiveWinId())};
    ASSERT_TRUE(setDesktop(root, QStringLiteral("_NET_CURRENT_DESKTOP"), "1"));
    // The later tests run without a desktop, even when this one stops early.
    const auto noDesktop = qScopeGuard([&] {
        xprop(root +
              QStringList{QStringLiteral("-remove"), QStringLiteral("_NET_CURRENT_DESKTOP")});
    });
    const struct {
        const char* desktop;
        bool staysVisible;
    } cases[] = {{"0", true}, {"4294967295", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        m_delegate->windowController()->openStudioWindow();
        ASSERT_TRUE(windowMapped());
        ASSERT_TRUE(setDesktop(window, QStringLiteral("_NET_WM_DESKTOP"), c.desktop));
        m_delegate->windowController()->toggleVisibility();
        EXPECT_EQ(m_window->isVisible(), c.staysVisible);
    }
}

TEST_F(TrayOnX, IconDocksAndClicksOpenThePopoverAndTheMenu) {
    MenuBarTermController& controller = this->controller();
    const QRect icon = iconGeometry();
    ASSERT_TRUE(icon.isValid());
    EXPECT_TRUE(controller.statusItem()->isVisible());
    MenuBarTermPopoverView* popover = controller.popover();

    ASSERT_TRUE(clickAt(icon.center(), 1));
    ASSERT_TRUE(pumpUntil([&] { return popover->isVisible(); }));
    // Inside the screen, next to the icon.
    const QRect screen = popover->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popover->frameGeometry()));
    EXPECT_LE(std::abs(popover->geometry().top() - icon.bottom()), 12);
    EXPECT_EQ(popover->width(), MenuBarTermPopoverView::kWidth);

    // An outside click closes it; a click on the icon while it is open closes it too (and does
    // not open it again at once).
    ASSERT_TRUE(clickAt(QPoint(100, 500), 1));
    EXPECT_TRUE(pumpUntil([&] { return !popover->isVisible(); }));

    QTest::qWait(400);
    ASSERT_TRUE(clickAt(icon.center(), 1));
    ASSERT_TRUE(pumpUntil([&] { return popover->isVisible(); }));
    ASSERT_TRUE(clickAt(icon.center(), 1));
    EXPECT_TRUE(pumpUntil([&] { return !popover->isVisible(); }));

    QTest::qWait(400);
    EXPECT_FALSE(popover->isVisible());

    // A right click shows the menu; a context request closes an open popover first (a click
    // outside an open popover only closes it, as a popup does).
    ASSERT_TRUE(clickAt(icon.center(), 3));
    EXPECT_TRUE(pumpUntil([&] { return controller.contextMenu()->isVisible(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(pumpUntil([&] { return !controller.contextMenu()->isVisible(); }));

    QTest::qWait(400);
    ASSERT_TRUE(clickAt(icon.center(), 1));
    ASSERT_TRUE(pumpUntil([&] { return popover->isVisible(); }));
    controller.handleStatusButtonClick(QSystemTrayIcon::Context);
    EXPECT_FALSE(popover->isVisible());
}

class TrayTunnelOnX : public TrayOnX {
protected:
    void SetUp() override {
        if (!m_server.start()) {
            GTEST_SKIP() << "no private sshd: " << m_server.log();
        }
        // The model's supervisor runs the wrapper that carries the server's client key.
        m_supervisorOptions.executablePath = m_server.wrapperPath();
        TrayOnX::SetUp();
    }
    PrivateSSHServer m_server;
    EchoServer m_echo;
};

TEST_F(TrayTunnelOnX, ToolTipIconAndPopoverFollowATunnelGoingActive) {
    if (!m_model) {
        GTEST_SKIP();
    }
    ASSERT_TRUE(m_echo.isListening());
    auto host = loopbackProfile(m_server.port());
    m_model->saveHost(host, std::nullopt);
    auto rule = makeRule(SSHTunnelKind::local, "127.0.0.1", freeLocalPort(), m_echo.port(), false);
    rule.hostProfileId = host.id;
    m_model->saveTunnel(rule);
    MenuBarTermController& controller = this->controller();
    MenuBarTermPopoverView* popover = controller.popover();
    ASSERT_EQ(popover->tunnelRows().size(), 1u);

    controller.menuToggleTunnel(0);
    ASSERT_TRUE(pumpUntil(
        [&] { return m_model->status(rule).kind() == SSHTunnelStatus::Kind::active; }, 15000))
        << m_server.log();
    EXPECT_EQ(controller.rendering().tint, MenuBarTermStatusTint::tunnelsActive);
    EXPECT_EQ(controller.rendering().badgeText, "1");
    EXPECT_TRUE(controller.statusItem()->toolTip().contains(QStringLiteral("· 1 Tunnels")));
    EXPECT_EQ(popover->tunnelRows()[0]->findChild<QPushButton*>(QStringLiteral("toggle"))->text(),
              QStringLiteral("Stop"));
    EXPECT_TRUE(popover->statusLine()->text().contains(QStringLiteral("1 Tunnels")));

    controller.menuToggleTunnel(0);
    ASSERT_TRUE(pumpUntil([&] { return m_model->activeTunnelCount() == 0; }));
    EXPECT_EQ(controller.rendering().tint, MenuBarTermStatusTint::monochrome);
}

} // namespace
} // namespace vornterm::testing

int main(int argc, char** argv) {
    // The window's frame is saved on hiding: not into the real home.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The XEmbed tray path: no StatusNotifier watcher is looked for without a session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
