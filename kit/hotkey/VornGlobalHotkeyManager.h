// Registers global shortcuts with a desktop back end and runs their actions on the UI thread.
#pragma once

#include "kit/hotkey/VornHotkeyBackend.h"
#include "kit/hotkey/VornHotkeyDescriptor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace vornkit {

// Register and unregister on the UI thread. Presses may arrive on any thread; each press of a
// live registration posts one task to the UI thread that runs its action, and while that task
// is still waiting further presses of the same shortcut are dropped (a held or hammered key
// never piles up work).
class VornGlobalHotkeyManager {
public:
    using Action = std::function<void()>;
    using Task = std::function<void()>;
    // Runs a task later on the UI thread.
    using UIPoster = std::function<void(Task)>;

    VornGlobalHotkeyManager(std::unique_ptr<VornHotkeyBackend> backend, UIPoster postToUI);
    ~VornGlobalHotkeyManager();
    VornGlobalHotkeyManager(const VornGlobalHotkeyManager&) = delete;
    VornGlobalHotkeyManager& operator=(const VornGlobalHotkeyManager&) = delete;

    // The identifier of the new registration, or nothing when the desktop refuses it. Every call
    // uses up one identifier, refused or not; identifiers start at 1 and are never reused.
    std::optional<std::uint32_t> registerHotkey(const VornHotkeyDescriptor& descriptor,
                                                Action action);
    void unregister(std::uint32_t id);
    // Removes every registration; identifiers continue from where they were.
    void unregisterAll();

    bool isRegistered(std::uint32_t id) const;
    std::uint32_t nextID() const { return m_nextID; }

private:
    struct State;

    std::uint32_t m_nextID = 1;
    std::shared_ptr<State> m_state;
    std::unique_ptr<VornHotkeyBackend> m_backend;
};

} // namespace vornkit
