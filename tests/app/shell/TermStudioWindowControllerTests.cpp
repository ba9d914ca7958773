// What closing the studio window and Ctrl+Alt+K mean, and the window frame kept under its
// autosave name.
#include "app/shell/TermStudioWindowController.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

namespace vornterm::testing {
namespace {

// Hooks on the controller record quits and quit questions instead of acting, so a test reads what
// closing would have done.
class WindowControllerTest : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        // The organisation and application names choose the QSettings store; clearing it before
        // and after keeps a frame saved by one test out of the next.
        QCoreApplication::setOrganizationName(QStringLiteral("Marowen"));
        QCoreApplication::setApplicationName(QStringLiteral("VornTermShellTests"));
        QSettings().clear();
        m_controller = makeController();
    }
    void TearDown() override {
        // The controller is destroyed before the settings are cleared, so the clear is the last
        // thing that touches the store.
        m_controller.reset();
        QSettings().clear();
        StudioModelFixture::TearDown();
    }
    std::unique_ptr<TermStudioWindowController> makeController() {
        auto controller = std::make_unique<TermStudioWindowController>(m_model);
        // confirmQuit logs the running-shell count it was asked with and answers with m_answer,
        // which each case sets.
        controller->quitApplication = [this] { ++m_quits; };
        controller->confirmQuit = [this](std::size_t running) {
            m_askedWith.push_back(running);
            return m_answer;
        };
        return controller;
    }

    std::unique_ptr<TermStudioWindowController> m_controller;
    int m_quits = 0;
    bool m_answer = false;
    std::vector<std::size_t> m_askedWith;
};

TEST_F(WindowControllerTest, ClosingHidesWithATrayAndOtherwiseQuitsAfterAsking) {
    ASSERT_TRUE(allPanesRunning());
    struct Case {
        const char* name;
        bool tray;
        bool answer;
        bool stillVisible;
        int quits;
        std::size_t questions;
    };
    // With a tray the window only hides and nothing is asked; without one the user is asked once,
    // and only a yes quits (the quit hook just counts, so the window is hidden but the test keeps
    // running).
    const Case cases[] = {
        {"tray icon: only hides", true, false, false, 0, 0},
        {"no tray, user declines", false, false, true, 0, 1},
        {"no tray, user agrees", false, true, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_quits = 0;
        m_askedWith.clear();
        m_answer = c.answer;
        // Captures the case by reference; it stays valid because the hook is replaced on each
        // iteration.
        m_controller->keepsRunningWhenClosed = [&c] { return c.tray; };
        m_controller->openStudioWindow();
        TermStudioWindow* window = m_controller->window();
        ASSERT_TRUE(window);
        window->close();
        // The close is handled through the event loop, so events are run before the outcome is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->isVisible(), c.stillVisible);
        EXPECT_EQ(m_quits, c.quits);
        ASSERT_EQ(m_askedWith.size(), c.questions);
        if (c.questions) {
            // The fixture starts with a single running pane, so the question carries 1.
            EXPECT_EQ(m_askedWith[0], 1u) << "one running shell";
        }
        // The same window comes back, tabs and all.
        m_controller->openStudioWindow();
        EXPECT_EQ(m_controller->window(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(m_model->tabs().size(), 1u);
    }
}

// Ctrl+Alt+K where the platform reports the active window: the active window goes away; one
// hidden, minimised or behind another window comes forward.
TEST_F(WindowControllerTest, ToggleHidesTheActiveWindowAndBringsBackAnyOther) {
    m_controller->toggleVisibility();
    TermStudioWindow* window = m_controller->window();
    ASSERT_TRUE(window) << "the first press creates the window";
    // Window activation is asynchronous, so the loop is pumped until the window manager reports it
    // active.
    ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow(); }));
    m_controller->toggleVisibility();
    EXPECT_FALSE(window->isVisible()) << "active: goes away";
    m_controller->toggleVisibility();
    EXPECT_TRUE(window->isVisible()) << "hidden: comes back";

    // A second window takes the activation, leaving the studio window visible but inactive, the
    // case where toggling brings it forward instead of hiding it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return other.isActiveWindow(); }));
    m_controller->toggleVisibility();
    EXPECT_TRUE(window->isVisible()) << "behind another window: comes forward";

    // A minimised window counts as not shown, so the toggle restores it.
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    m_controller->toggleVisibility();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

// Once every pane's process has ended the running count is zero, and closing quits straight away
// without a question.
TEST_F(WindowControllerTest, NoQuestionWithoutRunningProcesses) {
    for (const auto& pane : m_model->allOpenPanes()) {
        pane->controller().terminate();
    }
    ASSERT_TRUE(pumpUntil([&] { return m_model->runningSessionCount() == 0; }));
    m_controller->openStudioWindow();
    m_controller->window()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_askedWith.empty());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(WindowControllerTest, FrameIsRestoredUnderTheAutosaveName) {
    TermStudioWindow* first = m_controller->ensureWindow();
    EXPECT_EQ(first->size(),
              QSize(TermStudioWindow::kDefaultWidth, TermStudioWindow::kDefaultHeight));
    // The geometry is read back after opening, since the window system may adjust it, and that
    // value is what must survive saveFrame and a new controller.
    first->setGeometry(123, 77, 1000, 700);
    m_controller->openStudioWindow();
    const QRect shown = first->geometry();
    m_controller->saveFrame();
    m_controller.reset();

    m_controller = makeController();
    TermStudioWindow* second = m_controller->ensureWindow();
    EXPECT_EQ(second->geometry().size(), shown.size());
    EXPECT_EQ(second->geometry().topLeft(), shown.topLeft());
}

} // namespace
} // namespace vornterm::testing
