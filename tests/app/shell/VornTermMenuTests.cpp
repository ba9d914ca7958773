// The "VornTerm" menu on a real studio model (real shells, offscreen Qt): each item reaches its
// operation, Clear Terminal also drops the pane's search hits, and the keys of the real menu bar
// work on a studio window.
#include "app/shell/VornTermMenu.h"
#include "app/ui/TermStudioWindow.h"
#include "kit/shell/VornAppMenuController.h"
#include "tests/app/shell/StudioMenuBar.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/kit/shell/FakeMenuBackend.h"

#include <QMenuBar>
#include <QTest>
#include <set>

namespace vornterm::testing {
namespace {

using Lines = std::vector<std::string>;

// Runs the menu configuration against a fake backend and counts the calls to the open-studio hook.
class VornTermMenuTest : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_controller = std::make_unique<vornkit::VornAppMenuController>(
            m_backend, makeVornTermMenuConfiguration(m_model, [this] { ++m_openStudioCalls; }, {}));
        // The bar reads "VornTerm", "Edit", "VornTerm", "Window", so index 2 is the second
        // "VornTerm" menu, the one tested here.
        m_menu = m_backend.bar[2];
    }
    void TearDown() override {
        m_controller.reset();
        StudioModelFixture::TearDown();
    }
    // Opens the menu before looking up the title, as a user would; a missing title fails the
    // assertion and returns from the helper without choosing.
    void choose(const std::string& title) {
        m_backend.open(m_menu);
        const auto item = m_backend.find(m_menu, title);
        ASSERT_TRUE(item) << title;
        m_backend.choose(*item);
    }

    vornkit::testing::FakeMenuBackend m_backend;
    std::unique_ptr<vornkit::VornAppMenuController> m_controller;
    vornkit::VornMenuHandle m_menu = 0;
    int m_openStudioCalls = 0;
};

TEST_F(VornTermMenuTest, ItemsKeysAndTitlesInBothLanguages) {
    EXPECT_EQ(m_backend.barTitles(), (Lines{"VornTerm", "Edit", "VornTerm", "Window"}));
    // In these lines "-" is a separator and keys in brackets are the item's shortcut; the last
    // item has its Ctrl+Alt+K in parentheses as part of the title.
    EXPECT_EQ(
        m_backend.lines(m_backend.open(m_menu)),
        (Lines{"New Local Shell Tab [Ctrl+Shift+T]", "Quick Connect Palette [Ctrl+Shift+P]", "-",
               "Split Pane Right [Ctrl+Shift+D]", "Split Pane Down [Ctrl+Shift+Alt+D]",
               "Close Focused Pane [Ctrl+Shift+W]", "-", "Enable Broadcast Input [Ctrl+Shift+B]",
               "Find in Terminal [Ctrl+Shift+F]", "Clear Terminal [Ctrl+Shift+K]", "-",
               "Toggle Sidebar [Ctrl+Shift+S]", "Open SFTP in VornFerry [Ctrl+Shift+E]",
               "Import ~/.ssh/config", "-", "Open Studio Window (Ctrl+Alt+K)"}));
    // The second line of the Window menu is Close Window with its own key.
    EXPECT_EQ(m_backend.lines(m_backend.bar[3])[1], "Close Window [Ctrl+Shift+Alt+W]");
    // After the language changes, opening the menu again gives Turkish titles with unchanged keys.
    m_model->setLanguage(vornkit::VornLanguage::tr);
    const Lines turkish = m_backend.lines(m_backend.open(m_menu));
    EXPECT_EQ(turkish.front(), "Yeni Yerel Kabuk Sekmesi [Ctrl+Shift+T]");
    EXPECT_EQ(turkish.back(), "Stüdyo Penceresini Aç (Ctrl+Alt+K)");
    // bar[0] is the first "VornTerm" menu, whose last item is Quit.
    EXPECT_EQ(m_backend.lines(m_backend.open(m_backend.bar[0])).back(),
              "VornTerm Uygulamasından Çık [Ctrl+Shift+Q]");
}

TEST_F(VornTermMenuTest, ItemsCallTheirOperations) {
    ASSERT_TRUE(allPanesRunning());
    choose("New Local Shell Tab");
    EXPECT_EQ(m_model->tabs().size(), 2u);
    // A new tab also calls the open-studio hook, so the window shows the tab.
    EXPECT_EQ(m_openStudioCalls, 1);

    choose("Split Pane Right");
    ASSERT_NE(m_model->activeTab(), nullptr);
    EXPECT_NE(m_model->activeTab()->secondaryPane, nullptr);
    choose("Close Focused Pane");
    EXPECT_EQ(m_model->activeTab()->secondaryPane, nullptr);

    choose("Quick Connect Palette");
    EXPECT_TRUE(m_model->isQuickConnectPresented());
    // Opening the palette calls the hook a second time; choosing the same item again closes it.
    EXPECT_EQ(m_openStudioCalls, 2);
    choose("Quick Connect Palette");
    EXPECT_FALSE(m_model->isQuickConnectPresented());

    const bool sidebar = m_model->isSidebarVisible();
    choose("Toggle Sidebar");
    EXPECT_NE(m_model->isSidebarVisible(), sidebar);
    const bool find = m_model->isFindBarPresented();
    choose("Find in Terminal");
    EXPECT_NE(m_model->isFindBarPresented(), find);

    // Turning on broadcast may first ask for confirmation, which is accepted here when it is
    // shown.
    choose("Enable Broadcast Input");
    if (m_model->isBroadcastConfirmPresented()) {
        m_model->enableBroadcastConfirmed();
    }
    EXPECT_TRUE(m_model->isBroadcastEnabled());
    m_backend.open(m_menu);
    // While broadcast is on, the item's title flips to the disable wording.
    EXPECT_TRUE(m_backend.find(m_menu, "Disable Broadcast Input"));

    choose("Open Studio Window (Ctrl+Alt+K)");
    // The count reaches 4 only if the items before this one called the open-studio hook three
    // times.
    EXPECT_EQ(m_openStudioCalls, 4);
}

TEST_F(VornTermMenuTest, ClearTerminalClearsTheScreenAndItsSearchHits) {
    ASSERT_TRUE(allPanesRunning());
    const auto pane = m_model->focusedPane();
    ASSERT_TRUE(pane);
    // $((6*7)) keeps the echoed command line from containing the marker; only the shell's output
    // shows "vorn-marker-42".
    m_model->dispatchTerminalInput("echo vorn-marker-$((6*7))\r", pane->id());
    ASSERT_TRUE(pumpUntil([&] {
        // Output arrives asynchronously, so the search is repeated on every pump until it finds
        // the marker.
        pane->updateSearch("vorn-marker-42");
        return !pane->searchMatches().empty();
    }));
    // Moves the active match off its first position so that a reset to 0 can be seen.
    pane->nextSearchMatch();
    choose("Clear Terminal");
    EXPECT_TRUE(pane->searchMatches().empty());
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u);
    // The screen no longer shows the output.
    ASSERT_TRUE(pumpUntil([&] {
        // Searches again until the screen no longer shows the output, then clears the query so the
        // pane is left without a search.
        pane->updateSearch("vorn-marker-42");
        const bool gone = pane->searchMatches().empty();
        pane->updateSearch("");
        return gone;
    }));
}

// Uses a real studio window with the program's real Qt menu bar, so keys go through Qt's shortcut
// handling.
class VornTermMenuKeysTest : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
        // The menu bar is created after the window it attaches to and destroyed before it in
        // TearDown.
        m_menuBar = std::make_unique<StudioMenuBar>(m_model, *m_window);
        m_window->show();
        m_window->activateWindow();
        // Key clicks reach shortcuts only in an active window, so setup waits for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    void TearDown() override {
        m_menuBar.reset();
        m_window.reset();
        StudioModelFixture::TearDown();
    }

    std::unique_ptr<TermStudioWindow> m_window;
    std::unique_ptr<StudioMenuBar> m_menuBar;
};

// Qt treats '&' in action text as the mnemonic marker, so a literal ampersand must appear as "&&".
TEST_F(VornTermMenuKeysTest, AnAmpersandInATitleIsShownAsItselfNotAsAMnemonic) {
    bool found = false;
    for (const QAction* action : m_window->menuBar()->findChildren<QAction*>()) {
        if (action->text().startsWith(QStringLiteral("Send Feedback"))) {
            found = true;
            EXPECT_EQ(action->text(), QStringLiteral("Send Feedback && Ideas…"));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(VornTermMenuKeysTest, EachKeyIsDefinedOnceAndReachesItsOperation) {
    // Qt fires neither of two equal shortcuts, so no window action may repeat a menu key.
    std::set<QString> menuKeys;
    // Each shortcut on a menu action is gathered; inserting one already present fails the test.
    for (const QAction* action : m_window->menuBar()->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty()) {
            EXPECT_TRUE(menuKeys.insert(action->shortcut().toString()).second)
                << action->shortcut().toString().toStdString() << " is on two menu items";
        }
    }
    // Makes sure the gathered set is not empty, which would let the next check pass with no keys
    // collected.
    ASSERT_TRUE(menuKeys.contains(QStringLiteral("Ctrl+Shift+T")));
    for (const QAction* action : m_window->actions()) {
        EXPECT_FALSE(menuKeys.contains(action->shortcut().toString()))
            << action->shortcut().toString().toStdString() << " is on the window and a menu";
    }

    ASSERT_TRUE(allPanesRunning());
    // True when the tab at index exists and is the active tab.
    const auto activeIs = [this](std::size_t index) {
        return m_model->tabs().size() > index &&
               m_model->activeTabID() == m_model->tabs()[index].id;
    };
    // True when the active tab is split in the given mode and actually has a second pane.
    const auto split = [this](TerminalSplitMode mode) {
        return m_model->activeTab() && m_model->activeTab()->splitMode == mode &&
               m_model->activeTab()->secondaryPane;
    };
    // In order: each step starts from the state the previous one left. The palette and find
    // bar take the focus, so they come last.
    const struct {
        const char* keys;
        std::function<bool()> done;
    } cases[] = {
        {"Ctrl+Shift+T", [&] { return m_model->tabs().size() == 2 && activeIs(1); }},
        {"Ctrl+Shift+Alt+D", [&] { return split(TerminalSplitMode::vertical); }},
        {"Ctrl+PgUp", [&] { return activeIs(0); }},
        {"Ctrl+Shift+D", [&] { return split(TerminalSplitMode::horizontal); }},
        {"Ctrl+Shift+W",
         [&] { return m_model->activeTab() && !m_model->activeTab()->secondaryPane; }},
        {"Ctrl+PgDown", [&] { return activeIs(1); }},
        {"Ctrl+Shift+S", [&] { return !m_model->isSidebarVisible(); }},
        {"Ctrl+Shift+B", [&] { return m_model->isBroadcastEnabled(); }},
        {"Ctrl+Shift+F", [&] { return m_model->isFindBarPresented(); }},
        {"Ctrl+Shift+P", [&] { return m_model->isQuickConnectPresented(); }},
    };
    for (const auto& c : cases) {
        // Takes the first key combination of the parsed sequence; each string here is a single
        // combination.
        const QKeyCombination key = QKeySequence::fromString(QString::fromUtf8(c.keys))[0];
        // The key goes to whatever holds focus, such as a terminal view, and to the window when
        // nothing does.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        // Each step is given up to 3000 ms to reach its expected state.
        EXPECT_TRUE(pumpUntil(c.done, 3000)) << c.keys << " did nothing";
    }
}

} // namespace
} // namespace vornterm::testing
