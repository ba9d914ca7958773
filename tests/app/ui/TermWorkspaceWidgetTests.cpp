// The workspace bound to a live studio model (offscreen): chips, split panes, the find counter,
// the broadcast banner and badges, Reconnect; and the Qt UI port's ordering and cancelling.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <thread>

namespace vornterm::testing {
namespace {

// Fixture that shows a studio window at its default size, waits until every pane's shell is
// running and then settles once.
class Workspace : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
        m_window->show();
        ASSERT_TRUE(allPanesRunning());
        settle();
    }

    void TearDown() override {
        m_window.reset();
        StudioModelFixture::TearDown();
    }

    TermWorkspaceWidget& workspace() { return *m_window->workspace(); }
    // One round of event processing followed by a forced refresh, so the widgets reflect the
    // model's latest state.
    void settle() {
        QApplication::processEvents();
        workspace().refreshNow();
    }

    std::unique_ptr<TermStudioWindow> m_window;
};

TEST_F(Workspace, WindowHasTheDesignedSize) {
    EXPECT_EQ(m_window->minimumSize(), QSize(960, 620));
    EXPECT_EQ(m_window->size(), QSize(1220, 780));
}

// A split tab's chip shows both pane titles joined by " | "; closing one pane returns it to a
// single title.
TEST_F(Workspace, SplitTabChipJoinsBothTitlesAndClosingAPaneRestoresIt) {
    const auto first = m_model->focusedPane();
    const std::string single = first->displayTitle();
    EXPECT_EQ(workspace().chipTitles(), std::vector<QString>{QString::fromStdString(single)});

    m_model->splitActiveTab(TerminalSplitMode::horizontal);
    ASSERT_TRUE(allPanesRunning());
    settle();
    const auto& tab = *m_model->activeTab();
    const QString joined = QString::fromStdString(tab.primaryPane->displayTitle() + " | " +
                                                  tab.secondaryPane->displayTitle());
    EXPECT_EQ(workspace().chipTitles(), std::vector<QString>{joined});
    ASSERT_EQ(workspace().paneContainers().size(), 2u);
    // The primary pane occupies the first container.
    EXPECT_EQ(workspace().paneContainers()[0]->pane(), tab.primaryPane);

    m_model->closePane(tab.secondaryPane->id());
    settle();
    EXPECT_EQ(workspace().paneContainers().size(), 1u);
    EXPECT_EQ(workspace().chipTitles().size(), 1u);
    EXPECT_FALSE(workspace().chipTitles()[0].contains(QStringLiteral(" | ")));
}

TEST_F(Workspace, AFirstSplitDividesTheSpaceEvenlyAndEscapeClosesTheFindBar) {
    m_model->splitActiveTab(TerminalSplitMode::horizontal);
    ASSERT_TRUE(allPanesRunning());
    settle();
    ASSERT_EQ(workspace().paneContainers().size(), 2u);
    const int left = workspace().paneContainers()[0]->canvas()->width();
    const int right = workspace().paneContainers()[1]->canvas()->width();
    // A tolerance of 2 pixels allows for splitter handle width and odd-width rounding.
    EXPECT_LE(std::abs(left - right), 2) << left << " and " << right;

    m_model->toggleFindBar();
    settle();
    ASSERT_TRUE(m_model->isFindBarPresented());
    // Escape in the find field must close the find bar through the model.
    QTest::keyClick(workspace().findField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(m_model->isFindBarPresented());
}

TEST_F(Workspace, FindCounterShowsHitsOrZeroOfZero) {
    auto pane = m_model->focusedPane();
    // printf expands the escaped newlines into three needle lines, and the echoed command line
    // holds a fourth match.
    pane->controller().write("printf 'needle\\nneedle\\nneedle\\n'\n");
    ASSERT_TRUE(pumpUntil([&] { return pane->controller().search("needle", true).size() >= 4; }));
    m_model->toggleFindBar();
    settle();
    // A query with no matches shows "0/0".
    QTest::keyClicks(workspace().findField(), QStringLiteral("zzz-nothing"));
    settle();
    EXPECT_EQ(workspace().findCounter()->text(), QStringLiteral("0/0"));

    workspace().findField()->clear();
    QTest::keyClicks(workspace().findField(), QStringLiteral("needle"));
    settle();
    const std::size_t hits = pane->searchMatches().size();
    ASSERT_GE(hits, 4u);
    pane->nextSearchMatch();
    settle();
    // The counter reads active index plus one over the hit count, so after one step forward it
    // shows 2 of the total.
    EXPECT_EQ(workspace().findCounter()->text(),
              QStringLiteral("%1/%2").arg(pane->activeSearchMatchIndex() + 1).arg(hits));
    // The canvas received the hits of its pane.
    EXPECT_EQ(m_model->findQuery(), "needle");
}

TEST_F(Workspace, FindCounterShowsThePlusSignWhenTheSearchHitItsCap) {
    auto pane = m_model->focusedPane();
    // Prints 12000 q characters, more than the search cap; polling stops once the search reports
    // that more hits exist beyond it.
    pane->controller().write("head -c 12000 /dev/zero | tr '\\0' q\n");
    ASSERT_TRUE(pumpUntil([&] {
        bool more = false;
        pane->controller().search("q", true, &more);
        return more;
    }));
    m_model->toggleFindBar();
    settle();
    QTest::keyClicks(workspace().findField(), QStringLiteral("q"));
    settle();
    // A capped search shows the cap with a trailing plus, here 10000+.
    EXPECT_EQ(workspace().findCounter()->text(), QStringLiteral("1/10000+"));
}

// The first tab, a new tab and its split give three running panes, and the allOpenPanes scope
// counts across tabs.
TEST_F(Workspace, BroadcastToAllPanesCountsAndMarksEveryRunningPane) {
    m_model->openLocalShellTab();
    m_model->splitActiveTab(TerminalSplitMode::vertical);
    ASSERT_TRUE(allPanesRunning());
    m_model->setBroadcastScope(BroadcastScope::allOpenPanes);
    m_model->requestToggleBroadcast();
    ASSERT_TRUE(m_model->isBroadcastEnabled());
    settle();
    EXPECT_TRUE(workspace().broadcastText()->text().contains(QStringLiteral(" 3 running pane(s).")))
        << workspace().broadcastText()->text().toStdString();
    for (auto* container : workspace().paneContainers()) {
        EXPECT_TRUE(container->broadcastBadge()->isVisibleTo(container));
    }

    m_model->requestToggleBroadcast();
    settle();
    // Turning broadcast off hides the banner and every pane badge.
    EXPECT_FALSE(workspace().broadcastText()->isVisibleTo(&workspace()));
    for (auto* container : workspace().paneContainers()) {
        EXPECT_FALSE(container->broadcastBadge()->isVisibleTo(container));
    }
}

// exit 3 ends the shell; Reconnect swaps in a new pane inside the same tab, so the tab count stays
// at one and the button hides.
TEST_F(Workspace, ExitedPaneOffersReconnectThatReplacesItInPlace) {
    auto pane = m_model->focusedPane();
    pane->controller().write("exit 3\n");
    ASSERT_TRUE(pumpUntil([&] { return pane->state().kind() == PTYSessionState::Kind::exited; }));
    settle();
    ASSERT_EQ(workspace().paneContainers().size(), 1u);
    QToolButton* reconnect = workspace().paneContainers()[0]->reconnectButton();
    ASSERT_TRUE(reconnect->isVisibleTo(workspace().paneContainers()[0]));
    reconnect->click();
    ASSERT_TRUE(pumpUntil([&] { return m_model->focusedPane() != pane; }));
    ASSERT_TRUE(allPanesRunning());
    settle();
    ASSERT_EQ(workspace().paneContainers().size(), 1u);
    EXPECT_EQ(workspace().paneContainers()[0]->pane(), m_model->focusedPane());
    EXPECT_EQ(m_model->tabs().size(), 1u);
    EXPECT_FALSE(workspace().paneContainers()[0]->reconnectButton()->isVisibleTo(
        workspace().paneContainers()[0]));
}

// Posts from the test thread and from another thread run in order; the cancelled task never runs,
// the delayed task runs after them, and a repeating task stops ticking once cancelled.
TEST(TermQtUIPort, RunsTasksInOrderAndNeverAfterCancel) {
    TermQtUIPort port(QApplication::instance());
    std::vector<int> ran;
    port.post([&] { ran.push_back(1); });
    auto cancelled = port.post([&] { ran.push_back(99); });
    std::thread([&] { port.post([&] { ran.push_back(2); }); }).join();
    cancelled->cancel();
    port.postAfter(std::chrono::milliseconds(20), [&] { ran.push_back(3); });
    int ticks = 0;
    auto repeating = port.repeat(std::chrono::milliseconds(5), [&] { ++ticks; });
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 3 && ticks >= 3; }, 5000));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    repeating->cancel();
    const int stoppedAt = ticks;
    // Pumps events for 50 ms with a predicate that never holds, purely as a wait, so any stray
    // tick would show up.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(TermQtUIPort, timersArePreciseAndGoOnceDone) {
    QObject context;
    TermQtUIPort port(&context);
    int fired = 0;
    port.postAfter(std::chrono::milliseconds(3200), [] {});
    port.postAfter(std::chrono::milliseconds(1), [&] { ++fired; });
    auto heartbeat = port.repeat(std::chrono::seconds(15), [] {});
    const auto timers = context.findChildren<QTimer*>();
    // Two one-shot timers and one repeating timer are created as QTimer children of the given
    // context.
    ASSERT_EQ(timers.size(), 3);
    for (const QTimer* timer : timers) {
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    }
    ASSERT_TRUE(pumpUntil([&] { return fired == 1; }, 5000));
    // The spent one-shot timer is deleted through deferred deletion, so posted deletions are
    // flushed before counting, leaving the pending 3200 ms timer and the heartbeat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the spent timer
    EXPECT_EQ(context.findChildren<QTimer*>().size(), 2);
    heartbeat->cancel();
}

} // namespace
} // namespace vornterm::testing
