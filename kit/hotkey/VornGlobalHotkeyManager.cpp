// Identifier numbering, the action table and the one-pending-task rule for presses.
#include "kit/hotkey/VornGlobalHotkeyManager.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace vornkit {

// Shared with the back end's handlers and the posted tasks, which hold it weakly: a press that
// arrives while the manager is being destroyed finds nothing to run.
struct VornGlobalHotkeyManager::State {
    UIPoster postToUI;
    // UI thread only.
    std::map<std::uint32_t, Action> handlers;
    // Identifiers with a task on its way to the UI thread; any thread.
    std::mutex pendingMutex;
    std::set<std::uint32_t> pending;
    std::set<std::uint32_t> live;

    static void runPending(const std::weak_ptr<State>& weak, std::uint32_t id) {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        {
            const std::lock_guard lock(state->pendingMutex);
            state->pending.erase(id);
        }
        const auto it = state->handlers.find(id);
        if (it != state->handlers.end()) {
            // A copy: the action may unregister itself.
            const Action action = it->second;
            action();
        }
    }
};

VornGlobalHotkeyManager::VornGlobalHotkeyManager(std::unique_ptr<VornHotkeyBackend> backend,
                                                 UIPoster postToUI)
    : m_state(std::make_shared<State>())
    , m_backend(std::move(backend)) {
    m_state->postToUI = std::move(postToUI);
    const std::weak_ptr<State> weak = m_state;
    auto onPress = [weak](std::uint32_t id) {
        const auto state = weak.lock();
        if (!state) {
            return false;
        }
        {
            const std::lock_guard lock(state->pendingMutex);
            if (!state->live.contains(id)) {
                return false;
            }
            if (!state->pending.insert(id).second) {
                return true;
            }
        }
        state->postToUI([weak, id] { State::runPending(weak, id); });
        return true;
    };
    auto onLoss = [weak](std::uint32_t id) {
        if (const auto state = weak.lock()) {
            state->postToUI([weak, id] {
                if (const auto s = weak.lock()) {
                    const std::lock_guard lock(s->pendingMutex);
                    s->live.erase(id);
                    s->handlers.erase(id);
                }
            });
        }
    };
    m_backend->setHandlers(std::move(onPress), std::move(onLoss));
}

VornGlobalHotkeyManager::~VornGlobalHotkeyManager() {
    unregisterAll();
}

std::optional<std::uint32_t>
VornGlobalHotkeyManager::registerHotkey(const VornHotkeyDescriptor& descriptor, Action action) {
    if (m_nextID == std::numeric_limits<std::uint32_t>::max()) {
        // Identifiers are never reused, so running out is a programming fault, not a condition.
        std::fputs("VornGlobalHotkeyManager: hotkey identifiers exhausted\n", stderr);
        std::abort();
    }
    const std::uint32_t id = m_nextID++;
    {
        // Live before the back end grabs, so a press that races the registration is not lost.
        const std::lock_guard lock(m_state->pendingMutex);
        m_state->live.insert(id);
    }
    m_state->handlers[id] = std::move(action);
    if (!m_backend->registerHotkey(id, descriptor)) {
        const std::lock_guard lock(m_state->pendingMutex);
        m_state->live.erase(id);
        m_state->handlers.erase(id);
        return std::nullopt;
    }
    return id;
}

void VornGlobalHotkeyManager::unregister(std::uint32_t id) {
    bool wasLive = false;
    {
        const std::lock_guard lock(m_state->pendingMutex);
        wasLive = m_state->live.erase(id) > 0;
    }
    m_state->handlers.erase(id);
    if (wasLive) {
        m_backend->unregisterHotkey(id);
    }
}

void VornGlobalHotkeyManager::unregisterAll() {
    std::set<std::uint32_t> live;
    {
        const std::lock_guard lock(m_state->pendingMutex);
        live.swap(m_state->live);
    }
    for (const std::uint32_t id : live) {
        m_backend->unregisterHotkey(id);
    }
    m_state->handlers.clear();
}

bool VornGlobalHotkeyManager::isRegistered(std::uint32_t id) const {
    return m_state->handlers.contains(id);
}

} // namespace vornkit
