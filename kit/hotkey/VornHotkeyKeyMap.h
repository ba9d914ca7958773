// Translation of a hotkey descriptor into the desktop's terms: X key symbols and modifier masks,
// and the trigger text of the desktop's global-shortcuts portal.
#pragma once

#include "kit/hotkey/VornHotkeyDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornkit::VornHotkeyKeyMap {

// Core X modifier bits (the key event's state field).
inline constexpr std::uint16_t kX11Shift = 1 << 0;
inline constexpr std::uint16_t kX11Lock = 1 << 1;
inline constexpr std::uint16_t kX11Control = 1 << 2;
inline constexpr std::uint16_t kX11Mod1 = 1 << 3; // Alt
inline constexpr std::uint16_t kX11Mod4 = 1 << 6; // Super

struct Key {
    std::uint32_t keySym;
    // The key symbol's name, as the portal's trigger texts spell keys.
    std::string_view name;
};

// The key behind a virtual key code; nothing for a code with no counterpart here.
std::optional<Key> key(std::uint32_t keyCode);
// command → Super, shift → Shift, option → Alt, control → Control. Unknown bits are nothing.
std::optional<std::uint16_t> x11Modifiers(std::uint32_t carbonModifiers);
// "CTRL+ALT+k" for the studio's shortcut; nothing when the key or a modifier has no name.
std::optional<std::string> portalTrigger(const VornHotkeyDescriptor& descriptor);

} // namespace vornkit::VornHotkeyKeyMap
