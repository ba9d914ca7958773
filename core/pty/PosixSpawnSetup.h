// Spawn attributes and file actions for a child that leads a session of its own, shared by every
// place that starts a child process.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace vornterm::detail {

class PosixSpawnSetup {
public:
    PosixSpawnSetup() = default;
    PosixSpawnSetup(const PosixSpawnSetup&) = delete;
    PosixSpawnSetup& operator=(const PosixSpawnSetup&) = delete;
    ~PosixSpawnSetup();

    // A new session (its process group id is the pid), no blocked signals and default
    // dispositions, whatever the spawning thread has blocked or ignored. Returns 0 or an errno
    // value.
    int prepareNewSession();

    posix_spawnattr_t* attributes() { return &m_attributes; }
    posix_spawn_file_actions_t* actions() { return &m_actions; }

private:
    posix_spawnattr_t m_attributes{};
    posix_spawn_file_actions_t m_actions{};
    bool m_hasAttributes = false;
    bool m_hasActions = false;
};

// A pidfd for `pid`, or -1 with errno set. glibc 2.36's <sys/pidfd.h> is not usable from C++ (no
// extern "C"), so this calls the kernel directly.
int openPidDescriptor(pid_t pid);

} // namespace vornterm::detail
