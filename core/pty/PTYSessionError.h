// What starting a pseudo-terminal session can fail with, each case with its fixed description.
#pragma once

#include <cstdint>
#include <string>

namespace vornterm {

class PTYSessionError {
public:
    enum class Kind { openPTYFailed, executableNotFound, spawnFailed, alreadyRunning };

    static PTYSessionError openPTYFailed(std::int32_t errorNumber) {
        return PTYSessionError(Kind::openPTYFailed, errorNumber, {});
    }
    static PTYSessionError executableNotFound(std::string path) {
        return PTYSessionError(Kind::executableNotFound, 0, std::move(path));
    }
    static PTYSessionError spawnFailed(std::int32_t errorNumber) {
        return PTYSessionError(Kind::spawnFailed, errorNumber, {});
    }
    static PTYSessionError alreadyRunning() { return PTYSessionError(Kind::alreadyRunning, 0, {}); }

    Kind kind() const { return m_kind; }
    // The errno of openPTYFailed or the number posix_spawn returned for spawnFailed; else 0.
    std::int32_t errorNumber() const { return m_errorNumber; }
    // The path of executableNotFound; else empty.
    const std::string& path() const { return m_path; }

    std::string description() const;

    friend bool operator==(const PTYSessionError&, const PTYSessionError&) = default;

private:
    PTYSessionError(Kind kind, std::int32_t errorNumber, std::string path)
        : m_kind(kind)
        , m_errorNumber(errorNumber)
        , m_path(std::move(path)) {}

    Kind m_kind;
    std::int32_t m_errorNumber;
    std::string m_path;
};

} // namespace vornterm
