// Pane behaviour: the 8 ms snapshot throttle under virtual time, titles, SFTP addresses, resize
// clamping, search navigation over a real shell's screen, and a start that fails.
#include "app/studio/TerminalPaneSession.h"
#include "core/ssh/SSHHostColorTag.h"
#include "core/terminal/ANSITerminalEmulator.h"
#include "tests/app/studio/TermManualUIPort.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using vornterm::testing::TermManualUIPort;

namespace vornterm {
namespace {

// Runs `script` through /bin/sh -c on a 24-row, 80-column screen, the size the snapshot checks
// expect.
PTYLaunchSpec shellCommand(const std::string& script) {
    return PTYLaunchSpec("/bin/sh", {"-c", script}, {}, std::nullopt, 24, 80);
}

SSHHostProfile makeHost(std::string name, std::string host, std::int64_t port, std::string user) {
    return SSHHostProfile(TermUUID::generate(), std::move(name), std::move(host), port,
                          std::move(user), "", "", "", {}, false, 0, SSHHostColorTag::slate, "",
                          false);
}

// A snapshot of a screen whose title was set to `title` (empty: never set).
TerminalSnapshot snapshotWithTitle(const std::string& title, const std::string& text = "") {
    // A fresh 24x80 emulator. An OSC 2 sequence, ESC ] 2 ; title BEL, sets the window title before
    // the text is fed.
    ANSITerminalEmulator emulator(24, 80, 100);
    if (!title.empty()) {
        emulator.feed("\x1b]2;" + title + "\x07");
    }
    emulator.feed(text);
    return emulator.snapshot();
}

class PaneFixture : public ::testing::Test {
protected:
    // Each change notification the pane sends is recorded in order in m_notified.
    std::shared_ptr<TerminalPaneSession> makePane(PTYLaunchSpec spec,
                                                  std::optional<SSHHostProfile> host = {},
                                                  std::optional<TermQuickSSHInfo> quick = {},
                                                  std::string baseTitle = "sh") {
        auto pane =
            TerminalPaneSession::create(m_port, TermUUID::generate(), baseTitle, std::move(spec),
                                        std::move(host), std::move(quick), 1000);
        pane->addObserver(
            [this](TerminalPaneSession::Field field) { m_notified.push_back(field); });
        return pane;
    }
    std::size_t countNotified(TerminalPaneSession::Field field) const {
        return std::size_t(std::count(m_notified.begin(), m_notified.end(), field));
    }
    // Panes whose child keeps running, such as "exec sleep 30", are registered in m_toTerminate so
    // their processes are stopped after the test.
    void TearDown() override {
        for (const auto& pane : m_toTerminate) {
            pane->controller().terminate();
        }
    }

    std::shared_ptr<TermManualUIPort> m_port = std::make_shared<TermManualUIPort>();
    std::vector<TerminalPaneSession::Field> m_notified;
    std::vector<std::shared_ptr<TerminalPaneSession>> m_toTerminate;
};

using Field = TerminalPaneSession::Field;

TEST_F(PaneFixture, tenSnapshotsWithinTwoMillisecondsGiveOneAssignmentEightMillisecondsLater) {
    auto pane = makePane(shellCommand("true"));
    // Frames 1 to 4 arrive at 0 ms, 5 to 8 at 1 ms and 9 to 10 at 2 ms. The window opened by frame
    // 1 closes at 8 ms. At 7 ms nothing has been delivered. At 8 ms exactly one snapshot is
    // delivered, and it is the last frame.
    for (int i = 1; i <= 10; ++i) {
        pane->enqueueSnapshot(snapshotWithTitle("", "frame " + std::to_string(i)));
        if (i % 4 == 0) {
            m_port->advance(1ms); // the burst spans 2 ms
        }
    }
    m_port->advance(5ms); // 7 ms after the first
    EXPECT_EQ(countNotified(Field::snapshot), 0u);
    EXPECT_TRUE(pane->isFlushScheduled());
    m_port->advance(1ms);
    EXPECT_EQ(countNotified(Field::snapshot), 1u);
    EXPECT_FALSE(pane->isFlushScheduled());
    EXPECT_FALSE(pane->hasPendingSnapshot());
    EXPECT_EQ(pane->controller().currentSnapshot().rows(), 24);
    // Index scrollback().size() is the first on-screen row, where the last frame's text was
    // written.
    EXPECT_EQ(pane->snapshot().line(pane->snapshot().scrollback().size()).text().substr(0, 8),
              "frame 10");

    // A snapshot just after the flush opens a new 8 ms window.
    pane->enqueueSnapshot(snapshotWithTitle("", "late"));
    EXPECT_TRUE(pane->isFlushScheduled());
    m_port->advance(8ms);
    EXPECT_EQ(countNotified(Field::snapshot), 2u);
    EXPECT_EQ(m_port->pendingCount(), 0u);
}

// Callbacks are copied out of the controller, so they outlive the pane. A thread posts 1000
// snapshots, a state change and one more snapshot. The flood shares a single task. The state
// change gets its own task. The later snapshot needs a new task to keep its place after the state
// change, which makes 3 tasks.
TEST_F(PaneFixture, backgroundCallbacksHopInOrderAndSnapshotsShareOneTask) {
    auto pane = makePane(shellCommand("true"));
    const auto onSnapshot = pane->controller().onSnapshot();
    const auto onStateChange = pane->controller().onStateChange();
    std::thread ioQueue([&] {
        for (int i = 0; i < 1000; ++i) {
            onSnapshot(snapshotWithTitle("", "flood " + std::to_string(i)));
        }
        onStateChange(PTYSessionState::exited(0));
        onSnapshot(snapshotWithTitle("after-exit"));
    });
    ioQueue.join();
    EXPECT_EQ(m_port->pendingCount(), 3u); // snapshots, the state change, the later snapshot

    m_port->runReady();
    EXPECT_EQ(pane->state(), PTYSessionState::exited(0));
    // The state change is delivered at once, while snapshots wait for their 8 ms window. When it
    // closes, only the newest snapshot ("after-exit") is applied.
    EXPECT_EQ(m_notified.front(), Field::state); // no snapshot before its 8 ms window ends
    m_port->advance(8ms);
    EXPECT_EQ(countNotified(Field::snapshot), 1u);
    EXPECT_EQ(pane->windowTitle(), "after-exit");

    // Callbacks that arrive after the pane is gone do nothing.
    pane.reset();
    onSnapshot(snapshotWithTitle("late"));
    onStateChange(PTYSessionState::exited(1));
    EXPECT_NO_THROW(m_port->advance(20ms));
}

TEST_F(PaneFixture, windowTitleFollowsOnlyNonEmptyChangedTitles) {
    auto pane = makePane(shellCommand("true"));
    // Each call enqueues one snapshot and advances a full 8 ms window so it is applied.
    const auto flushWith = [&](const std::string& title) {
        pane->enqueueSnapshot(snapshotWithTitle(title));
        m_port->advance(8ms);
    };
    flushWith("build: running");
    EXPECT_EQ(pane->windowTitle(), "build: running");
    // An empty title keeps the previous one. Repeating the same title yields a snapshot
    // notification but no second title notification.
    flushWith("");
    EXPECT_EQ(pane->windowTitle(), "build: running");
    flushWith("build: running");
    EXPECT_EQ(countNotified(Field::windowTitle), 1u);
    EXPECT_EQ(countNotified(Field::snapshot), 3u);

    // A whitespace-only title is stored as the window title, but displayTitle falls back to the
    // base title "sh".
    flushWith("   ");
    EXPECT_EQ(pane->windowTitle(), "   ");
    EXPECT_EQ(pane->displayTitle(), "sh");
}

TEST_F(PaneFixture, aReleasedPaneIgnoresItsPendingFlush) {
    auto pane = makePane(shellCommand("true"));
    pane->enqueueSnapshot(snapshotWithTitle("x"));
    pane.reset();
    EXPECT_NO_THROW(m_port->advance(20ms));
    EXPECT_TRUE(m_notified.empty());
}

TEST_F(PaneFixture, titlesAndSFTPAddresses) {
    auto named = makePane(shellCommand("true"), makeHost("prod", "web1", 22, "deploy"));
    auto unnamed = makePane(shellCommand("true"), makeHost("", "db", 2222, "root"));
    named->enqueueSnapshot(snapshotWithTitle("vim"));
    unnamed->enqueueSnapshot(snapshotWithTitle("vim"));
    m_port->advance(8ms);
    // A named profile shows its name even though the program set "vim". An unnamed one shows
    // user@host:port.
    EXPECT_EQ(named->displayTitle(), "prod");
    EXPECT_EQ(unnamed->displayTitle(), "root@db:2222");
    EXPECT_EQ(named->sftpURLString(), "sftp://deploy@web1:22");
    EXPECT_TRUE(named->isSSHSession());

    struct QuickCase {
        std::optional<std::string> user;
        std::optional<std::int64_t> port;
        std::string expected;
    };
    // For quick SSH, an absent port becomes 22 and an empty user is omitted. The IPv6 host ::1 is
    // written in brackets.
    const QuickCase cases[] = {
        {std::nullopt, std::nullopt, "sftp://h:22"},
        {"u", 2222, "sftp://u@h:2222"},
        {"", 2200, "sftp://h:2200"},
        {"u", std::nullopt, "sftp://u@[::1]:22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Uses ::1 for the IPv6 case and "h" for the rest, taken from the expected URL.
        const std::string host = c.expected.find("::1") != std::string::npos ? "::1" : "h";
        auto quick = makePane(shellCommand("true"), {}, TermQuickSSHInfo{host, c.user, c.port});
        EXPECT_EQ(quick->sftpURLString(), c.expected);
        EXPECT_TRUE(quick->isSSHSession());
    }
    auto local = makePane(shellCommand("true"));
    // A local shell has no SFTP address and does not count as an SSH session.
    EXPECT_EQ(local->sftpURLString(), std::nullopt);
    EXPECT_FALSE(local->isSSHSession());
}

TEST_F(PaneFixture, aStartThatFailsLeavesAFailedPaneWithABlankScreen) {
    auto pane =
        makePane(PTYLaunchSpec("/nonexistent/vornterm-shell", {}, {}, std::nullopt, 24, 80));
    EXPECT_EQ(pane->state(), PTYSessionState::idle());
    pane->start();
    m_port->advance(20ms);
    ASSERT_EQ(pane->state().kind(), PTYSessionState::Kind::failed);
    EXPECT_FALSE(pane->state().failureMessage()->empty());
    EXPECT_EQ(pane->snapshot().rows(), 24);
    EXPECT_EQ(pane->snapshot().line(0).text().find_first_not_of(' '), std::string::npos);
}

TEST_F(PaneFixture, realShellOutputReachesTheSnapshotAndTheTitle) {
    // printf writes an OSC 2 title and then "ready". exec sleep keeps the child alive until
    // terminate.
    auto pane = makePane(shellCommand("printf '\\033]2;from-child\\007ready\\n'; exec sleep 30"));
    m_toTerminate.push_back(pane);
    pane->start();
    ASSERT_TRUE(pane->state().isRunning());
    ASSERT_TRUE(m_port->pumpUntil([&] { return pane->windowTitle() == "from-child"; }));
    EXPECT_EQ(pane->displayTitle(), "from-child");
    EXPECT_FALSE(pane->controller().search("ready", true).empty());

    pane->controller().terminate();
    ASSERT_TRUE(m_port->pumpUntil([&] { return !pane->state().isRunning(); }));
    EXPECT_EQ(pane->state().kind(), PTYSessionState::Kind::exited);
}

TEST_F(PaneFixture, resizeClampsAndSkipsTheCurrentSize) {
    auto pane = makePane(shellCommand("exec sleep 30"));
    m_toTerminate.push_back(pane);
    pane->start();
    // Pumps for 50 ms with a predicate that never holds, to show that no snapshot arrives.
    pane->resize(24, 80); // the size of the shown snapshot: nothing reaches the controller
    m_port->pumpUntil([] { return false; }, true, 50ms);
    EXPECT_EQ(countNotified(Field::snapshot), 0u);

    // A request for 1x5 is raised to 2 rows by 10 columns.
    pane->resize(1, 5);
    ASSERT_TRUE(m_port->pumpUntil([&] { return pane->snapshot().rows() == 2; }));
    EXPECT_EQ(pane->snapshot().cols(), 10);
}

TEST_F(PaneFixture, searchHitsWrapAndTheIndexFollowsARefinedQuery) {
    auto pane = makePane(shellCommand("printf 'ab1 ab1 ab1 ab2 ab2\\n'; exec sleep 30"));
    m_toTerminate.push_back(pane);
    pane->start();
    ASSERT_TRUE(
        m_port->pumpUntil([&] { return pane->controller().search("ab2", true).size() == 2; }));

    // The controller has hits, but the pane has no query yet, so stepping does nothing.
    pane->nextSearchMatch(); // no hits: nothing
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u);

    // The query is trimmed and matched without case, so "  AB  " finds all five "ab". Stepping
    // back from index 0 wraps to 4.
    pane->updateSearch("  AB  ");
    ASSERT_EQ(pane->searchMatches().size(), 5u);
    pane->previousSearchMatch();
    EXPECT_EQ(pane->activeSearchMatchIndex(), 4u);
    // Refining from index 4 of five hits to two hits leaves index 1. Refining from 1 to the three
    // "ab1" hits also leaves 1.
    pane->updateSearch("ab2");
    EXPECT_EQ(pane->searchMatches().size(), 2u);
    EXPECT_EQ(pane->activeSearchMatchIndex(), 1u);

    pane->updateSearch("ab1");
    ASSERT_EQ(pane->searchMatches().size(), 3u);
    pane->nextSearchMatch();
    pane->nextSearchMatch();
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u); // 1 → 2 → 0
    pane->previousSearchMatch();
    EXPECT_EQ(pane->activeSearchMatchIndex(), 2u);

    // A query of only whitespace and a newline clears the hits and resets the index to 0.
    pane->updateSearch(" \n ");
    EXPECT_TRUE(pane->searchMatches().empty());
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u);
}

TEST_F(PaneFixture, aSearchStoppedAtTheCapSaysThatMoreWereLeftOut) {
    // 12 000 letters wrapped over many rows: more hits than the search keeps.
    auto pane = makePane(shellCommand("head -c 12000 /dev/zero | tr '\\0' q; exec sleep 30"));
    m_toTerminate.push_back(pane);
    pane->start();
    ASSERT_TRUE(m_port->pumpUntil([&] {
        bool more = false;
        pane->controller().search("q", true, &more);
        return more;
    }));

    // The pane keeps kMaxSearchMatches hits and raises the "more" flag. A query with no hits, or
    // an empty query, clears the flag.
    pane->updateSearch("q");
    EXPECT_EQ(pane->searchMatches().size(), ANSITerminalEmulator::kMaxSearchMatches);
    EXPECT_TRUE(pane->hasMoreSearchMatches());
    pane->updateSearch("qz");
    EXPECT_FALSE(pane->hasMoreSearchMatches());
    EXPECT_TRUE(pane->searchMatches().empty());
    pane->updateSearch("q");
    pane->updateSearch("");
    EXPECT_FALSE(pane->hasMoreSearchMatches());
}

} // namespace
} // namespace vornterm
