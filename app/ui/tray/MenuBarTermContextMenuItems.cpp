// Items of the tray icon's context menu.
#include "app/ui/tray/MenuBarTermContextMenuItems.h"

#include "kit/text/VornText.h"

namespace vornterm {

// Builds the whole menu as fresh values on every call and keeps no state: New Local Shell, then an
// SSH Hosts submenu and a Port Tunnels submenu only when their lists are non-empty, a separator,
// the studio and taskbar items, another separator and Quit. With no hosts and no tunnels the
// result has six entries.
std::vector<MenuBarTermMenuItem>
menuBarTermContextMenuItems(const MenuBarTermContextMenuInput& input) {
    using Item = MenuBarTermMenuItem;
    // Every fixed title goes through this helper, which hands both the English and the Turkish
    // wording to vornText together with input.language.
    const auto text = [&](std::string_view en, std::string_view tr) {
        return vornkit::vornText(en, tr, std::nullopt, input.language);
    };
    std::vector<Item> items;
    items.push_back(Item{Item::Kind::action,
                         text("New Local Shell", "Yeni Yerel Kabuk"),
                         Item::Action::newLocalShell,
                         std::nullopt,
                         {},
                         {}});
    if (!input.hosts.empty()) {
        Item hosts{Item::Kind::submenu,
                   text("SSH Hosts", "SSH Sunucuları"),
                   Item::Action::none,
                   std::nullopt,
                   {},
                   {}};
        // Each child's tag is its index in input.hosts, so the third host gets tag 2. The
        // controller checks that index against the list as it stands when the item is clicked.
        for (std::size_t i = 0; i < input.hosts.size(); ++i) {
            const SSHHostProfile& host = input.hosts[i];
            hosts.children.push_back(Item{Item::Kind::action,
                                          host.name + " (" + host.displayDestination() + ")",
                                          Item::Action::connectHost,
                                          i,
                                          {},
                                          {}});
        }
        items.push_back(std::move(hosts));
    }
    if (!input.tunnels.empty()) {
        Item tunnels{Item::Kind::submenu,
                     text("Port Tunnels", "Port Tünelleri"),
                     Item::Action::none,
                     std::nullopt,
                     {},
                     {}};
        for (std::size_t i = 0; i < input.tunnels.size(); ++i) {
            const SSHTunnelRule& rule = input.tunnels[i];
            // An empty status function counts every tunnel as stopped, so every title then starts
            // with the hollow circle.
            const bool running = input.status && input.status(rule).isRunning();
            // Produces titles such as "● web (spec)" for a running rule and "○ web (spec)" for a
            // stopped one, where spec is whatever displaySpec returns.
            tunnels.children.push_back(Item{Item::Kind::action,
                                            std::string(running ? "● " : "○ ") + rule.name + " (" +
                                                rule.displaySpec() + ")",
                                            Item::Action::toggleTunnel,
                                            i,
                                            {},
                                            {}});
        }
        items.push_back(std::move(tunnels));
    }
    items.push_back(Item{Item::Kind::separator, {}, Item::Action::none, std::nullopt, {}, {}});
    items.push_back(
        Item{Item::Kind::action,
             text("Open VornTerm Studio (Ctrl+Alt+K)", "VornTerm Stüdyoyu Aç (Ctrl+Alt+K)"),
             Item::Action::openStudio,
             std::nullopt,
             {},
             {}});
    // The title offers the opposite of the current setting: when hideDockIcon is true the item
    // reads Show Taskbar Entry.
    items.push_back(Item{Item::Kind::action,
                         input.hideDockIcon
                             ? text("Show Taskbar Entry", "Görev Çubuğu Girdisini Göster")
                             : text("Hide Taskbar Entry", "Görev Çubuğu Girdisini Gizle"),
                         Item::Action::toggleDock,
                         std::nullopt,
                         {},
                         {}});
    items.push_back(Item{Item::Kind::separator, {}, Item::Action::none, std::nullopt, {}, {}});
    // Quit is the only item that carries shortcut text. The controller turns that text into a
    // QKeySequence.
    items.push_back(Item{Item::Kind::action,
                         text("Quit VornTerm", "VornTerm'den Çık"),
                         Item::Action::quit,
                         std::nullopt,
                         "Ctrl+Shift+Q",
                         {}});
    return items;
}

} // namespace vornterm
