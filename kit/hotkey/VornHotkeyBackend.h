// What the hotkey manager needs from a desktop's global-shortcut facility.
#pragma once

#include "kit/hotkey/VornHotkeyDescriptor.h"

#include <cstdint>
#include <functional>

namespace vornkit {

class VornHotkeyBackend {
public:
    // A press of the shortcut registered under the identifier; answers whether the manager knew
    // it, so a back end can leave unknown events to others.
    using PressHandler = std::function<bool(std::uint32_t id)>;
    // A registration that a back end accepted at first and that the desktop refused later.
    using LossHandler = std::function<void(std::uint32_t id)>;

    virtual ~VornHotkeyBackend() = default;

    // Set once, before the first registration.
    virtual void setHandlers(PressHandler onPress, LossHandler onLoss) = 0;
    // False when the desktop refuses the shortcut; nothing of it is then left grabbed. A back end
    // whose desktop answers asynchronously may accept at once and report a refusal later.
    virtual bool registerHotkey(std::uint32_t id, const VornHotkeyDescriptor& descriptor) = 0;
    // Unknown identifiers are ignored.
    virtual void unregisterHotkey(std::uint32_t id) = 0;
};

// For desktops with no global shortcuts at all: every registration fails.
class VornUnavailableHotkeyBackend final : public VornHotkeyBackend {
public:
    void setHandlers(PressHandler, LossHandler) override {}
    bool registerHotkey(std::uint32_t, const VornHotkeyDescriptor&) override { return false; }
    void unregisterHotkey(std::uint32_t) override {}
};

} // namespace vornkit
