// Raw values and labels of the broadcast scopes.
#include "app/studio/BroadcastScope.h"

#include "kit/text/VornText.h"

namespace vornterm {

std::string_view rawValue(BroadcastScope scope) {
    // Any value other than allOpenPanes maps to "currentTab".
    return scope == BroadcastScope::allOpenPanes ? "allOpenPanes" : "currentTab";
}

// A linear search through kAllBroadcastScopes comparing exact strings. For example, "CurrentTab"
// or "" gives nullopt.
std::optional<BroadcastScope> broadcastScopeFromRawValue(std::string_view raw) {
    for (auto scope : kAllBroadcastScopes) {
        if (rawValue(scope) == raw) {
            return scope;
        }
    }
    return std::nullopt;
}

// Two scopes, two fixed pairs of translations.
std::string label(BroadcastScope scope, vornkit::VornLanguage language) {
    if (scope == BroadcastScope::allOpenPanes) {
        return vornkit::vornText("All Panes", "Tüm Bölmeler", std::nullopt, language);
    }
    return vornkit::vornText("Current Tab", "Bu Sekme", std::nullopt, language);
}

} // namespace vornterm
