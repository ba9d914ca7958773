// The tray icon and Ctrl+Alt+K on a real X server with an XEmbed tray (trayer): the shortcut hides
// and shows the focused studio window, the icon docks and opens its popover and menu on clicks,
// and its tool tip follows a tunnel going active against a private sshd.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "app/ui/tray/MenuBarTermPopoverView.h"
#include "app/ui/tray/TermStatusItemAndHotkey.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>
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
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
        m_installed = installStatusItemAndHotkey(m_model, m_window.get());
    }
    void TearDown() override {
        if (m_model) {
            m_installed.reset();
            m_window.reset();
            StudioModelFixture::TearDown();
        }
    }

    // Shown, then focused the way a window manager would on its request (Xvfb has none, and the
    // X server ignores Qt's own focus request once the focus has moved since Qt's last event).
    bool windowInFront() {
        if (!pumpUntil([&] {
                return m_window->isVisible() && m_window->windowHandle() &&
                       m_window->windowHandle()->isExposed();
            })) {
            return false;
        }
        if (pumpUntil([&] { return m_window->isActiveWindow(); }, 500)) {
            return true;
        }
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(m_window->effectiveWinId())});
        return pumpUntil([&] { return m_window->isActiveWindow(); });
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
            return geometry.width() > 1 && m_installed->statusItem().statusItem()->isVisible();
        });
        return geometry;
    }

    std::unique_ptr<TermStudioWindow> m_window;
    std::unique_ptr<TermStatusItemAndHotkey> m_installed;
};

// Activation after a re-show is the window manager's part, which Xvfb lacks: each cycle here
// starts from a window that has the focus or from a hidden one.
TEST_F(TrayOnX, ShortcutHidesTheFocusedStudioWindowAndShowsItAgainAlsoWithNumLock) {
    ASSERT_EQ(m_installed->studioHotkeyID(), 1u);
    m_installed->statusItem().menuOpenStudio();
    ASSERT_TRUE(windowInFront());

    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(pumpUntil([&] { return !m_window->isVisible(); }));
    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(pumpUntil([&] { return m_window->isVisible(); }));

    m_window->hide();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(pumpUntil([&] { return m_window->isVisible(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));

    // A minimised window comes back rather than staying down.
    m_window->showMinimized();
    ASSERT_TRUE(pumpUntil([&] { return m_window->isMinimized(); }));
    ASSERT_TRUE(pressShortcut());
    EXPECT_TRUE(pumpUntil([&] { return !m_window->isMinimized() && m_window->isVisible(); }));

    // After termination's tear-down the key reaches nobody.
    m_installed->tearDown();
    m_window->hide();
    ASSERT_TRUE(pressShortcut());
    QTest::qWait(300);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_installed->statusItem().statusItem(), nullptr);
}

TEST_F(TrayOnX, IconDocksAndClicksOpenThePopoverAndTheMenu) {
    MenuBarTermController& controller = m_installed->statusItem();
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
    MenuBarTermController& controller = m_installed->statusItem();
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
