// The per-user preferences store of the Qt-free kit: one small JSON object on disk.
#include "kit/text/VornPreferencesStore.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

// XDG base directories must be absolute; anything else is ignored.
std::optional<fs::path> absoluteFromEnvironment(const char* variable) {
    // A variable that is unset, empty or relative fails this check. For example,
    // XDG_CONFIG_HOME="config" falls back to the default.
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return fs::path(value);
}

} // namespace

VornPreferencesStore& VornPreferencesStore::shared() {
    static VornPreferencesStore instance;
    return instance;
}

fs::path VornPreferencesStore::homeDirectory() {
    // HOME is used when it is set and non-empty. Otherwise the passwd entry for the real user ID
    // is used, and "/" if that also fails.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

fs::path VornPreferencesStore::defaultFilePath() {
    // Example: with XDG_CONFIG_HOME unset and HOME=/home/u, the result is
    // /home/u/.config/Marowen/preferences.json.
    const fs::path base =
        absoluteFromEnvironment("XDG_CONFIG_HOME").value_or(homeDirectory() / ".config");
    return base / "Marowen" / "preferences.json";
}

fs::path VornPreferencesStore::applicationSupportDirectory() {
    return absoluteFromEnvironment("XDG_DATA_HOME").value_or(homeDirectory() / ".local" / "share");
}

const nlohmann::json& VornPreferencesStore::loadLocked(const fs::path& file) {
    std::error_code error;
    // A missing file fails here. It reads as an empty object and leaves the cache invalid, so the
    // next read checks the disk again.
    const auto time = fs::last_write_time(file, error);
    if (error) {
        m_cacheValid = false;
        m_cached = nlohmann::json::object();
        return m_cached;
    }
    const auto size = fs::file_size(file, error);
    // The cached object is reused only for the same path with an unchanged modification time and
    // size.
    if (!error && m_cacheValid && m_cachedPath == file && m_cachedTime == time &&
        m_cachedSize == size) {
        return m_cached;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Content that cannot be parsed, or that is not an object, reads as an empty object instead of
    // failing.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    m_cached = parsed.is_object() ? std::move(parsed) : nlohmann::json::object();
    m_cachedPath = file;
    m_cachedTime = time;
    // If the size could not be read, the parsed result is returned this once but is not trusted as
    // a cache.
    m_cachedSize = error ? 0 : size;
    m_cacheValid = !error;
    return m_cached;
}

bool VornPreferencesStore::storeLocked(const fs::path& file, const nlohmann::json& contents) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // Written beside the file and renamed over it, so no reader ever sees half a file.
    fs::path temporary = file;
    // The process ID suffix keeps two processes that write at the same time from sharing one
    // temporary file.
    temporary += ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents.dump(2) << '\n';
        out.flush();
        // If the write fails, the temporary file is removed and the existing file is left
        // untouched.
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    // The cache is marked invalid so the next load rereads the file rather than matching on the
    // old time and size.
    m_cacheValid = false;
    return true;
}

std::optional<std::string> VornPreferencesStore::string(std::string_view key) {
    std::lock_guard lock(m_lock);
    const nlohmann::json& contents = loadLocked(defaultFilePath());
    const auto found = contents.find(key);
    if (found == contents.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

bool VornPreferencesStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_lock);
    const fs::path file = defaultFilePath();
    // This edits a copy of the cached object, so a failed store leaves the cache as it was.
    nlohmann::json contents = loadLocked(file);
    contents[std::string(key)] = std::string(value);
    return storeLocked(file, contents);
}

bool VornPreferencesStore::remove(std::string_view key) {
    std::lock_guard lock(m_lock);
    const fs::path file = defaultFilePath();
    nlohmann::json contents = loadLocked(file);
    // Erasing a key that is not present changes nothing, but the file is still rewritten.
    contents.erase(std::string(key));
    return storeLocked(file, contents);
}

} // namespace vornkit
