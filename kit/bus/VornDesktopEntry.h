// Reading the parts of a freedesktop desktop entry that launching needs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

struct VornDesktopEntry {
    std::string name;
    std::string exec; // the raw Exec value, string escapes already resolved

    // Reads the [Desktop Entry] group; nullopt when the file cannot be read or has no Exec.
    static std::optional<VornDesktopEntry> load(const std::filesystem::path& file);
    static std::optional<VornDesktopEntry> parse(std::string_view text);

    // Splits an Exec value into an argument vector by the desktop-entry quoting rules and drops
    // every field code (%f, %U, …; "%%" becomes "%"). nullopt for a malformed value (an unclosed
    // quote, a reserved character outside quotes) or an empty command.
    static std::optional<std::vector<std::string>> splitExec(std::string_view exec);
};

} // namespace vornkit
