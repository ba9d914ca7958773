// Spawning a child on a pseudo-terminal slave, its environment, and decoding its wait status.
#pragma once

#include "core/pty/PTYLaunchSpec.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace vornterm::detail {

// The child's environment: the given parent environment with the terminal variables replaced,
// LANG and LC_CTYPE added only when absent, and the launch overrides applied last.
std::map<std::string, std::string>
buildEnvironment(const std::map<std::string, std::string>& overrides,
                 char* const* parentEnvironment);

// The pid of a spawned child, or the nonzero number posix_spawn (or a setup call) returned.
struct SpawnResult {
    pid_t pid = -1;
    int error = 0;
};

// Spawns spec.executablePath as leader of a new session whose controlling terminal is the slave at
// slavePath (opened as 0, duplicated onto 1 and 2); no other descriptor is inherited.
SpawnResult spawnChildProcess(const PTYLaunchSpec& spec, const std::string& slavePath);

// 128 + signal for a child killed by a signal, else its exit status.
std::int32_t exitCodeFromWaitStatus(int status);

} // namespace vornterm::detail

namespace vornterm::detail {

// Makes sure a child that could not be reaped at once is reaped later, off the calling thread.
// With escalate, the child first gets the same grace as a terminate (15 polls, 3 ms apart) and is
// then killed with its process group; without, it has already been killed and is only waited for.
void reapInBackground(pid_t pid, bool escalate);

} // namespace vornterm::detail
