// posix_spawn of a session leader on a pseudo-terminal slave, with the child's environment.
#include "core/pty/PTYChildProcess.h"

#include "core/pty/PosixSpawnSetup.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vornterm::detail {

namespace {

// Compares the codeset between the first dot and the next '@' (or the end), lowercased and without
// hyphens: "de_DE.UTF-8@euro" yields "UTF-8", then "utf8". A name with no dot, such as "C", has no
// codeset and gives false.
bool hasUtf8Codeset(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string codeset;
    // Without an '@', find returns npos, so the length wraps to a huge value and substr simply
    // stops at the end of the name.
    for (const char c : locale.substr(dot + 1, locale.find('@', dot) - dot - 1)) {
        if (c != '-') {
            codeset.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return codeset == "utf8";
}

bool isExistingPath(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::map<std::string, std::string>
buildEnvironment(const std::map<std::string, std::string>& overrides,
                 char* const* parentEnvironment,
                 const std::function<bool(const std::string&)>& localeExists) {
    std::map<std::string, std::string> result;
    // A null environment array gives an empty start. Entries with no '=' or with an empty name are
    // skipped.
    for (char* const* entry = parentEnvironment; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            continue;
        }
        // The first occurrence wins, as getenv would see it.
        result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    // These replace inherited values, but the overrides applied next can still replace them.
    result["TERM"] = "xterm-256color";
    result["COLORTERM"] = "truecolor";
    result["TERM_PROGRAM"] = "VornTerm";
    result["TERM_PROGRAM_VERSION"] = "1.0.0";
    for (const auto& [name, value] : overrides) {
        result[name] = value;
    }
    // A locale the C library knows, so that programs decode and count UTF-8: an inherited or
    // given LANG is kept (a Turkish one keeps its Turkish ctype).
    if (!result.contains("LANG")) {
        result["LANG"] = localeExists("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    }
    // LANG always exists by now, so this lookup inserts nothing. For example, an inherited LANG of
    // "en_US.ISO-8859-1" with no LC_ALL or LC_CTYPE gets LC_CTYPE=C.UTF-8.
    if (!result.contains("LC_ALL") && !result.contains("LC_CTYPE") &&
        !hasUtf8Codeset(result["LANG"])) {
        result["LC_CTYPE"] = "C.UTF-8";
    }
    return result;
}

bool systemLocaleExists(const std::string& name) {
    // Loads only the character-type category. A null result means the C library has no such
    // locale, and a loaded one is freed at once because it only serves as a probe.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(nullptr));
    if (locale == locale_t(nullptr)) {
        return false;
    }
    ::freelocale(locale);
    return true;
}

bool isUtf8Locale(std::string_view name) {
    return hasUtf8Codeset(name);
}

SpawnResult spawnChildProcess(const PTYLaunchSpec& spec, const std::string& slavePath) {
    PosixSpawnSetup setup;
    // Each failing setup step returns pid -1 with its nonzero code, and nothing is spawned.
    if (int rc = setup.prepareNewSession(); rc != 0) {
        return SpawnResult{-1, rc};
    }

    posix_spawn_file_actions_t* actions = setup.actions();
    // A missing or empty directory is skipped rather than failing the spawn, so the child keeps
    // this process's working directory.
    if (spec.workingDirectory && !spec.workingDirectory->empty() &&
        isExistingPath(*spec.workingDirectory)) {
        if (int rc = posix_spawn_file_actions_addchdir_np(actions, spec.workingDirectory->c_str());
            rc != 0) {
            return SpawnResult{-1, rc};
        }
    }
    // Opened after setsid, so the slave becomes the child's controlling terminal.
    if (int rc = posix_spawn_file_actions_addopen(actions, 0, slavePath.c_str(), O_RDWR, 0);
        rc != 0) {
        return SpawnResult{-1, rc};
    }
    if (int rc = posix_spawn_file_actions_adddup2(actions, 0, 1); rc != 0) {
        return SpawnResult{-1, rc};
    }
    if (int rc = posix_spawn_file_actions_adddup2(actions, 0, 2); rc != 0) {
        return SpawnResult{-1, rc};
    }
    // Only 0, 1 and 2 survive into the child.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(actions, 3); rc != 0) {
        return SpawnResult{-1, rc};
    }

    // The two extra slots hold the executable path as argv[0] and the terminating null.
    std::vector<char*> argv;
    argv.reserve(spec.arguments.size() + 2);
    argv.push_back(const_cast<char*>(spec.executablePath.c_str()));
    for (const auto& argument : spec.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // envp points into these buffers, so they must outlive posix_spawn. They are all built before
    // any pointer is taken, so none moves. The map yields them sorted by name.
    std::vector<std::string> environmentStrings;
    for (const auto& [name, value] : buildEnvironment(spec.environment, environ)) {
        environmentStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    envp.reserve(environmentStrings.size() + 1);
    for (auto& entry : environmentStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, spec.executablePath.c_str(), actions, setup.attributes(),
                         argv.data(), envp.data());
    if (rc != 0) {
        return SpawnResult{-1, rc};
    }
    return SpawnResult{pid, 0};
}

std::int32_t exitCodeFromWaitStatus(int status) {
    // The low seven bits hold the terminating signal. A status of 9 gives 137, and a normal exit
    // with code 1 (status 0x100) gives 1.
    if ((status & 0x7F) != 0) {
        return 128 + (status & 0x7F);
    }
    return (status >> 8) & 0xFF;
}

} // namespace vornterm::detail

namespace vornterm::detail {

void reapInBackground(pid_t pid, bool escalate) {
    auto reap = [pid, escalate]() {
        if (escalate) {
            for (int poll = 0; poll < 15; ++poll) {
                int status = 0;
                pid_t result = ::waitpid(pid, &status, WNOHANG);
                // The loop ends when the child is reaped, or when waitpid fails for a reason other
                // than an interrupt, such as there being no such child left to wait for.
                if (result == pid || (result < 0 && errno != EINTR)) {
                    return;
                }
                ::usleep(3000);
            }
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
        // This blocking wait runs after the kill, or at once without escalate, and is retried only
        // when interrupted.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        // The lambda holds only copies of the pid and the flag, so the detached thread needs
        // nothing from the caller. std::thread throws system_error when no thread can be started.
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until the program ends.
    }
}

} // namespace vornterm::detail
