// Temporary XDG directories and locale variables for one test, restored afterwards.
#include "TextTestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vornkit::testing {

namespace fs = std::filesystem;

ScopedEnvironment::ScopedEnvironment() {
    std::random_device device;
    // The random suffix keeps separate test runs from sharing one root; if the name already
    // exists, create_directories simply reuses that directory.
    m_root = fs::temp_directory_path() / ("vornkit-text-" + std::to_string(device()));
    fs::create_directories(m_root);
    set("XDG_CONFIG_HOME", (m_root / "config").string());
    set("XDG_DATA_HOME", (m_root / "data").string());
    // Starting with all four locale variables cleared stops the host's locale from reaching a
    // test; tests that need a locale set one afterwards.
    setLocale({});
}

ScopedEnvironment::~ScopedEnvironment() {
    // Puts back every variable ever passed to set: a saved value is written again, and a variable
    // that was absent is removed again.
    for (const auto& [name, value] : m_saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code error;
    fs::remove_all(m_root, error);
}

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name records its original value; if a later call recorded again,
    // the destructor would restore a test value instead.
    if (!m_saved.contains(name)) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

void ScopedEnvironment::setLocale(const std::map<std::string, std::string>& variables) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        set(name, std::nullopt);
    }
    for (const auto& [name, value] : variables) {
        set(name, value);
    }
}

fs::path fixturePath(const std::string& name) {
    return fs::path(VORNTERM_SOURCE_DIR) / "tests" / "fixtures" / "lzfse" / name;
}

void copyFixture(const std::string& name, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fixturePath(name), to, fs::copy_options::overwrite_existing);
}

void writeFile(const fs::path& file, const std::string& contents) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
    // The check comes after the write, so both a file that cannot be opened and a failed write
    // throw.
    if (!out) {
        throw std::runtime_error("cannot write test file");
    }
}

} // namespace vornkit::testing
