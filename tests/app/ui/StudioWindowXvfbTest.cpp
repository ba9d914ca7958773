// End to end under Xvfb: the studio window on a real X server, a command typed with xdotool into
// its first shell, and the command's output found on that pane's screen.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace vornterm::testing {
namespace {

using StudioWindowOnX = StudioModelFixture;

TEST_F(StudioWindowOnX, TypedCommandOutputAppearsOnThePaneScreen) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs an X display and xdotool";
    }
    TermStudioWindow window(m_model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(allPanesRunning());
    auto pane = m_model->focusedPane();
    ASSERT_TRUE(pane);
    ASSERT_EQ(window.workspace()->paneContainers().size(), 1u);
    TerminalCanvasWidget* canvas = window.workspace()->paneContainers()[0]->canvas();
    ASSERT_TRUE(pumpUntil([&] { return window.focusWidget() == canvas; }));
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
