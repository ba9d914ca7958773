// The process-wide instance of a port (the file revealer, the suite platform): installed by the
// desktop layer at start-up, replaced by tests, read from any thread.
#pragma once

#include <memory>
#include <mutex>

namespace vornkit {

template <class Port>
class VornSharedSlot {
public:
    std::shared_ptr<Port> get() const {
        std::lock_guard lock(m_mutex);
        return m_port;
    }
    void set(std::shared_ptr<Port> port) {
        std::lock_guard lock(m_mutex);
        m_port = std::move(port);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Port> m_port;
};

} // namespace vornkit
