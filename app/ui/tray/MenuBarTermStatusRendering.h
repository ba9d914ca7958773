// What the tray icon shows for the studio's counts and broadcast state, as plain data: the
// symbol, its colour, the tunnel badge, the tool tip and the accessible description.
#pragma once

#include "kit/text/VornLanguage.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace vornterm {

enum class MenuBarTermStatusTint {
    // Monochrome, drawn in the panel's text colour.
    monochrome,
    broadcast,
    tunnelsActive,
};

struct MenuBarTermStatusRendering {
    static constexpr const char* kSymbolName = "terminal.fill";
    static constexpr int kSymbolPointSize = 14;
    // sRGB components of the two coloured states.
    static constexpr std::array<double, 3> kBroadcastColor{1.0, 0.72, 0.3};
    static constexpr std::array<double, 3> kTunnelsColor{0.486, 0.643, 1.0};

    bool semibold = false;
    MenuBarTermStatusTint tint = MenuBarTermStatusTint::monochrome;
    std::string accessibilityDescription;
    // The count drawn on the icon; empty without active tunnels.
    std::string badgeText;
    // The text the item would carry as its title where a tray shows one (" 2T").
    std::string title;
    std::string toolTip;

    // Nothing for the monochrome symbol.
    std::optional<std::array<double, 3>> color() const;

    static MenuBarTermStatusRendering make(std::size_t runningSessions, std::size_t activeTunnels,
                                           bool broadcastEnabled, vornkit::VornLanguage language);

    friend bool operator==(const MenuBarTermStatusRendering&,
                           const MenuBarTermStatusRendering&) = default;
};

} // namespace vornterm
