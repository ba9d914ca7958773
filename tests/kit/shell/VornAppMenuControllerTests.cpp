// The main menu's composition and open-time rules, on a recording back end.
#include "kit/shell/VornAppMenuController.h"
#include "kit/shell/VornLinuxShortcut.h"
#include "kit/text/VornLanguage.h"
#include "tests/kit/shell/FakeMenuBackend.h"
#include "tests/kit/text/TextTestEnvironment.h"

#include <gtest/gtest.h>

namespace vornkit {
namespace {

using testing::FakeMenuBackend;
using Lines = std::vector<std::string>;
using namespace VornKeyModifier;

class MenuControllerTest : public ::testing::Test {
protected:
    // The language callback reads m_language on every call, so tests can switch languages after
    // the controller is built.
    VornAppMenuConfiguration configuration() {
        VornAppMenuConfiguration c;
        c.appName = "VornTerm";
        c.language = [this] { return m_language; };
        c.closeWindowKeyEquivalent = "w";
        c.closeWindowModifiers = command | shift;
        c.versionText = "1.0.0 (58)";
        return c;
    }
    VornAppMenuController& build(VornAppMenuConfiguration c) {
        // m_backend is declared before m_controller, so the controller is destroyed while the back
        // end it was given still exists.
        m_controller = std::make_unique<VornAppMenuController>(m_backend, std::move(c));
        return *m_controller;
    }

    testing::ScopedEnvironment m_environment;
    VornLanguage m_language = VornLanguage::en;
    FakeMenuBackend m_backend;
    std::unique_ptr<VornAppMenuController> m_controller;
};

TEST_F(MenuControllerTest, FrameWithoutSettingsFileItemsOrOverrides) {
    build(configuration());
    EXPECT_EQ(m_backend.barTitles(), (Lines{"VornTerm", "Edit", "Window"}));
    // Command alone shows as Ctrl+Shift, and Command with Shift adds Alt, as the Hide and Hide
    // Others lines show.
    EXPECT_EQ(
        m_backend.lines(m_backend.open("VornTerm")),
        (Lines{"Send Feedback & Ideas…", "-", "Hide VornTerm [Ctrl+Shift+H]",
               "Hide Others [Ctrl+Shift+Alt+H]", "Show All", "-", "Quit VornTerm [Ctrl+Shift+Q]"}));
    EXPECT_EQ(m_backend.lines(m_backend.open("Edit")),
              (Lines{"Undo [Ctrl+Shift+Z]", "Redo [Ctrl+Shift+Alt+Z]", "-", "Cut [Ctrl+Shift+X]",
                     "Copy [Ctrl+Shift+C]", "Paste [Ctrl+Shift+V]", "Select All [Ctrl+Shift+A]"}));
    EXPECT_EQ(m_backend.lines(m_backend.open("Window")),
              (Lines{"Minimize [Ctrl+Shift+M]", "Close Window [Ctrl+Shift+W]", "-",
                     "Bring All to Front"}));
    // The controller hands its Window menu to the back end as the windows menu.
    EXPECT_EQ(m_backend.windowsMenu, m_controller->windowsMenu());
}

TEST_F(MenuControllerTest, SettingsFileMenuCustomMenusAndDuplicateAppearOnlyWhenGiven) {
    std::vector<std::string> ran;
    auto c = configuration();
    c.onOpenSettings = [&] { ran.push_back("settings"); };
    c.fileMenuItems.push_back(VornMenuElement::item([] { return std::string("Open…"); }, "o",
                                                    command, [&] { ran.push_back("open"); }));
    c.customMenus.push_back(
        VornCustomMenu{[] { return std::string("Studio"); },
                       {VornMenuElement::item([] { return std::string("Close Pane"); }, "w",
                                              command, [&] { ran.push_back("close pane"); })}});
    VornEditMenuOverrides overrides;
    overrides.duplicate = [&] { ran.push_back("duplicate"); };
    overrides.undo = [&] { ran.push_back("undo"); };
    bool canUndo = false;
    overrides.canUndo = [&] { return canUndo; };
    c.editOverrides = overrides;
    build(std::move(c));

    EXPECT_EQ(m_backend.barTitles(), (Lines{"VornTerm", "File", "Edit", "Studio", "Window"}));
    const auto app = m_backend.open("VornTerm");
    // The settings item keeps plain Ctrl because its key is ','.
    EXPECT_EQ(m_backend.lines(app)[0], "Settings… [Ctrl+,]");
    EXPECT_EQ(m_backend.lines(app)[1], "-");
    m_backend.choose(*m_backend.find(app, "Settings…"));

    const auto edit = m_backend.open("Edit");
    EXPECT_EQ(m_backend.lines(edit)[6], "Duplicate [Ctrl+Shift+D]");
    const auto undo = *m_backend.find(edit, "Undo");
    // canUndo is still false, so Undo starts disabled. Enabled states are read again only when the
    // menu opens, which is why it is reopened after canUndo changes.
    EXPECT_FALSE(m_backend.items[undo].enabled);
    canUndo = true;
    m_backend.open(edit);
    EXPECT_TRUE(m_backend.items[undo].enabled);
    // The chosen Undo runs the override and records "undo" instead of reaching the platform.
    m_backend.choose(undo);
    // Without an override the item goes to the platform's standard action.
    m_backend.choose(*m_backend.find(edit, "Copy"));
    EXPECT_EQ(m_backend.standardActions, std::vector{VornStandardAction::copy});

    // The custom menu's plain Ctrl+Shift+W pushes Close Window to Ctrl+Shift+Alt+W.
    EXPECT_EQ(m_backend.lines(m_backend.open("Studio")), (Lines{"Close Pane [Ctrl+Shift+W]"}));
    // Close Window asks for Command+Shift+W. Once the custom menu uses plain Command+W, Close
    // Window takes the Alt form; in the frame test it was plain Ctrl+Shift+W.
    EXPECT_EQ(m_backend.lines(m_backend.open("Window"))[1], "Close Window [Ctrl+Shift+Alt+W]");
    // Only the items actually chosen appear here; the file item, the custom item and Duplicate
    // were never chosen.
    EXPECT_EQ(ran, (std::vector<std::string>{"settings", "undo"}));
}

TEST_F(MenuControllerTest, CloseWindowWithoutKeyHasNoShortcut) {
    auto c = configuration();
    c.closeWindowKeyEquivalent.clear();
    build(std::move(c));
    // An empty key gives the item no shortcut text at all.
    EXPECT_EQ(m_backend.lines(m_backend.open("Window"))[1], "Close Window");
}

TEST_F(MenuControllerTest, TitlesFollowTheLanguageEachTimeAMenuOpens) {
    build(configuration());
    const auto app = m_backend.bar[0];
    m_language = VornLanguage::tr;
    // Titles are rebuilt only when a menu opens. The next check reads the first line without
    // reopening, because this open already refreshed the whole menu.
    EXPECT_EQ(m_backend.lines(m_backend.open(app)).back(),
              "VornTerm Uygulamasından Çık [Ctrl+Shift+Q]");
    EXPECT_EQ(m_backend.lines(app)[0], "Geri Bildirim & Fikir Gönder…");
    // The bar's own titles change without opening anything.
    m_controller->refreshMenuBarTitles();
    EXPECT_EQ(m_backend.barTitles(), (Lines{"VornTerm", "Düzen", "Pencere"}));
    m_language = VornLanguage::en;
    // Switching back restores the English titles on the next opening.
    EXPECT_EQ(m_backend.lines(m_backend.open(app)).back(), "Quit VornTerm [Ctrl+Shift+Q]");
}

TEST_F(MenuControllerTest, HiddenAndEnabledRulesOfBoundItems) {
    bool hidden = true;
    bool enabled = false;
    int runs = 0;
    VornMenuElement::Item conditional;
    conditional.title = [] { return std::string("Conditional"); };
    conditional.isHidden = [&] { return hidden; };
    conditional.isEnabled = [&] { return enabled; };
    conditional.action = [&] { ++runs; };
    VornMenuElement::Item editing;
    editing.title = [] { return std::string("Run Snippet"); };
    editing.skipWhenEditingText = true;
    editing.action = [&] { ++runs; };
    auto c = configuration();
    c.customMenus.push_back(VornCustomMenu{[] { return std::string("Studio"); },
                                           {VornMenuElement::item(conditional),
                                            VornMenuElement::divider([&] { return hidden; }),
                                            VornMenuElement::item(editing)}});
    build(std::move(c));
    const auto menu = m_backend.open("Studio");
    // The divider keeps index 1 in the item list even while it is hidden, so the items of interest
    // are at 0 and 2.
    const auto conditionalItem = m_backend.menus[menu].items[0];
    const auto editingItem = m_backend.menus[menu].items[2];

    struct Case {
        bool hidden, enabled, editingText;
        Lines lines;
        bool conditionalEnabled, editingEnabled;
    };
    const Case cases[] = {
        {true, true, false, {"Run Snippet"}, false, true},
        {false, false, false, {"Conditional", "-", "Run Snippet"}, false, true},
        {false, true, false, {"Conditional", "-", "Run Snippet"}, true, true},
        {false, true, true, {"Conditional", "-", "Run Snippet"}, true, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(::testing::Message()
                     << testCase.hidden << testCase.enabled << testCase.editingText);
        hidden = testCase.hidden;
        enabled = testCase.enabled;
        m_backend.editingText = testCase.editingText;
        m_backend.open(menu);
        EXPECT_EQ(m_backend.lines(menu), testCase.lines);
        EXPECT_EQ(m_backend.items[conditionalItem].enabled, testCase.conditionalEnabled);
        EXPECT_EQ(m_backend.items[editingItem].enabled, testCase.editingEnabled);
    }
}

TEST_F(MenuControllerTest, LanguageSubmenuMarksTheStoredChoiceAndIsRebuiltOnOpening) {
    std::vector<VornLanguage> selected;
    m_environment.setLocale({{"LANG", "tr_TR.UTF-8"}});
    auto c = configuration();
    c.languageMenu = VornMenuElement::languageSubmenu(
        [] { return VornLanguage::en; }, [&](VornLanguage l) { selected.push_back(l); });
    build(std::move(c));
    const auto app = m_backend.open("VornTerm");
    // Index 0 of the app menu is the feedback item, which puts the language submenu at index 1.
    const auto submenuItem = m_backend.menus[app].items[1];
    const auto languages = m_backend.items[submenuItem].submenu;
    // Each call reopens the submenu, so it is rebuilt and shows the mark for the latest choice.
    const auto checked = [&] {
        Lines marked;
        for (const auto& line : m_backend.lines(m_backend.open(languages))) {
            if (line.starts_with("✓ ")) {
                marked.push_back(line);
            }
        }
        return marked;
    };
    EXPECT_EQ(m_backend.lines(app)[1], "Language >");
    EXPECT_EQ(checked(), (Lines{"✓ System Language (Türkçe)"}));
    // The submenu shows one line per language plus two more lines.
    EXPECT_EQ(m_backend.lines(languages).size(), 2 + VornLanguage::kCaseCount);

    // Choosing a language stores its code and passes that language to the callback.
    m_backend.choose(*m_backend.find(languages, "Deutsch (German)"));
    EXPECT_EQ(checked(), (Lines{"✓ Deutsch (German)"}));
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "de");

    // Choosing System stores "system", and the callback receives tr, the language that the LANG
    // setting resolves to.
    m_backend.choose(*m_backend.find(languages, "System Language (Türkçe)"));
    EXPECT_EQ(checked(), (Lines{"✓ System Language (Türkçe)"}));
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(selected, (std::vector<VornLanguage>{VornLanguage::de, VornLanguage::tr}));
}

TEST_F(MenuControllerTest, ItemsOfARebuiltSubmenuNoLongerRun) {
    int generation = 0;
    std::vector<int> ran;
    auto c = configuration();
    c.customMenus.push_back(VornCustomMenu{
        [] { return std::string("Studio"); },
        {VornMenuElement::submenu([] { return std::string("Hosts"); },
                                  [&] {
                                      // Each build of the submenu increments generation, and the
                                      // lambda below captures g by value. Each build's item
                                      // therefore reports and records its own number.
                                      const int g = ++generation;
                                      return std::vector{VornMenuElement::item(
                                          [g] { return "host " + std::to_string(g); }, "", 0,
                                          [&ran, g] { ran.push_back(g); })};
                                  })}});
    build(std::move(c));
    const auto studio = m_backend.open("Studio");
    const auto hosts = m_backend.items[m_backend.menus[studio].items[0]].submenu;
    // By the time Studio is open, Hosts already holds the generation-1 item. Opening Hosts
    // rebuilds it as generation 2.
    const auto first = m_backend.menus[hosts].items[0];
    m_backend.open(hosts);
    EXPECT_EQ(m_backend.lines(hosts), (Lines{"host 2"}));
    m_backend.choose(first); // a stale item from before the rebuild
    m_backend.choose(m_backend.menus[hosts].items[0]);
    // Only the current item ran. Choosing the stale handle did nothing, even though the fake
    // passed it on.
    EXPECT_EQ(ran, std::vector{2});
}

TEST_F(MenuControllerTest, FeedbackOpensThePageWithNameVersionAndLanguage) {
    build(configuration());
    m_language = VornLanguage::ptBR;
    const auto app = m_backend.open("VornTerm");
    m_backend.choose(m_backend.menus[app].items[0]);
    // The version's space and parentheses are percent-encoded, and the language is given in its
    // hyphenated form, pt-BR.
    EXPECT_EQ(m_backend.openedURLs,
              std::vector<std::string>{
                  "https://marowen.com/feedback?app=VornTerm&version=1.0.0%20%2858%29&lang=pt-BR"});
}

TEST(VornLinuxShortcutTest, CommandShortcutsTakeTheTerminalFriendlyForm) {
    // Keys in this set are used elsewhere with plain Command, so their Command+Shift forms add Alt
    // to stay distinct.
    const std::set<std::string> plain{"d", "w", "h"};
    struct Case {
        const char* key;
        std::uint32_t modifiers;
        const char* expected;
    };
    // Command becomes Ctrl+Shift, and a Control added to Command folds into it. Option becomes
    // Alt. ',' keeps plain Ctrl, and without Command no Shift is added. An empty key gives an
    // empty shortcut.
    const Case cases[] = {
        {"t", command, "Ctrl+Shift+T"},
        {"d", command | shift, "Ctrl+Shift+Alt+D"},
        {"p", command | shift, "Ctrl+Shift+P"},
        {"s", command | control, "Ctrl+Shift+S"},
        {"h", command | option, "Ctrl+Shift+Alt+H"},
        {",", command, "Ctrl+,"},
        {"k", control | option, "Ctrl+Alt+K"},
        {"", command, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(vornLinuxShortcut(c.key, c.modifiers, plain), c.expected);
    }
}

} // namespace
} // namespace vornkit
