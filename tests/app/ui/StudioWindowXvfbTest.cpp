// End to end under Xvfb: the studio window on a real X server, a command typed with xdotool into
// its first shell, and the command's output found on that pane's screen; and the zoom shortcut
// with Caps Lock read from the X server's key state.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <memory>

namespace vornterm::testing {
namespace {

// Skips without an X display and xdotool; shows the window and waits until its first pane's shell
// runs and its canvas has the keyboard focus.
class StudioWindowOnX : public StudioModelFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
    }
    void TearDown() override {
        if (m_model) {
            m_window.reset();
            StudioModelFixture::TearDown();
        }
    }

    // The first pane's canvas once it has the focus; null when the window never got that far.
    TerminalCanvasWidget* showWithFocusedCanvas() {
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()) || !allPanesRunning() ||
            m_window->workspace()->paneContainers().empty()) {
            return nullptr;
        }
        TerminalCanvasWidget* canvas = m_window->workspace()->paneContainers()[0]->canvas();
        return pumpUntil([&] { return m_window->focusWidget() == canvas; }) ? canvas : nullptr;
    }

    std::unique_ptr<TermStudioWindow> m_window;
};

TEST_F(StudioWindowOnX, TypedCommandOutputAppearsOnThePaneScreen) {
    TerminalCanvasWidget* canvas = showWithFocusedCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(m_window->workspace()->paneContainers().size(), 1u);
    auto pane = m_model->focusedPane();
    ASSERT_TRUE(pane);
    // The window gives the focused pane's canvas keyboard focus, and the pane takes the canvas's
    // grid size before anything is typed.
    ASSERT_TRUE(
        pumpUntil([&] { return pane->snapshot().rows() != 28 || pane->snapshot().cols() != 100; }));

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                   QStringLiteral("^VornTerm$"), QStringLiteral("windowfocus"),
                   QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                   QStringLiteral("echo e2e-$((6*7))-ok\n")});
    ASSERT_TRUE(pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();

    EXPECT_TRUE(
        pumpUntil([&] { return !pane->controller().search("e2e-42-ok", true).empty(); }, 15000));
    // The canvas shows the pane's screen with the output on a line of its own.
    const auto canvasShowsOutput = [&] {
        const TerminalSnapshot& shown = canvas->snapshot();
        for (int line = 0; line < shown.totalLineCount(); ++line) {
            if (shown.line(line).text() == "e2e-42-ok") {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(pumpUntil(canvasShowsOutput));
}

// Caps Lock as the X server reports it: the zoom shortcut works only while it is off.
TEST_F(StudioWindowOnX, ZoomShortcutIsIgnoredWhileCapsLockIsOn) {
    ASSERT_NE(showWithFocusedCanvas(), nullptr);

    const auto xdotool = [](const QStringList& keys) {
        QProcess process;
        QStringList arguments = {QStringLiteral("search"),      QStringLiteral("--sync"),
                                 QStringLiteral("--name"),      QStringLiteral("^VornTerm$"),
                                 QStringLiteral("windowfocus"), QStringLiteral("key")};
        process.start(QStringLiteral("xdotool"), arguments + keys);
        return pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 20000) &&
               process.exitCode() == 0;
    };
    const double size = m_model->settings().fontSize;
    const auto zoom = QStringLiteral("ctrl+shift+equal");
    ASSERT_TRUE(xdotool({QStringLiteral("Caps_Lock"), zoom}));
    QTest::qWait(300);
    EXPECT_EQ(m_model->settings().fontSize, size);
    ASSERT_TRUE(xdotool({QStringLiteral("Caps_Lock"), zoom}));
    EXPECT_TRUE(pumpUntil([&] { return m_model->settings().fontSize == size + 1; }, 5000));
}

} // namespace
} // namespace vornterm::testing

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Without a display the test reports itself skipped.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
