// Broadcast switch, target panes and input routing with real shells, and snippet execution.
#include "tests/app/studio/TermStudioTestSupport.h"

using namespace std::chrono_literals;

namespace vornterm::testing {
namespace {

// Fixture for broadcast and snippet tests: builds throwaway snippets and can switch off the
// broadcast confirmation dialog so a single toggle takes effect.
class BroadcastTest : public StudioFixture {
protected:
    // Each call makes a snippet with a fresh UUID and category "Test". In the tests below,
    // autoExecute true makes the text run, and false leaves it typed on the command line.
    CommandSnippet snippet(std::string title, std::string templateText, bool autoExecute) {
        return CommandSnippet(TermUUID::generate(), std::move(title), "Test",
                              std::move(templateText), "", autoExecute);
    }
    // settings() is taken with plain auto, so this is a copy. Changing the flag does nothing until
    // the copy is passed back through updateSettings.
    static void skipConfirmation(TermStudioViewModel& model) {
        auto settings = model.settings();
        settings.broadcastConfirmRequired = false;
        model.updateSettings(settings);
    }
};

// The first request only shows the dialog. Hiding it cancels, with no message. Request plus
// confirmation turns broadcast on. Turning it off again needs no confirmation.
TEST_F(BroadcastTest, confirmationGuardsTheSwitch) {
    auto& model = makeModel();
    model.splitActiveTab(TerminalSplitMode::horizontal);
    ASSERT_TRUE(waitForRunningPanes());

    model.requestToggleBroadcast();
    EXPECT_TRUE(model.isBroadcastConfirmPresented());
    EXPECT_FALSE(model.isBroadcastEnabled());
    // Closing the dialog without confirming leaves the switch off and posts no toast, unlike the
    // enable and disable paths.
    model.setBroadcastConfirmPresented(false); // cancel
    EXPECT_FALSE(model.isBroadcastEnabled());
    EXPECT_EQ(model.toastMessage(), std::nullopt);

    model.requestToggleBroadcast();
    // The count of 2 in the message comes from the split made above: the original pane plus the
    // new one.
    model.enableBroadcastConfirmed();
    EXPECT_FALSE(model.isBroadcastConfirmPresented());
    EXPECT_TRUE(model.isBroadcastEnabled());
    EXPECT_EQ(toast(), "Broadcast active across 2 terminal pane(s)");
    // While broadcast is on, the live tile switches to the warning tone.
    EXPECT_EQ(model.makeLiveTile().tone, vornkit::VornLiveActivityTile::Tone::warning);

    // Disabling goes straight through even though confirmation is still required by default; only
    // enabling is guarded.
    model.requestToggleBroadcast();
    EXPECT_FALSE(model.isBroadcastEnabled());
    EXPECT_EQ(toast(), "Broadcast Input disabled");
}

// With confirmation off, one request enables broadcast at once. The message counts 1 because only
// the starting shell exists.
TEST_F(BroadcastTest, withoutConfirmationOneToggleEnables) {
    auto& model = makeModel();
    skipConfirmation(model);
    ASSERT_TRUE(waitForRunningPanes());
    model.requestToggleBroadcast();
    EXPECT_TRUE(model.isBroadcastEnabled());
    EXPECT_FALSE(model.isBroadcastConfirmPresented());
    EXPECT_EQ(toast(), "Broadcast active across 1 terminal pane(s)");
}

// Scope allOpenPanes spans every tab, and scope currentTab spans only the selected tab. In both,
// only running panes receive input.
TEST_F(BroadcastTest, aKeystrokeReachesEveryRunningPaneOfTheScopeInTabOrder) {
    auto& model = makeModel();
    skipConfirmation(model);
    model.splitActiveTab(TerminalSplitMode::horizontal);
    const auto third = model.openLocalShellTab();
    const auto idle = model.openLocalShellTab();
    ASSERT_TRUE(waitForRunningPanes());
    // The split tab holds 2 panes and two more tabs add 2, so 4 panes are open. Closing idle
    // leaves 3.
    model.closePane(idle->id()); // four opened, three left
    const auto panes = model.allOpenPanes();
    ASSERT_EQ(panes.size(), 3u);

    model.setBroadcastScope(BroadcastScope::allOpenPanes);
    model.requestToggleBroadcast();
    // The target list matches allOpenPanes element for element, so targets follow tab order.
    EXPECT_EQ(model.broadcastTargetPanes(), panes);
    // The typed text shows "bc-$((6*7))", and only the shell's output shows "bc-42". Finding 42 in
    // each pane proves each shell ran the line, not just echoed it.
    model.dispatchTerminalInput("echo bc-$((6*7))\r", panes[0]->id());
    for (const auto& pane : panes) {
        EXPECT_TRUE(screenShows(pane, "bc-42")) << pane->baseTitle();
    }

    // Scope currentTab on the first (split) tab whose second pane has exited.
    model.selectTab(model.tabs()[0].id);
    model.setBroadcastScope(BroadcastScope::currentTab);
    // The input is addressed to panes[1], but waiting on panes[0] below proves broadcast delivered
    // it to both panes of tab 0. The third tab, outside the scope, keeps running.
    model.dispatchTerminalInput("exit\r", panes[1]->id()); // broadcast: both panes of the tab
    ASSERT_TRUE(m_port->pumpUntil([&] { return !panes[0]->state().isRunning(); }));
    EXPECT_TRUE(third->state().isRunning());

    // Restarting puts a new session in the tab, so the running pane is read back from
    // tabs()[0].primaryPane, not from panes[0].
    model.restartPane(panes[0]);
    const auto restarted = model.tabs()[0].primaryPane;
    ASSERT_TRUE(m_port->pumpUntil([&] { return restarted->state().isRunning(); }));
    // Only the restarted pane is a target. The exited second pane of the same tab is left out,
    // because targets are running panes only.
    EXPECT_EQ(model.broadcastTargetPanes(),
              std::vector<std::shared_ptr<TerminalPaneSession>>{restarted});
}

// With broadcast off, input reaches only its own pane. Input for a pane that has exited is
// dropped, not redirected.
TEST_F(BroadcastTest, withBroadcastOffInputGoesToItsOwnPaneOnly) {
    auto& model = makeModel();
    const auto first = model.focusedPane();
    const auto second = model.openLocalShellTab();
    ASSERT_TRUE(waitForRunningPanes());
    model.dispatchTerminalInput("echo own-$((1+1))\r", first->id());
    ASSERT_TRUE(screenShows(first, "own-2"));
    // A predicate that is never true makes pumpUntil run out its 100ms limit, so any stray output
    // would have arrived before the search.
    m_port->pumpUntil([] { return false; }, true, 100ms);
    EXPECT_TRUE(second->controller().search("own-", true).empty());

    model.dispatchTerminalInput("exit\r", second->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !second->state().isRunning(); }));
    // The second pane has exited, so this line must not surface in the first pane either.
    model.dispatchTerminalInput("echo swallowed-$((2+2))\r", second->id());
    m_port->pumpUntil([] { return false; }, true, 100ms);
    EXPECT_TRUE(first->controller().search("swallowed-4", true).empty());
}

TEST_F(BroadcastTest, snippetsAreTypedWithOrWithoutACarriageReturn) {
    auto& model = makeModel();
    const auto pane = model.focusedPane();
    ASSERT_TRUE(waitForRunningPanes());

    // The printf output XZY differs from the typed text, so seeing it proves the line ran. A
    // single-pane run posts no toast.
    model.triggerSnippet(snippet("Greet", "printf 'X%sY\\n' Z", true));
    EXPECT_TRUE(screenShows(pane, "XZY"));
    EXPECT_EQ(model.toastMessage(), std::nullopt);

    // Typed but not run: the next keystrokes extend the same command line.
    model.triggerSnippet(snippet("Typed", "printf 'A%sB\\n' C", false));
    // The snippet was typed without a carriage return, so " D\r" extends it to printf 'A%sB\n' C
    // D. printf reuses its format for the extra argument and prints ACB then ADB, so ADB appears
    // only if D joined the same line.
    model.dispatchTerminalInput(" D\r", pane->id());
    EXPECT_TRUE(screenShows(pane, "ADB"));
}

TEST_F(BroadcastTest, aSnippetWithVariablesWaitsForTheForm) {
    auto& model = makeModel();
    const auto pane = model.focusedPane();
    ASSERT_TRUE(waitForRunningPanes());
    const auto withVariable = snippet("Echo", "echo v-{{name}}-v", true);
    // A template with {{name}} is not sent. It waits as pendingRunSnippet until runPendingSnippet
    // supplies values.
    model.triggerSnippet(withVariable);
    EXPECT_EQ(model.pendingRunSnippet(), withVariable);
    // The value contains a carriage return. The expected output "v-okecho injected-v" shows that
    // character removed, so a value cannot end the line early and start a second command.
    model.runPendingSnippet({{"name", "ok\recho injected"}});
    EXPECT_EQ(model.pendingRunSnippet(), std::nullopt);
    EXPECT_TRUE(screenShows(pane, "v-okecho injected-v"));
}

TEST_F(BroadcastTest, broadcastSnippetsReportTheirTargetsInBothLanguages) {
    // The model starts in Turkish, so the broadcast and snippet messages below come out in Turkish
    // until setLanguage switches to English.
    auto& model = makeModel(vornkit::VornLanguage::tr);
    skipConfirmation(model);
    model.splitActiveTab(TerminalSplitMode::horizontal);
    ASSERT_TRUE(waitForRunningPanes());
    model.requestToggleBroadcast();
    EXPECT_EQ(toast(), "Toplu Yayın 2 terminal bölmesinde aktif");
    // With broadcast on, an auto-run snippet goes to every target pane. The message names the
    // snippet and the count (2), and each pane prints du-9 from $((3*3)).
    model.triggerSnippet(snippet("Disk usage", "echo du-$((3*3))", true));
    EXPECT_EQ(toast(), "'Disk usage' 2 bölmeye gönderildi");
    for (const auto& pane : model.allOpenPanes()) {
        EXPECT_TRUE(screenShows(pane, "du-9"));
    }
    model.setLanguage(vornkit::VornLanguage::en);
    // After the language switch, the same kind of send reports in English.
    model.triggerSnippet(snippet("Disk usage", "true", true));
    EXPECT_EQ(toast(), "Broadcast 'Disk usage' to 2 pane(s)");

    for (const auto& pane : model.allOpenPanes()) {
        pane->controller().terminate();
    }
    // Waits until no session runs while broadcast stays on.
    ASSERT_TRUE(m_port->pumpUntil([&] { return model.runningSessionCount() == 0; }));
    // With broadcast on and no running target, the snippet is refused with an error toast and no
    // tab is opened, unlike the single-pane case below.
    model.triggerSnippet(snippet("Disk usage", "true", true));
    EXPECT_EQ(toast(), "No running terminal panes to broadcast to.");
    EXPECT_TRUE(model.toastIsError());
    EXPECT_EQ(model.tabs().size(), 1u);
}

// A snippet aimed at an exited pane opens a new tab with a fresh shell and types the text there
// 350ms after the trigger, by the virtual clock.
TEST_F(BroadcastTest, aSnippetForAnExitedPaneIsTypedIntoAFreshShell350MillisecondsLater) {
    auto& model = makeModel();
    const auto exited = model.focusedPane();
    model.dispatchTerminalInput("exit\r", exited->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !exited->state().isRunning(); }));

    // Real time may pass while the shell starts; virtual time stands still until the test moves it.
    model.triggerSnippet(snippet("Late", "echo late-$((5*5))", true));
    // The trigger added a second tab and focused its new pane.
    ASSERT_EQ(model.tabs().size(), 2u);
    const auto fresh = model.focusedPane();
    ASSERT_NE(fresh, exited);
    // start is taken right after the trigger. Starting the shell does not move virtual time, so
    // the delay is counted from here.
    const auto start = m_port->now();
    ASSERT_TRUE(m_port->pumpUntil([&] { return fresh->state().isRunning(); }, false));
    // At 349ms the delayed write has not fired yet.
    m_port->advance(349ms);
    // Pumping drains pending output, so a write that fired early would show up in the search
    // below.
    m_port->pumpUntil([] { return false; }, false, 100ms);
    EXPECT_TRUE(fresh->controller().search("late-", true).empty());
    m_port->advance(1ms);
    // 349ms plus 1ms gives exactly the 350ms delay. The write fires on that last step, and the
    // shell prints late-25 from $((5*5)).
    EXPECT_EQ(m_port->now() - start, 350ms);
    EXPECT_TRUE(screenShows(fresh, "late-25"));
}

TEST_F(BroadcastTest, theDelayedSnippetIsDroppedWhenTheFreshShellIsNotRunning) {
    auto& model = makeModel();
    const auto exited = model.focusedPane();
    model.dispatchTerminalInput("exit\r", exited->id());
    ASSERT_TRUE(m_port->pumpUntil([&] { return !exited->state().isRunning(); }));
    model.triggerSnippet(snippet("Late", "echo dropped", true));
    const auto fresh = model.focusedPane();
    // The fresh shell is ended before the 350ms delay runs out.
    fresh->controller().terminate();
    ASSERT_TRUE(m_port->pumpUntil(
        [&] { return fresh->state().kind() == PTYSessionState::Kind::exited; }, false));
    m_port->advance(350ms); // the delayed write finds the shell ended and drops the text
    // The delayed write neither restarts the shell nor changes its exited state.
    EXPECT_EQ(fresh->state().kind(), PTYSessionState::Kind::exited);
}

} // namespace
} // namespace vornterm::testing
