// Keeps setCurrent from overwriting the stored preference while the user follows the system.
#pragma once

#include <mutex>

namespace vornkit {

class VornLanguagePersistenceGuard {
public:
    static VornLanguagePersistenceGuard& shared();

    void raise();
    // Lowers the depth by one, never below zero.
    void lower();
    int suppressDepth() const;
    bool isSuppressed() const { return suppressDepth() > 0; }

    // Raises the depth for its lifetime, so the depth comes down even when the body throws.
    class Suppression {
    public:
        explicit Suppression(VornLanguagePersistenceGuard& guard)
            : m_guard(guard) {
            m_guard.raise();
        }
        ~Suppression() { m_guard.lower(); }
        Suppression(const Suppression&) = delete;
        Suppression& operator=(const Suppression&) = delete;

    private:
        VornLanguagePersistenceGuard& m_guard;
    };

private:
    mutable std::mutex m_lock;
    int m_suppressDepth = 0;
};

} // namespace vornkit
