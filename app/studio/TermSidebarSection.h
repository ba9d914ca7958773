// The sections of the studio's sidebar, in display order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vornterm {

enum class TermSidebarSection { hosts, tunnels, snippets, versionAndLogs };

inline constexpr std::array<TermSidebarSection, 4> kAllSidebarSections = {
    TermSidebarSection::hosts, TermSidebarSection::tunnels, TermSidebarSection::snippets,
    TermSidebarSection::versionAndLogs};

// The case name, e.g. "versionAndLogs".
constexpr std::string_view rawValue(TermSidebarSection section) {
    switch (section) {
    case TermSidebarSection::hosts:
        return "hosts";
    case TermSidebarSection::tunnels:
        return "tunnels";
    case TermSidebarSection::snippets:
        return "snippets";
    case TermSidebarSection::versionAndLogs:
        return "versionAndLogs";
    }
    return "hosts";
}

} // namespace vornterm
