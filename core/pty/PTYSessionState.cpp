// PTYSessionState: payload access and a readable form.
#include "core/pty/PTYSessionState.h"

namespace vornterm {

// std::get_if gives a pointer only when the variant holds Running, so the other three cases fall
// through to nullopt and nothing throws.
std::optional<std::int32_t> PTYSessionState::pid() const {
    if (const auto* running = std::get_if<Running>(&m_value)) {
        return running->pid;
    }
    return std::nullopt;
}

std::optional<std::int32_t> PTYSessionState::exitCode() const {
    if (const auto* exited = std::get_if<Exited>(&m_value)) {
        return exited->code;
    }
    return std::nullopt;
}

// The message is returned as a copy, so the optional stays valid after this state changes.
std::optional<std::string> PTYSessionState::failureMessage() const {
    if (const auto* failed = std::get_if<Failed>(&m_value)) {
        return failed->message;
    }
    return std::nullopt;
}

std::string PTYSessionState::debugDescription() const {
    switch (kind()) {
    case Kind::idle:
        return "idle";
    // The payload accessor is dereferenced unchecked because kind() is derived from the variant's
    // index, so the matching alternative is the one held.
    case Kind::running:
        return "running(" + std::to_string(*pid()) + ")";
    case Kind::exited:
        return "exited(" + std::to_string(*exitCode()) + ")";
    case Kind::failed:
        return "failed(" + *failureMessage() + ")";
    }
    // Not reached for the four listed kinds; it gives the function a return value after the
    // switch.
    return "idle";
}

} // namespace vornterm
