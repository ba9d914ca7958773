// Why a host profile or tunnel rule was refused, each case with its fixed English message.
#pragma once

#include "core/ssh/TermUUID.h"

#include <cstdint>
#include <string>

namespace vornterm {

class SSHValidationError {
public:
    enum class Kind {
        invalidHostname,
        invalidUsername,
        invalidPort,
        invalidIdentityPath,
        invalidProxyJump,
        invalidKeepAlive,
        invalidBindAddress,
        invalidRemoteHost,
        tunnelPortConflict,
        missingHostProfile,
        emptyHostname,
    };

    // Text payloads are the field values as stored, not trimmed.
    static SSHValidationError invalidHostname(std::string value);
    static SSHValidationError invalidUsername(std::string value);
    static SSHValidationError invalidPort(std::int64_t port);
    static SSHValidationError invalidIdentityPath(std::string value);
    static SSHValidationError invalidProxyJump(std::string value);
    static SSHValidationError invalidKeepAlive(std::int64_t seconds);
    static SSHValidationError invalidBindAddress(std::string value);
    static SSHValidationError invalidRemoteHost(std::string value);
    static SSHValidationError tunnelPortConflict(std::string bindAddress, std::int64_t port);
    static SSHValidationError missingHostProfile(TermUUID hostProfileId);
    static SSHValidationError emptyHostname();

    Kind kind() const { return m_kind; }
    // The text payload (value, or bind address of tunnelPortConflict); else empty.
    const std::string& text() const { return m_text; }
    // The integer payload (port or seconds); else 0.
    std::int64_t number() const { return m_number; }
    // The payload of missingHostProfile; else the nil identifier.
    const TermUUID& hostProfileId() const { return m_hostProfileId; }

    // The user-visible message.
    std::string description() const;

    friend bool operator==(const SSHValidationError&, const SSHValidationError&) = default;

private:
    SSHValidationError(Kind kind, std::string text, std::int64_t number, TermUUID hostProfileId)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_number(number)
        , m_hostProfileId(hostProfileId) {}

    Kind m_kind;
    std::string m_text;
    std::int64_t m_number;
    TermUUID m_hostProfileId;
};

} // namespace vornterm
