// Spawn attributes and file actions for a child that leads a session of its own.
#include "core/pty/PosixSpawnSetup.h"

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace vornterm::detail {

// Each object is destroyed only if its init succeeded, so a prepareNewSession that stopped halfway
// destroys just what it set up.
PosixSpawnSetup::~PosixSpawnSetup() {
    if (m_hasActions) {
        posix_spawn_file_actions_destroy(&m_actions);
    }
    if (m_hasAttributes) {
        posix_spawnattr_destroy(&m_attributes);
    }
}

// Attributes are initialised first, then file actions; each flag is set right after its init
// succeeds, so an early errno return still leaves the destructor accurate.
int PosixSpawnSetup::prepareNewSession() {
    if (int rc = posix_spawnattr_init(&m_attributes); rc != 0) {
        return rc;
    }
    m_hasAttributes = true;
    if (int rc = posix_spawn_file_actions_init(&m_actions); rc != 0) {
        return rc;
    }
    m_hasActions = true;

    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // The mask and default set take effect only because POSIX_SPAWN_SETSIGMASK and
    // POSIX_SPAWN_SETSIGDEF are among the flags set below.
    posix_spawnattr_setsigmask(&m_attributes, &noSignals);
    posix_spawnattr_setsigdefault(&m_attributes, &allSignals);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    return posix_spawnattr_setflags(&m_attributes, flags);
}

int openPidDescriptor(pid_t pid) {
    // syscall returns a long, narrowed to int; flags 0 asks for a plain pidfd.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace vornterm::detail
