// The per-user application-support directory: $XDG_DATA_HOME, else ~/.local/share.
#include "kit/log/VornAppSupportDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vornkit {

// An empty HOME counts as unset. The fallback asks the password database about the real user id,
// using a 16 KiB buffer. A failed lookup, or an entry with no home field, gives "/".
std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path applicationSupportDirectory() {
    // Checking for a leading '/' also rejects an empty value.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return data;
    }
    return homeDirectory() / ".local" / "share";
}

void createPrivateDirectories(const std::filesystem::path& directory, std::error_code& error) {
    error.clear();
    // A probe error is dropped here so that mkdir below reports the real failure.
    if (directory.empty() || std::filesystem::is_directory(directory, error)) {
        error.clear();
        return;
    }
    const auto parent = directory.parent_path();
    // The parent of "/" is "/" itself, which ends the recursion; parents are created outermost
    // first.
    if (!parent.empty() && parent != directory) {
        createPrivateDirectories(parent, error);
        if (error) {
            return;
        }
    }
    // mkdir applies the umask, which can only narrow 0700; EEXIST covers a racing creator.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
        return;
    }
    // After EEXIST the path may be a regular file, which is reported as not_a_directory; a failing
    // probe keeps its own error.
    if (!std::filesystem::is_directory(directory, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
}

} // namespace vornkit
