// Constructors and fixed messages of SSHValidationError.
#include "core/ssh/SSHValidationError.h"

#include <utility>

namespace vornterm {

// Each factory fills only the fields its kind uses, in the order kind, text, number, host profile
// id; the others stay empty, 0 or a default identifier.
SSHValidationError SSHValidationError::invalidHostname(std::string value) {
    return {Kind::invalidHostname, std::move(value), 0, {}};
}
SSHValidationError SSHValidationError::invalidUsername(std::string value) {
    return {Kind::invalidUsername, std::move(value), 0, {}};
}
// A port goes in the number field with empty text, which description prints through the number.
SSHValidationError SSHValidationError::invalidPort(std::int64_t port) {
    return {Kind::invalidPort, {}, port, {}};
}
SSHValidationError SSHValidationError::invalidIdentityPath(std::string value) {
    return {Kind::invalidIdentityPath, std::move(value), 0, {}};
}
SSHValidationError SSHValidationError::invalidProxyJump(std::string value) {
    return {Kind::invalidProxyJump, std::move(value), 0, {}};
}
SSHValidationError SSHValidationError::invalidKeepAlive(std::int64_t seconds) {
    return {Kind::invalidKeepAlive, {}, seconds, {}};
}
SSHValidationError SSHValidationError::invalidBindAddress(std::string value) {
    return {Kind::invalidBindAddress, std::move(value), 0, {}};
}
SSHValidationError SSHValidationError::invalidRemoteHost(std::string value) {
    return {Kind::invalidRemoteHost, std::move(value), 0, {}};
}
// Only this kind carries both a text and a number, printed together as address:port.
SSHValidationError SSHValidationError::tunnelPortConflict(std::string bindAddress,
                                                          std::int64_t port) {
    return {Kind::tunnelPortConflict, std::move(bindAddress), port, {}};
}
// The only kind that carries a host profile identifier.
SSHValidationError SSHValidationError::missingHostProfile(TermUUID hostProfileId) {
    return {Kind::missingHostProfile, {}, 0, hostProfileId};
}
// Carries no data at all; its message is fixed.
SSHValidationError SSHValidationError::emptyHostname() {
    return {Kind::emptyHostname, {}, 0, {}};
}

std::string SSHValidationError::description() const {
    const std::string number = std::to_string(m_number);
    switch (m_kind) {
    case Kind::invalidHostname:
        return "Invalid hostname '" + m_text +
               "' (leading '-' or control/whitespace characters are forbidden).";
    case Kind::invalidUsername:
        return "Invalid username '" + m_text +
               "' (leading '-' or control/whitespace characters are forbidden).";
    case Kind::invalidPort:
        return "Port " + number + " is out of valid range (1...65535).";
    case Kind::invalidIdentityPath:
        return "Invalid identity file path '" + m_text + "'.";
    case Kind::invalidProxyJump:
        return "Invalid ProxyJump target '" + m_text + "'.";
    case Kind::invalidKeepAlive:
        return "ServerAliveInterval " + number + " must be between 0 and 3600 seconds.";
    case Kind::invalidBindAddress:
        return "Invalid local bind address '" + m_text + "'.";
    case Kind::invalidRemoteHost:
        return "Invalid remote host '" + m_text + "'.";
    case Kind::tunnelPortConflict:
        return "Another active tunnel is already bound to " + m_text + ":" + number + ".";
    case Kind::missingHostProfile:
        return "Referenced SSH host profile (" + m_hostProfileId.uuidString() + ") was not found.";
    case Kind::emptyHostname:
        return "Hostname cannot be empty.";
    }
    // A value outside the declared kinds yields an empty message.
    return {};
}

} // namespace vornterm
