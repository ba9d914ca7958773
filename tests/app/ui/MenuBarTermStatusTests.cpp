// The tray icon's render rules and context menu as data: symbol colour, badge, tool tip and the
// menu's items in both languages.
#include "app/ui/tray/MenuBarTermContextMenuItems.h"
#include "app/ui/tray/MenuBarTermStatusRendering.h"

#include <gtest/gtest.h>

namespace vornterm {
namespace {

using vornkit::VornLanguage;

// Each case feeds make() a session count, a tunnel count, the broadcast flag and a language.
// Broadcast takes the tint over tunnels, as in case three, yet the badge and title still come from
// the tunnel count. Semibold is expected whenever broadcast is on or any tunnel runs. The tool tip
// counts sessions as PTY and switches only its last word for Turkish.
TEST(MenuBarTermStatusRendering, FollowsBroadcastTunnelsAndLanguage) {
    struct Case {
        const char* name;
        std::size_t sessions;
        std::size_t tunnels;
        bool broadcast;
        VornLanguage language;
        MenuBarTermStatusTint tint;
        bool semibold;
        const char* description;
        const char* badge;
        const char* title;
        const char* toolTip;
    };
    using T = MenuBarTermStatusTint;
    // The last case shows two different limits. With 140 tunnels the badge is cut to "99+" so it
    // stays three characters, while the title keeps the full " 140T".
    const Case cases[] = {
        {"idle", 2, 0, false, VornLanguage::en, T::monochrome, false, "VornTerm", "", "",
         "VornTerm · 2 PTY · 0 Tunnels (Ctrl+Alt+K)"},
        {"one tunnel", 1, 1, false, VornLanguage::en, T::tunnelsActive, true,
         "VornTerm Tunnels Active", "1", " 1T", "VornTerm · 1 PTY · 1 Tunnels (Ctrl+Alt+K)"},
        {"broadcast wins over tunnels", 3, 2, true, VornLanguage::en, T::broadcast, true,
         "VornTerm Broadcast", "2", " 2T", "VornTerm · 3 PTY · 2 Tunnels (Ctrl+Alt+K)"},
        {"broadcast alone", 0, 0, true, VornLanguage::tr, T::broadcast, true, "VornTerm Broadcast",
         "", "", "VornTerm · 0 PTY · 0 Tünel (Ctrl+Alt+K)"},
        {"Turkish with tunnels", 4, 12, false, VornLanguage::tr, T::tunnelsActive, true,
         "VornTerm Tunnels Active", "12", " 12T", "VornTerm · 4 PTY · 12 Tünel (Ctrl+Alt+K)"},
        {"badge caps at three characters", 1, 140, false, VornLanguage::en, T::tunnelsActive, true,
         "VornTerm Tunnels Active", "99+", " 140T", "VornTerm · 1 PTY · 140 Tunnels (Ctrl+Alt+K)"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE puts the case name into any failure, because one loop checks every case.
        SCOPED_TRACE(c.name);
        const auto r =
            MenuBarTermStatusRendering::make(c.sessions, c.tunnels, c.broadcast, c.language);
        EXPECT_EQ(r.tint, c.tint);
        EXPECT_EQ(r.semibold, c.semibold);
        EXPECT_EQ(r.accessibilityDescription, c.description);
        EXPECT_EQ(r.badgeText, c.badge);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.toolTip, c.toolTip);
    }
    // color() gives no value with neither broadcast nor tunnels, so the symbol keeps the panel's
    // own colour. Broadcast and tunnels each give their own RGB fractions. The tunnel fractions
    // match those the icon test in the widget tests expects on the drawn symbol.
    EXPECT_EQ(MenuBarTermStatusRendering::make(0, 0, false, VornLanguage::en).color(),
              std::nullopt);
    EXPECT_EQ(MenuBarTermStatusRendering::make(0, 0, true, VornLanguage::en).color(),
              (std::array<double, 3>{1.0, 0.72, 0.3}));
    EXPECT_EQ(MenuBarTermStatusRendering::make(0, 1, false, VornLanguage::en).color(),
              (std::array<double, 3>{0.486, 0.643, 1.0}));
}

// Only name, hostname, user and port vary, because those are what a host's menu title shows. Every
// other field is fixed, and each call gets a fresh id.
SSHHostProfile host(std::string name, std::string hostname, std::string user, int port) {
    return SSHHostProfile(TermUUID::generate(), std::move(name), std::move(hostname), port,
                          std::move(user), "", "", "", {}, false, 0, SSHHostColorTag::cyan, "",
                          false);
}

SSHTunnelRule tunnel(std::string name, int localPort) {
    return SSHTunnelRule(TermUUID::generate(), std::move(name), TermUUID::generate(),
                         SSHTunnelKind::local, "127.0.0.1", localPort, "db.internal", 5432, true);
}

// Titles of a menu, with submenus as "title[child|child]" and separators as "-".
std::vector<std::string> outline(const std::vector<MenuBarTermMenuItem>& items) {
    std::vector<std::string> lines;
    for (const auto& item : items) {
        std::string line = item.kind == MenuBarTermMenuItem::Kind::separator ? "-" : item.title;
        if (!item.children.empty()) {
            line += "[";
            for (std::size_t i = 0; i < item.children.size(); ++i) {
                // A child without a tag prints "#99", so a missing tag shows up in the outline
                // instead of vanishing. Only one level of children is walked.
                line += (i ? "|" : "") + item.children[i].title + "#" +
                        std::to_string(item.children[i].tag.value_or(99));
            }
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(MenuBarTermContextMenuItems, EmptyLibraryInBothLanguages) {
    const std::vector<SSHHostProfile> hosts;
    const std::vector<SSHTunnelRule> tunnels;
    // With no hosts and no tunnels, neither submenu appears and six entries remain. The fourth
    // argument is the current hidden state: false offers "Hide", and true, in the Turkish run,
    // offers the "Göster" (show) wording. The status function is left empty because there are no
    // tunnels to ask about.
    EXPECT_EQ(outline(menuBarTermContextMenuItems({hosts, tunnels, {}, false, VornLanguage::en})),
              (std::vector<std::string>{"New Local Shell", "-", "Open VornTerm Studio (Ctrl+Alt+K)",
                                        "Hide Taskbar Entry", "-", "Quit VornTerm"}));
    const auto turkish = menuBarTermContextMenuItems({hosts, tunnels, {}, true, VornLanguage::tr});
    EXPECT_EQ(outline(turkish), (std::vector<std::string>{
                                    "Yeni Yerel Kabuk", "-", "VornTerm Stüdyoyu Aç (Ctrl+Alt+K)",
                                    "Görev Çubuğu Girdisini Göster", "-", "VornTerm'den Çık"}));
    // Quit stays the last item and carries its shortcut in either language.
    EXPECT_EQ(turkish.back().action, MenuBarTermMenuItem::Action::quit);
    EXPECT_EQ(turkish.back().shortcut, "Ctrl+Shift+Q");
}

TEST(MenuBarTermContextMenuItems, HostsAndTunnelsCarryTheirIndexAndState) {
    const std::vector<SSHHostProfile> hosts = {host("web", "web.example", "deploy", 22),
                                               host("db", "10.0.0.5", "", 2222)};
    const std::vector<SSHTunnelRule> tunnels = {tunnel("pg", 15432), tunnel("cache", 16379),
                                                tunnel("old", 17000)};
    // Maps each rule by name to a status: active, connecting and error. The outline expects "●"
    // for both active and connecting, and "○" for the error.
    const auto status = [&](const SSHTunnelRule& rule) {
        if (rule.name == "pg") {
            return SSHTunnelStatus::active(42, {});
        }
        if (rule.name == "cache") {
            return SSHTunnelStatus::connecting();
        }
        return SSHTunnelStatus::error("Permission denied (publickey).");
    };
    // The language is Turkish, but host and tunnel labels come out untranslated. A host shows
    // "user@hostname" when it has a user, and "hostname:port" when it has none. Each child's tag
    // is its index in the input list: 0 and 1 for hosts, 0 to 2 for tunnels.
    const auto items =
        menuBarTermContextMenuItems({hosts, tunnels, status, false, VornLanguage::tr});
    EXPECT_EQ(outline(items), (std::vector<std::string>{
                                  "Yeni Yerel Kabuk",
                                  "SSH Sunucuları[web (deploy@web.example)#0|db (10.0.0.5:2222)#1]",
                                  "Port Tünelleri[● pg (127.0.0.1:15432 → db.internal:5432)#0|"
                                  "● cache (127.0.0.1:16379 → db.internal:5432)#1|"
                                  "○ old (127.0.0.1:17000 → db.internal:5432)#2]",
                                  "-", "VornTerm Stüdyoyu Aç (Ctrl+Alt+K)",
                                  "Görev Çubuğu Girdisini Gizle", "-", "VornTerm'den Çık"}));
    // items[1] is the hosts submenu and items[2] the tunnels submenu, because the empty-library
    // layout only inserts them after the first entry.
    EXPECT_EQ(items[1].children[1].action, MenuBarTermMenuItem::Action::connectHost);
    EXPECT_EQ(items[2].children[2].action, MenuBarTermMenuItem::Action::toggleTunnel);
}

} // namespace
} // namespace vornterm
