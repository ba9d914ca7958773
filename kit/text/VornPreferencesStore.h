// The per-user preferences store of the Qt-free kit: one small JSON object on disk.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vornkit {

class VornPreferencesStore {
public:
    static VornPreferencesStore& shared();

    // $XDG_CONFIG_HOME/Marowen/preferences.json, with ~/.config when the variable is unset.
    static std::filesystem::path defaultFilePath();
    // $XDG_DATA_HOME, else ~/.local/share: the per-user application-support directory.
    static std::filesystem::path applicationSupportDirectory();
    static std::filesystem::path homeDirectory();

    // Only string values are seen; a missing or unreadable file reads as empty.
    std::optional<std::string> string(std::string_view key);
    // Rewrites the file atomically, keeping the other keys. False when it cannot be written.
    bool setString(std::string_view key, std::string_view value);
    bool remove(std::string_view key);

private:
    const nlohmann::json& loadLocked(const std::filesystem::path& file);
    bool storeLocked(const std::filesystem::path& file, const nlohmann::json& contents);

    std::mutex m_lock;
    // The parsed file, reused while its path, size and modification time stay the same, so
    // frequent reads of the language do not parse the file each time.
    std::filesystem::path m_cachedPath;
    std::filesystem::file_time_type m_cachedTime{};
    std::uintmax_t m_cachedSize = 0;
    bool m_cacheValid = false;
    nlohmann::json m_cached = nlohmann::json::object();
};

} // namespace vornkit
