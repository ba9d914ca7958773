// Temporary XDG directories and locale variables for one test, restored afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vornkit::testing {

class ScopedEnvironment {
public:
    ScopedEnvironment();
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Sets (or with nothing, unsets) a variable until the end of the test.
    void set(const std::string& name, const std::optional<std::string>& value);
    // Clears LANGUAGE, LC_ALL, LC_MESSAGES and LANG, then sets the given ones.
    void setLocale(const std::map<std::string, std::string>& variables);

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

std::filesystem::path fixturePath(const std::string& name);
void copyFixture(const std::string& name, const std::filesystem::path& to);
void writeFile(const std::filesystem::path& file, const std::string& contents);

} // namespace vornkit::testing
