// How a tab arranges its panes: one pane, side by side, or stacked.
#pragma once

#include <optional>
#include <string_view>

namespace vornterm {

enum class TerminalSplitMode { single, horizontal, vertical };

// "single", "horizontal", "vertical".
std::string_view rawValue(TerminalSplitMode mode);
std::optional<TerminalSplitMode> splitModeFromRawValue(std::string_view raw);

} // namespace vornterm
