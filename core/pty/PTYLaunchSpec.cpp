// PTYLaunchSpec: size floors and the local login-shell factory with its fallbacks.
#include "core/pty/PTYLaunchSpec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vornterm {

namespace detail {

// stat follows symbolic links, so a link to a regular file counts. A directory fails even where
// access would grant X_OK.
bool isExecutableFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace detail

namespace {

constexpr const char* kLastResortShell = "/bin/sh";

// The user's entry in the password database, read with the reentrant call.
struct PasswordEntry {
    std::string shell;
    std::string home;
};

std::optional<PasswordEntry> currentUserEntry() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The buffer starts at the size sysconf suggests, else 16384 bytes, and doubles on ERANGE
    // while below 1 MiB: 16384 grows to 32768, 65536 and so on up to 1048576. After that, ERANGE
    // returns nullopt.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    while (true) {
        int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || result == nullptr) {
            return std::nullopt;
        }
        break;
    }
    // The strings are copied out of the buffer before it is freed, and null fields become empty.
    return PasswordEntry{entry.pw_shell ? entry.pw_shell : "", entry.pw_dir ? entry.pw_dir : ""};
}

std::string fallbackShell() {
    if (auto entry = currentUserEntry(); entry && detail::isExecutableFile(entry->shell)) {
        return entry->shell;
    }
    return kLastResortShell;
}

std::string homeDirectory() {
    // The password database is tried first, then a non-empty HOME, then the root directory.
    if (auto entry = currentUserEntry(); entry && !entry->home.empty()) {
        return entry->home;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    return "/";
}

} // namespace

PTYLaunchSpec::PTYLaunchSpec(std::string executablePath_, std::vector<std::string> arguments_,
                             std::map<std::string, std::string> environment_,
                             std::optional<std::string> workingDirectory_,
                             std::int64_t initialRows_, std::int64_t initialCols_)
    : executablePath(std::move(executablePath_))
    , arguments(std::move(arguments_))
    , environment(std::move(environment_))
    , workingDirectory(std::move(workingDirectory_))
    , initialRows(std::max(initialRows_, kMinimumRows))
    , initialCols(std::max(initialCols_, kMinimumCols)) {}

PTYLaunchSpec PTYLaunchSpec::localShell(std::string shellPath,
                                        std::optional<std::string> workingDirectory,
                                        std::int64_t rows, std::int64_t cols) {
    // The given path is kept only when it is an executable file. The database shell is checked the
    // same way before "/bin/sh" is used.
    std::string executable =
        detail::isExecutableFile(shellPath) ? std::move(shellPath) : fallbackShell();
    // The spec has no environment overrides. A given directory is kept even when it is empty, and
    // the home directory is looked up only when none is given.
    return PTYLaunchSpec(std::move(executable), {"-l"}, {},
                         workingDirectory ? std::move(workingDirectory) : homeDirectory(), rows,
                         cols);
}

} // namespace vornterm
