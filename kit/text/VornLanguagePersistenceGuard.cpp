// Keeps setCurrent from overwriting the stored preference while the user follows the system.
#include "kit/text/VornLanguagePersistenceGuard.h"

namespace vornkit {

VornLanguagePersistenceGuard& VornLanguagePersistenceGuard::shared() {
    static VornLanguagePersistenceGuard instance;
    return instance;
}

void VornLanguagePersistenceGuard::raise() {
    std::lock_guard lock(m_lock);
    ++m_suppressDepth;
}

void VornLanguagePersistenceGuard::lower() {
    std::lock_guard lock(m_lock);
    if (m_suppressDepth > 0) {
        --m_suppressDepth;
    }
}

int VornLanguagePersistenceGuard::suppressDepth() const {
    std::lock_guard lock(m_lock);
    return m_suppressDepth;
}

} // namespace vornkit
