// The Linux form of a menu key equivalent, so every Ctrl+letter still reaches the terminal.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace vornkit {

// Command becomes Ctrl+Shift; Command with Shift, Option or Control becomes Ctrl+Shift as well,
// or Ctrl+Shift+Alt when `plainCommandKeys` (keys with a Command-only shortcut) holds the same
// key. Command-comma stays Ctrl+, (settings). Empty for an empty key.
std::string vornLinuxShortcut(std::string_view key, std::uint32_t modifiers,
                              const std::set<std::string>& plainCommandKeys);

} // namespace vornkit
