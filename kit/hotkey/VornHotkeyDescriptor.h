// A global shortcut as a virtual key code and a modifier mask, with its JSON form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace vornkit {

// The key code is the hardware key's layout-independent position (K is 40); the mask joins
// command 256, shift 512, option 2048 and control 4096. Both stay in this encoding on every
// platform so that stored shortcuts keep their meaning; back ends translate them.
struct VornHotkeyDescriptor {
    static constexpr std::uint32_t kCommandModifier = 256;
    static constexpr std::uint32_t kShiftModifier = 512;
    static constexpr std::uint32_t kOptionModifier = 2048;
    static constexpr std::uint32_t kControlModifier = 4096;
    static constexpr std::uint32_t cmdShiftFlag = kCommandModifier | kShiftModifier;
    static constexpr std::uint32_t cmdOptionFlag = kCommandModifier | kOptionModifier;

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    // The studio's show/hide shortcut, Ctrl+Alt+K.
    static constexpr VornHotkeyDescriptor studioToggle() {
        return {40, kControlModifier | kOptionModifier};
    }

    friend bool operator==(const VornHotkeyDescriptor&, const VornHotkeyDescriptor&) = default;

    // {"carbonModifiers": …, "keyCode": …}
    nlohmann::json toJSON() const;
    // Both keys are required and must be integers within 32 bits; anything else is nothing.
    static std::optional<VornHotkeyDescriptor> fromJSON(const nlohmann::json& object);
};

} // namespace vornkit

template <>
struct std::hash<vornkit::VornHotkeyDescriptor> {
    std::size_t operator()(const vornkit::VornHotkeyDescriptor& d) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t(d.keyCode) << 32) | d.carbonModifiers);
    }
};
