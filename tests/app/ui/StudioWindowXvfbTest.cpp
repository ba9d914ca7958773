// End to end under Xvfb: the studio window on a real X server, a command typed with xdotool into
// its first shell, and the command's output found on that pane's screen; the zoom shortcut
// with Caps Lock read from the X server's key state; and the canvas's desktop input: a dead key
// composed through the input method, the primary selection both ways, mouse reports to a program
// and the wheel in a pager.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QInputMethod>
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

// Runs a program to its end; true when it exited with 0.
bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    return pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 20000) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CanvasOnX : public StudioWindowOnX {
protected:
    void SetUp() override {
        StudioWindowOnX::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_canvas = showWithFocusedCanvas();
        ASSERT_NE(m_canvas, nullptr);
        m_pane = m_model->focusedPane();
        // Without a window manager the window is active only once X gives it the input focus;
        // the input method serves the focus object of the active window only.
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^VornTerm$"), QStringLiteral("windowfocus")}));
        ASSERT_TRUE(pumpUntil([&] { return QGuiApplication::focusObject() == m_canvas; }));
        ASSERT_TRUE(pumpUntil(
            [&] { return m_pane->snapshot().rows() != 28 || m_pane->snapshot().cols() != 100; }));
    }
    void type(const QString& text) {
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text}));
    }
    // The absolute line on the canvas's screen whose text is `text`, or -1.
    int lineWith(const std::string& text, bool exact = true) const {
        const TerminalSnapshot& shown = m_canvas->snapshot();
        for (int line = shown.totalLineCount() - 1; line >= 0; --line) {
            const std::string lineText = shown.line(line).text();
            if (exact ? lineText == text : lineText.find(text) != std::string::npos) {
                return line;
            }
        }
        return -1;
    }
    bool waitForLine(const std::string& text, bool exact = true) {
        return pumpUntil([&] { return lineWith(text, exact) >= 0; }, 15000);
    }
    // The screen position of a cell of the visible screen, as xdotool wants it.
    QStringList cellOnScreen(int row, int col) const {
        const QPoint local(
            int(TerminalCanvasWidget::kHorizontalPadding + (col + 0.5) * m_canvas->cellWidth()),
            int(TerminalCanvasWidget::kVerticalPadding + (row + 0.5) * m_canvas->cellHeight()));
        const QPoint global = m_canvas->mapToGlobal(local);
        return {QString::number(global.x()), QString::number(global.y())};
    }
    int screenRowOf(int line) const {
        const TerminalSnapshot& shown = m_canvas->snapshot();
        return line - (shown.totalLineCount() - shown.rows());
    }

    TerminalCanvasWidget* m_canvas = nullptr;
    std::shared_ptr<TerminalPaneSession> m_pane;
};

TEST_F(CanvasOnX, ADeadKeyAndALetterComposeThroughTheInputMethod) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) {
        GTEST_SKIP() << "needs setxkbmap";
    }
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
    type(QStringLiteral("echo x"));
    const bool keyed = run(QStringLiteral("xdotool"),
                           {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"),
                            QStringLiteral("dead_acute"), QStringLiteral("e")});
    type(QStringLiteral("y\n"));
    run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    ASSERT_TRUE(keyed);
    EXPECT_TRUE(waitForLine("x\u00e9y"))
        << m_canvas->snapshot().line(lineWith("echo x", false)).text() << " focus "
        << (QGuiApplication::focusObject() == m_canvas) << " accepts "
        << QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}).toBool();
}

TEST_F(CanvasOnX, SelectionSetsThePrimarySelectionAndMiddleClickPastesIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "needs xclip";
    }
    type(QStringLiteral("echo primary-$((6*7))\n"));
    ASSERT_TRUE(waitForLine("primary-42"));
    const int row = screenRowOf(lineWith("primary-42"));
    // Drag from the first to the tenth column of that line.
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("mousemove")} + cellOnScreen(row, 0) +
                        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                                    QStringLiteral("mousemove")} +
                        cellOnScreen(row, 9) +
                        QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(pumpUntil([&] {
        return output(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                QStringLiteral("primary")}) ==
               QStringLiteral("primary-42");
    }));

    // Another program's selection pastes at the prompt with the middle button.
    ASSERT_TRUE(run(QStringLiteral("xclip"),
                    {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("primary")},
                    "echo middle-$((5*5))"));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("mousemove")} + cellOnScreen(2, 2) +
                        QStringList{QStringLiteral("click"), QStringLiteral("2")}));
    type(QStringLiteral("\n"));
    EXPECT_TRUE(waitForLine("middle-25"));
}

TEST_F(CanvasOnX, AProgramThatTracksTheMouseReadsReportsOfClicks) {
    // The child turns on reports in SGR form and prints what it reads, visibly.
    type(QStringLiteral("clear; stty -icanon -echo; printf '\\033[?1000h\\033[?1006h'; "
                        "timeout 4 cat -v; printf '\\033[?1000l\\033[?1006l'; stty sane\n"));
    ASSERT_TRUE(pumpUntil(
        [&] { return m_canvas->snapshot().mouseEncoding() == TerminalMouseEncoding::sgr; }));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("mousemove")} + cellOnScreen(5, 7) +
                        QStringList{QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(waitForLine("^[[<0;8;6M^[[<0;8;6m", false));
}

TEST_F(CanvasOnX, TheWheelScrollsAPagerOnTheAlternateScreen) {
    type(QStringLiteral("seq 1 500 | less\n"));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const TerminalSnapshot& shown = m_canvas->snapshot();
            return shown.isAlternateScreen() && shown.grid()[0].text() == "1";
        },
        15000));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("mousemove")} + cellOnScreen(3, 3) +
                        QStringList{QStringLiteral("click"), QStringLiteral("5")}));
    EXPECT_TRUE(pumpUntil([&] { return m_canvas->snapshot().grid()[0].text() == "4"; }));
    type(QStringLiteral("q"));
}

} // namespace
} // namespace vornterm::testing
