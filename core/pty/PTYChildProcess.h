// Spawning a child on a pseudo-terminal slave, its environment, and decoding its wait status.
#pragma once

#include "core/pty/PTYLaunchSpec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vornterm::detail {

// True when the C library can load the locale's character type.
bool systemLocaleExists(const std::string& name);
// True for a locale name whose codeset is UTF-8 ("C.UTF-8", "tr_TR.utf8", "de_DE.UTF-8@euro").
bool isUtf8Locale(std::string_view name);

// The child's environment: the given parent environment with the terminal variables replaced and
// the launch overrides applied. Then, when absent, LANG is en_US.UTF-8 where that locale exists,
// else C.UTF-8; and LC_CTYPE becomes C.UTF-8 when neither LC_ALL nor LC_CTYPE is set and the LANG
// in effect is not UTF-8.
std::map<std::string, std::string>
buildEnvironment(const std::map<std::string, std::string>& overrides,
                 char* const* parentEnvironment,
                 const std::function<bool(const std::string&)>& localeExists = systemLocaleExists);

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
