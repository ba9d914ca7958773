// The tray icon's render rules.
#include "app/ui/tray/MenuBarTermStatusRendering.h"

#include "kit/text/VornText.h"

namespace vornterm {

// Monochrome falls through to nullopt, so the caller uses the panel colour.
std::optional<std::array<double, 3>> MenuBarTermStatusRendering::color() const {
    switch (tint) {
    case MenuBarTermStatusTint::broadcast:
        return kBroadcastColor;
    case MenuBarTermStatusTint::tunnelsActive:
        return kTunnelsColor;
    case MenuBarTermStatusTint::monochrome:
        break;
    }
    return std::nullopt;
}

MenuBarTermStatusRendering MenuBarTermStatusRendering::make(std::size_t runningSessions,
                                                            std::size_t activeTunnels,
                                                            bool broadcastEnabled,
                                                            vornkit::VornLanguage language) {
    MenuBarTermStatusRendering r;
    // Bold strokes whenever the icon is coloured, by tunnels or broadcast.
    r.semibold = activeTunnels > 0 || broadcastEnabled;
    // Broadcast takes precedence: with both, the icon gets the broadcast colour and description,
    // while the badge below still counts tunnels.
    if (broadcastEnabled) {
        r.tint = MenuBarTermStatusTint::broadcast;
        r.accessibilityDescription = "VornTerm Broadcast";
    } else if (activeTunnels > 0) {
        r.tint = MenuBarTermStatusTint::tunnelsActive;
        r.accessibilityDescription = "VornTerm Tunnels Active";
    } else {
        r.accessibilityDescription = "VornTerm";
    }
    if (activeTunnels > 0) {
        // Three characters is what a 16-pixel icon can still show legibly.
        r.badgeText = activeTunnels > 99 ? "99+" : std::to_string(activeTunnels);
        r.title = " " + std::to_string(activeTunnels) + "T";
    }
    // In English with 3 sessions and 2 tunnels the tip ends "· 3 PTY · 2 Tunnels (Ctrl+Alt+K)".
    r.toolTip = "VornTerm · " + std::to_string(runningSessions) + " PTY · " +
                std::to_string(activeTunnels) + " " +
                vornkit::vornText("Tunnels", "Tünel", std::nullopt, language) + " (Ctrl+Alt+K)";
    return r;
}

} // namespace vornterm
