// PTYSessionError: the fixed English descriptions (never translated).
#include "core/pty/PTYSessionError.h"

#include <cstring>

namespace vornterm {

namespace {

// The untranslated English text of an error number, whatever locale the program runs in.
std::string errorText(std::int32_t errorNumber) {
    if (const char* text = ::strerrordesc_np(errorNumber)) {
        return text;
    }
    return "Unknown error " + std::to_string(errorNumber);
}

} // namespace

std::string PTYSessionError::description() const {
    switch (m_kind) {
    case Kind::openPTYFailed:
        return "Failed to allocate POSIX pseudo-terminal (errno " + std::to_string(m_errorNumber) +
               ": " + errorText(m_errorNumber) + ").";
    case Kind::executableNotFound:
        return "Executable not found or not executable: " + m_path;
    case Kind::spawnFailed:
        return "posix_spawn failed (errno " + std::to_string(m_errorNumber) + ": " +
               errorText(m_errorNumber) + ").";
    case Kind::alreadyRunning:
        return "PTY session is already running.";
    }
    return {};
}

} // namespace vornterm
