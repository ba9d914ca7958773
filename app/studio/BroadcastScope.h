// Which panes broadcast input reaches: the active tab's, or every open pane.
#pragma once

#include "kit/text/VornLanguage.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vornterm {

enum class BroadcastScope { currentTab, allOpenPanes };

// In picker order.
inline constexpr std::array<BroadcastScope, 2> kAllBroadcastScopes = {BroadcastScope::currentTab,
                                                                      BroadcastScope::allOpenPanes};

// "currentTab", "allOpenPanes".
std::string_view rawValue(BroadcastScope scope);
std::optional<BroadcastScope> broadcastScopeFromRawValue(std::string_view raw);
// "Current Tab" / "Bu Sekme", "All Panes" / "Tüm Bölmeler".
std::string label(BroadcastScope scope, vornkit::VornLanguage language);

} // namespace vornterm
