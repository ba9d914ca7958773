// Workspace behaviour with real /bin/sh panes: first tab, splits, focus, close, restart, find bar,
// quick SSH titles, rejected hosts and settings.
#include "core/ssh/SSHCommandBuilder.h"
#include "tests/app/studio/TermStudioTestSupport.h"

using namespace std::chrono_literals;

namespace vornterm::testing {
namespace {

using WorkspaceTest = StudioFixture;

// A new model opens exactly one tab. Its primary pane is focused and runs /bin/sh from the
// fixture's vault, which is why the title reads "sh". Startup also writes one pty log line and
// provides six starter snippets.
TEST_F(WorkspaceTest, aFreshModelHasOneFocusedLocalShellTab) {
    auto& model = makeModel();
    ASSERT_EQ(model.tabs().size(), 1u);
    const auto& tab = model.tabs()[0];
    EXPECT_EQ(model.activeTabID(), tab.id);
    EXPECT_EQ(model.focusedPaneID(), tab.primaryPane->id());
    EXPECT_EQ(tab.splitMode, TerminalSplitMode::single);
    EXPECT_EQ(tab.primaryPane->displayTitle(), "sh");
    EXPECT_TRUE(tab.primaryPane->state().isRunning());
    EXPECT_EQ(logMessages("pty"), std::vector<std::string>{"Started local PTY shell (/bin/sh)"});
    EXPECT_EQ(model.snippets().size(), 6u); // the starters
}

// Splitting with the single mode leaves one pane. Horizontal adds a secondary shell and focuses
// it. Switching to vertical afterwards only changes splitMode and keeps the same secondary pane.
// Splits add no pty log line, so the count stays 1.
TEST_F(WorkspaceTest, splittingAddsOneShellAndSwitchingTheArrangementStartsNone) {
    auto& model = makeModel();
    model.splitActiveTab(TerminalSplitMode::single);
    EXPECT_EQ(model.allOpenPanes().size(), 1u);

    model.splitActiveTab(TerminalSplitMode::horizontal);
    ASSERT_EQ(model.allOpenPanes().size(), 2u);
    const auto secondary = model.tabs()[0].secondaryPane;
    EXPECT_EQ(model.focusedPaneID(), secondary->id());
    EXPECT_EQ(model.tabs()[0].splitMode, TerminalSplitMode::horizontal);
    EXPECT_EQ(secondary->displayTitle(), "sh");

    model.splitActiveTab(TerminalSplitMode::vertical);
    EXPECT_EQ(model.allOpenPanes().size(), 2u);
    EXPECT_EQ(model.tabs()[0].secondaryPane, secondary);
    EXPECT_EQ(model.tabs()[0].splitMode, TerminalSplitMode::vertical);
    EXPECT_EQ(logMessages("pty").size(), 1u); // no log line for a split
}

TEST_F(WorkspaceTest, closingPanesOfASplitTab) {
    auto& model = makeModel();
    const auto primary = model.tabs()[0].primaryPane;
    model.splitActiveTab(TerminalSplitMode::horizontal);
    const auto secondary = model.tabs()[0].secondaryPane;

    // Closing the secondary pane collapses the tab to single and gives focus back to the primary.
    // Its child stops asynchronously, so the test pumps until the pane is no longer running.
    model.closePane(secondary->id());
    EXPECT_EQ(model.tabs()[0].secondaryPane, nullptr);
    EXPECT_EQ(model.tabs()[0].splitMode, TerminalSplitMode::single);
    EXPECT_EQ(model.focusedPaneID(), primary->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !secondary->state().isRunning(); }));

    model.splitActiveTab(TerminalSplitMode::vertical);
    const auto second = model.tabs()[0].secondaryPane;
    // Closing the primary of a split tab promotes the secondary to primary. The tab stays,
    // collapses to single and focuses the promoted pane.
    model.closePane(primary->id());
    ASSERT_EQ(model.tabs().size(), 1u);
    EXPECT_EQ(model.tabs()[0].primaryPane, second);
    EXPECT_EQ(model.tabs()[0].secondaryPane, nullptr);
    EXPECT_EQ(model.tabs()[0].splitMode, TerminalSplitMode::single);
    EXPECT_EQ(model.focusedPaneID(), second->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !primary->state().isRunning(); }));
    EXPECT_TRUE(second->state().isRunning());
}

TEST_F(WorkspaceTest, closingTheOnlyPaneOpensAFreshShellTab) {
    auto& model = makeModel();
    const auto first = model.tabs()[0];
    // Closing the last pane of the last tab replaces that tab with a new one, with a different ID,
    // so the workspace is never left empty.
    model.closePane(first.primaryPane->id());
    ASSERT_EQ(model.tabs().size(), 1u);
    EXPECT_NE(model.tabs()[0].id, first.id);
    EXPECT_EQ(model.focusedPaneID(), model.tabs()[0].primaryPane->id());
    EXPECT_TRUE(model.tabs()[0].primaryPane->state().isRunning());

    // An unknown pane ID changes nothing.
    model.closePane(TermUUID::generate()); // unknown: nothing happens
    EXPECT_EQ(model.tabs().size(), 1u);
}

// Starts with tabs [A, B, C]. With A active, closing B activates C, which now sits at index 1.
// Opening D gives [A, C, D]. With A selected, closing D, even though D was not active, activates C
// at the clamped last index.
TEST_F(WorkspaceTest, closingATabActivatesTheTabThatSlidIntoItsPlace) {
    auto& model = makeModel();
    model.openLocalShellTab();
    model.openLocalShellTab();
    const auto tabs = model.tabs();
    model.selectTab(tabs[0].id);

    model.closeTab(tabs[1].id);
    EXPECT_EQ(model.activeTabID(), tabs[2].id);
    EXPECT_EQ(model.focusedPaneID(), tabs[2].primaryPane->id());

    model.openLocalShellTab();
    const auto newLast = model.tabs()[2];
    model.selectTab(tabs[0].id);
    model.closeTab(newLast.id);
    EXPECT_EQ(model.activeTabID(), tabs[2].id);
}

TEST_F(WorkspaceTest, restartingASecondaryPaneReplacesItInPlace) {
    auto& model = makeModel();
    model.splitActiveTab(TerminalSplitMode::vertical);
    const auto tabID = model.tabs()[0].id;
    const auto old = model.tabs()[0].secondaryPane;
    model.focusPane(model.tabs()[0].primaryPane->id());

    // The secondary is restarted while the primary has focus. It gets a new pane and ID with the
    // same base title and launch spec, in the same tab and split mode. Focus moves to the new
    // pane.
    model.restartPane(old);
    const auto& tab = model.tabs()[0];
    EXPECT_EQ(tab.id, tabID);
    EXPECT_EQ(tab.splitMode, TerminalSplitMode::vertical);
    ASSERT_NE(tab.secondaryPane, old);
    EXPECT_NE(tab.secondaryPane->id(), old->id());
    EXPECT_EQ(tab.secondaryPane->baseTitle(), old->baseTitle());
    EXPECT_EQ(tab.secondaryPane->launchSpec(), old->launchSpec());
    EXPECT_EQ(model.focusedPaneID(), tab.secondaryPane->id());
    EXPECT_TRUE(tab.secondaryPane->state().isRunning());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !old->state().isRunning(); }));
}

TEST_F(WorkspaceTest, anExitedPaneStaysInItsTab) {
    auto& model = makeModel();
    const auto pane = model.focusedPane();
    // The shell exits with status 3. The pane records exited(3) and stays in the tab.
    model.dispatchTerminalInput("exit 3\r", pane->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !pane->state().isRunning(); }));
    EXPECT_EQ(pane->state(), PTYSessionState::exited(3));
    EXPECT_EQ(model.tabs()[0].primaryPane, pane);
}

TEST_F(WorkspaceTest, quickSSHTitlesAndRejectedHosts) {
    auto& model = makeModel();
    struct TitleCase {
        std::optional<std::string> user;
        std::optional<std::int64_t> port;
        std::string title;
    };
    const TitleCase cases[] = {
        {"root", 22, "root@db"}, {"root", 2200, "root@db:2200"}, {"", std::nullopt, "db"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        model.connectQuickSSH("db.invalid", c.user, c.port);
        const auto pane = model.focusedPane();
        EXPECT_EQ(pane->baseTitle(), c.title.substr(0, c.title.find("db")) + "db.invalid" +
                                         c.title.substr(c.title.find("db") + 2));
        EXPECT_EQ(pane->quickSSHInfo()->host, "db.invalid");
    }
    EXPECT_EQ(model.tabs().size(), 4u);
    EXPECT_EQ(logMessages("ssh").back(), "Opened Quick SSH session to db.invalid");

    // The host begins with a dash. The expected text comes from SSHCommandBuilder::validate
    // itself, so the test checks that the model passes that description on unchanged to the toast
    // and the log.
    auto bad = makeHost("evil", "-oProxyCommand=touch");
    const auto expected = SSHCommandBuilder::validate(bad)->description();
    model.connectHost(bad, TerminalSplitMode::horizontal);
    EXPECT_EQ(model.tabs().size(), 4u);
    EXPECT_EQ(toast(), expected);
    EXPECT_TRUE(model.toastIsError());
    EXPECT_EQ(logMessages("ssh").back(), "Rejected SSH profile 'evil': " + expected);

    // A host containing a space is refused without a new tab and raises an error toast.
    model.connectQuickSSH("bad host", std::nullopt, std::nullopt);
    EXPECT_EQ(model.tabs().size(), 4u);
    EXPECT_TRUE(model.toastIsError());
}

// The active tab is unsplit, so the first connect splits it vertically and puts the host pane,
// titled with the profile name, in the secondary slot. The tab is now split, so the second connect
// opens a new tab. The log names the session as user@host.
TEST_F(WorkspaceTest, connectHostSplitsOnlyAnUnsplitActiveTab) {
    auto& model = makeModel();
    const auto host = makeHost("web", "web1.invalid", 22, "deploy");
    model.connectHost(host, TerminalSplitMode::vertical);
    ASSERT_EQ(model.tabs().size(), 1u);
    EXPECT_EQ(model.tabs()[0].secondaryPane->displayTitle(), "web");
    EXPECT_EQ(model.tabs()[0].splitMode, TerminalSplitMode::vertical);
    model.connectHost(host, TerminalSplitMode::vertical);
    EXPECT_EQ(model.tabs().size(), 2u);
    EXPECT_EQ(logMessages("ssh").back(), "Opened SSH PTY session to deploy@web1.invalid");
}

TEST_F(WorkspaceTest, findBarSearchesTheFocusedPaneAndFollowsTabSelection) {
    auto& model = makeModel();
    const auto first = model.focusedPane();
    model.dispatchTerminalInput("echo needle-one\r", first->id());
    ASSERT_TRUE(screenShows(first, "needle-one"));
    const auto second = model.openLocalShellTab();
    ASSERT_TRUE(waitForRunningPanes());
    model.dispatchTerminalInput("echo needle-two\r", second->id());
    ASSERT_TRUE(screenShows(second, "needle-two"));

    // Setting the query and opening the bar searches only the focused pane, here the second tab's
    // pane.
    model.setFindQuery("needle");
    model.toggleFindBar();
    EXPECT_TRUE(model.isFindBarPresented());
    EXPECT_FALSE(second->searchMatches().empty());
    EXPECT_TRUE(first->searchMatches().empty());

    // Selecting the first tab moves the search to that tab's pane.
    model.selectTab(model.tabs()[0].id);
    EXPECT_FALSE(first->searchMatches().empty());

    // Closing the bar empties the query and clears the focused pane's hits. The second pane keeps
    // hits from when it was focused.
    model.toggleFindBar();
    EXPECT_EQ(model.findQuery(), "");
    EXPECT_TRUE(first->searchMatches().empty());
    EXPECT_FALSE(second->searchMatches().empty()); // the unfocused pane keeps its hits
}

TEST_F(WorkspaceTest, fontSizeIsClampedAndSettingsReachTheirListeners) {
    auto& model = makeModel();
    std::vector<bool> dockChanges;
    model.onHideDockIconChanged = [&](bool hide) { dockChanges.push_back(hide); };

    auto settings = model.settings();
    // A size of 24 stays 24 after +1, and 12 becomes 10 after -5, so 24 and 10 are the bounds
    // checked here. Font changes alone never call the dock listener.
    settings.fontSize = 24;
    model.updateSettings(settings);
    model.adjustFontSize(+1);
    EXPECT_EQ(model.settings().fontSize, 24);
    settings.fontSize = 12;
    model.updateSettings(settings);
    model.adjustFontSize(-5);
    EXPECT_EQ(model.settings().fontSize, 10);
    EXPECT_TRUE(dockChanges.empty());

    settings = model.settings();
    settings.hideDockIcon = true;
    settings.scrollbackLines = 600;
    // The listener fires once, with true, when hideDockIcon changes. The full settings are saved
    // to the vault.
    model.updateSettings(settings);
    EXPECT_EQ(dockChanges, std::vector<bool>{true});
    EXPECT_EQ(m_vault->load().settings, model.settings());
}

TEST_F(WorkspaceTest, aNewScrollbackLimitReachesEveryOpenPane) {
    auto& model = makeModel();
    model.openLocalShellTab();
    ASSERT_TRUE(waitForRunningPanes());
    auto settings = model.settings();
    settings.scrollbackLines = 500;
    model.updateSettings(settings);
    for (const auto& pane : model.allOpenPanes()) {
        // seq writes 3000 lines, far more than the 500-line limit. The typed command contains the
        // literal "$((1+1))". Only the shell's output has "seq-2-done", so the wait ends after the
        // output and not on the echoed input.
        model.dispatchTerminalInput("seq 1 3000; echo seq-$((1+1))-done\r", pane->id());
        ASSERT_TRUE(screenShows(pane, "seq-2-done"));
        EXPECT_EQ(pane->controller().currentSnapshot().scrollback().size(), 500);
    }
}

} // namespace
} // namespace vornterm::testing
