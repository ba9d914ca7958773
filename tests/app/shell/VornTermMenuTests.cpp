// The "VornTerm" menu on a real studio model (real shells, offscreen Qt): each item reaches its
// operation, and Clear Terminal also drops the pane's search hits.
#include "app/shell/VornTermMenu.h"
#include "kit/shell/VornAppMenuController.h"
#include "tests/app/ui/StudioTestSupport.h"
#include "tests/kit/shell/FakeMenuBackend.h"

namespace vornterm::testing {
namespace {

using Lines = std::vector<std::string>;

class VornTermMenuTest : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        vornkit::VornAppMenuConfiguration c;
        c.appName = "VornTerm";
        c.language = [this] { return m_model->language(); };
        c.customMenus.push_back(makeVornTermMenu(m_model, [this] { ++m_openStudioCalls; }));
        c.closeWindowKeyEquivalent = "w";
        c.closeWindowModifiers =
            vornkit::VornKeyModifier::command | vornkit::VornKeyModifier::shift;
        m_controller = std::make_unique<vornkit::VornAppMenuController>(m_backend, std::move(c));
        m_menu = m_backend.bar[2];
    }
    void TearDown() override {
        m_controller.reset();
        StudioModelFixture::TearDown();
    }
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
    EXPECT_EQ(
        m_backend.lines(m_backend.open(m_menu)),
        (Lines{"New Local Shell Tab [Ctrl+Shift+T]", "Quick Connect Palette [Ctrl+Shift+P]", "-",
               "Split Pane Right [Ctrl+Shift+D]", "Split Pane Down [Ctrl+Shift+Alt+D]",
               "Close Focused Pane [Ctrl+Shift+W]", "-", "Enable Broadcast Input [Ctrl+Shift+B]",
               "Find in Terminal [Ctrl+Shift+F]", "Clear Terminal [Ctrl+Shift+K]", "-",
               "Toggle Sidebar [Ctrl+Shift+S]", "Open SFTP in VornFerry [Ctrl+Shift+E]",
               "Import ~/.ssh/config", "-", "Open Studio Window (Ctrl+Alt+K)"}));
    EXPECT_EQ(m_backend.lines(m_backend.bar[3])[1], "Close Window [Ctrl+Shift+Alt+W]");
    m_model->setLanguage(vornkit::VornLanguage::tr);
    const Lines turkish = m_backend.lines(m_backend.open(m_menu));
    EXPECT_EQ(turkish.front(), "Yeni Yerel Kabuk Sekmesi [Ctrl+Shift+T]");
    EXPECT_EQ(turkish.back(), "Stüdyo Penceresini Aç (Ctrl+Alt+K)");
    EXPECT_EQ(m_backend.lines(m_backend.open(m_backend.bar[0])).back(),
              "VornTerm Uygulamasından Çık [Ctrl+Shift+Q]");
}

TEST_F(VornTermMenuTest, ItemsCallTheirOperations) {
    ASSERT_TRUE(allPanesRunning());
    choose("New Local Shell Tab");
    EXPECT_EQ(m_model->tabs().size(), 2u);
    EXPECT_EQ(m_openStudioCalls, 1);

    choose("Split Pane Right");
    ASSERT_NE(m_model->activeTab(), nullptr);
    EXPECT_NE(m_model->activeTab()->secondaryPane, nullptr);
    choose("Close Focused Pane");
    EXPECT_EQ(m_model->activeTab()->secondaryPane, nullptr);

    choose("Quick Connect Palette");
    EXPECT_TRUE(m_model->isQuickConnectPresented());
    EXPECT_EQ(m_openStudioCalls, 2);
    choose("Quick Connect Palette");
    EXPECT_FALSE(m_model->isQuickConnectPresented());

    const bool sidebar = m_model->isSidebarVisible();
    choose("Toggle Sidebar");
    EXPECT_NE(m_model->isSidebarVisible(), sidebar);
    const bool find = m_model->isFindBarPresented();
    choose("Find in Terminal");
    EXPECT_NE(m_model->isFindBarPresented(), find);

    choose("Enable Broadcast Input");
    if (m_model->isBroadcastConfirmPresented()) {
        m_model->enableBroadcastConfirmed();
    }
    EXPECT_TRUE(m_model->isBroadcastEnabled());
    m_backend.open(m_menu);
    EXPECT_TRUE(m_backend.find(m_menu, "Disable Broadcast Input"));

    choose("Open Studio Window (Ctrl+Alt+K)");
    EXPECT_EQ(m_openStudioCalls, 4);
}

TEST_F(VornTermMenuTest, ClearTerminalClearsTheScreenAndItsSearchHits) {
    ASSERT_TRUE(allPanesRunning());
    const auto pane = m_model->focusedPane();
    ASSERT_TRUE(pane);
    m_model->dispatchTerminalInput("echo vorn-marker-$((6*7))\r", pane->id());
    ASSERT_TRUE(pumpUntil([&] {
        pane->updateSearch("vorn-marker-42");
        return !pane->searchMatches().empty();
    }));
    pane->nextSearchMatch();
    choose("Clear Terminal");
    EXPECT_TRUE(pane->searchMatches().empty());
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u);
    // The screen no longer shows the output.
    ASSERT_TRUE(pumpUntil([&] {
        pane->updateSearch("vorn-marker-42");
        const bool gone = pane->searchMatches().empty();
        pane->updateSearch("");
        return gone;
    }));
}

} // namespace
} // namespace vornterm::testing
