// End to end under Xvfb: Ctrl+Shift+P opens the quick-connect palette, a typed user@host:port of
// a private sshd and Return open an SSH pane, and a command typed there runs in the remote shell.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "app/ui/palette/QuickConnectPaletteView.h"
#include "app/ui/sheets/TermStudioOverlays.h"
#include "tests/app/shell/StudioMenuBar.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/core/tunnel/TunnelTestSupport.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <pwd.h>

namespace vornterm::testing {
namespace {

// The helper waits with --sync until a window titled exactly "VornTerm" exists, focuses it, then
// runs the action. It pumps Qt events while xdotool runs, because the test's own window must keep
// processing them to appear and react. It returns true only when xdotool exits with 0 within 20 s.
bool xdotool(const QStringList& action) {
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  QStringList{QStringLiteral("search"), QStringLiteral("--sync"),
                              QStringLiteral("--name"), QStringLiteral("^VornTerm$"),
                              QStringLiteral("windowfocus")} +
                      action);
    return pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 20000) &&
           process.exitCode() == 0;
}

class PaletteOnX : public StudioModelFixture {
protected:
    // The server starts before the base SetUp, because that SetUp calls adjustDependencies, which
    // reads the server's wrapper path. When the test is skipped, m_model stays null, and TearDown
    // does nothing.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            !std::filesystem::exists("/usr/sbin/sshd")) {
            GTEST_SKIP() << "needs an X display, xdotool and sshd";
        }
        ASSERT_TRUE(m_server.start()) << m_server.log();
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
    }
    void TearDown() override {
        if (m_model) {
            m_window.reset();
            StudioModelFixture::TearDown();
        }
    }
    // SSH panes run the client through the server's wrapper, which brings its own key and
    // known-hosts file, so the machine's ~/.ssh is never read or written.
    void adjustDependencies(TermStudioDependencies& deps) override {
        deps.sshExecutablePath = m_server.wrapperPath();
    }

    PrivateSSHServer m_server;
    std::unique_ptr<TermStudioWindow> m_window;
};

TEST_F(PaletteOnX, TypedDestinationReachesTheRemoteShell) {
    StudioMenuBar menuBar(m_model, *m_window); // Ctrl+Shift+P belongs to the main menu
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(allPanesRunning());
    const auto firstPane = m_model->focusedPane();
    ASSERT_FALSE(m_window->workspace()->paneContainers().empty());
    TerminalCanvasWidget* firstCanvas = m_window->workspace()->paneContainers()[0]->canvas();
    // Waiting for the first canvas to hold the focus gives the shortcut a known starting point
    // inside the window.
    ASSERT_TRUE(pumpUntil([&] { return m_window->focusWidget() == firstCanvas; }));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+p")}));
    ASSERT_TRUE(pumpUntil([&] { return m_model->isQuickConnectPresented(); }));
    QLineEdit* search = m_window->overlays()->palette()->searchField();
    ASSERT_TRUE(pumpUntil([&] { return search->hasFocus(); }));

    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString destination = QString::fromUtf8(user->pw_name) + QStringLiteral("@127.0.0.1:") +
                                QString::number(m_server.port());
    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), destination}));
    // Return is sent only after the field holds every typed character. An early Return would
    // connect to a partial destination.
    ASSERT_TRUE(pumpUntil([&] { return search->text() == destination; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return !m_model->isQuickConnectPresented(); }));
    const auto pane = m_model->focusedPane();
    // A new focused pane with quick-SSH info on the server's port shows the palette opened a
    // connection, not just a tab.
    ASSERT_TRUE(pane && pane != firstPane);
    ASSERT_TRUE(pane->quickSSHInfo());
    EXPECT_EQ(pane->quickSSHInfo()->port, m_server.port());

    // The remote shell answers: a command typed into the new pane runs over the connection.
    ASSERT_TRUE(allPanesRunning());
    // Typing waits for the focus to reach a canvas other than the first, so the keys go to the new
    // SSH pane.
    ASSERT_TRUE(pumpUntil([&] {
        auto* canvas = dynamic_cast<TerminalCanvasWidget*>(m_window->focusWidget());
        return canvas && canvas != firstCanvas;
    }));
    ASSERT_TRUE(pumpUntil([&] { return m_server.sessionCount() > 0; }, 15000)) << m_server.log();
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                         QStringLiteral("unset HISTFILE; echo remote-$((6*7))-${SSH_CONNECTION%% "
                                        "*}\n")}));
    EXPECT_TRUE(pumpUntil(
        [&] { return !pane->controller().search("remote-42-127.0.0.1", true).empty(); }, 20000))
        << m_server.log();
}

} // namespace
} // namespace vornterm::testing
