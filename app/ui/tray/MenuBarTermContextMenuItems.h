// The tray icon's context menu as plain data, built afresh from the library each time it opens.
#pragma once

#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/tunnel/SSHTunnelStatus.h"
#include "kit/text/VornLanguage.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornterm {

struct MenuBarTermMenuItem {
    enum class Kind { action, submenu, separator };
    enum class Action {
        none,
        newLocalShell,
        connectHost,
        toggleTunnel,
        openStudio,
        toggleDock,
        quit
    };

    Kind kind = Kind::action;
    std::string title;
    Action action = Action::none;
    // The host's or tunnel's index in its list when the menu was built.
    std::optional<std::size_t> tag;
    // Key sequence text ("Ctrl+Shift+Q"); empty for none.
    std::string shortcut;
    std::vector<MenuBarTermMenuItem> children;

    friend bool operator==(const MenuBarTermMenuItem&, const MenuBarTermMenuItem&) = default;
};

struct MenuBarTermContextMenuInput {
    const std::vector<SSHHostProfile>& hosts;
    const std::vector<SSHTunnelRule>& tunnels;
    std::function<SSHTunnelStatus(const SSHTunnelRule&)> status;
    bool hideDockIcon = false;
    vornkit::VornLanguage language = vornkit::VornLanguage::en;
};

std::vector<MenuBarTermMenuItem>
menuBarTermContextMenuItems(const MenuBarTermContextMenuInput& input);

} // namespace vornterm
