// Helper program lookup beside /proc/self/exe.
#include "core/ssh/SSHHelperPath.h"

#include <cstdlib>
#include <filesystem>

namespace vornterm {

// The override is used only when it begins with "/", so an unset, empty or relative value falls
// through to the executable's directory.
std::string helperProgramPath(std::string_view name, const char* overrideVariable) {
    if (const char* overridden = std::getenv(overrideVariable);
        overridden != nullptr && *overridden == '/') {
        return overridden;
    }
    std::error_code error;
    // The error_code overload reports a failure without throwing, and any failure gives an empty
    // path.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / name).string();
}

} // namespace vornterm
