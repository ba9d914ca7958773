// Change notification: observers learn which field of an object was just assigned.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vornterm {

using TermObserverID = std::uint64_t;

// UI thread only. Observers may add or remove observers while being notified; those changes
// take effect from the next notification.
template <class Field>
class TermObservers {
public:
    using Observer = std::function<void(Field)>;

    TermObserverID add(Observer observer) {
        const TermObserverID id = ++m_lastID;
        m_observers.emplace_back(id, std::move(observer));
        return id;
    }

    void remove(TermObserverID id) {
        std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
    }

    void notify(Field field) const {
        const auto observers = m_observers;
        for (const auto& entry : observers) {
            entry.second(field);
        }
    }

private:
    std::vector<std::pair<TermObserverID, Observer>> m_observers;
    TermObserverID m_lastID = 0;
};

} // namespace vornterm
