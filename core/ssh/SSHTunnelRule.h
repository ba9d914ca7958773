// A saved port-forwarding tunnel over one host profile, with its check, ssh flags and display text.
#pragma once

#include "core/ssh/SSHResult.h"
#include "core/ssh/SSHTunnelKind.h"
#include "core/ssh/TermUUID.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vornterm {

struct SSHTunnelRule {
    SSHTunnelRule(TermUUID id, std::string name, TermUUID hostProfileId, SSHTunnelKind kind,
                  std::string localBindAddress, std::int64_t localPort, std::string remoteHost,
                  std::int64_t remotePort, bool autoReconnect);

    TermUUID id;
    std::string name;
    TermUUID hostProfileId;
    SSHTunnelKind kind;
    std::string localBindAddress; // empty means loopback for display, but fails the check
    std::int64_t localPort;
    std::string remoteHost;  // unused by dynamicSOCKS5
    std::int64_t remotePort; // unused by dynamicSOCKS5
    bool autoReconnect;

    // The rule check; the first failure wins. Nothing means the rule is usable.
    std::optional<SSHValidationError> validate() const;
    // The check, then the flag and its forward argument, e.g. {"-L", "127.0.0.1:8080:db:5432"}.
    SSHResult<std::vector<std::string>> forwardFlagArguments() const;
    // "127.0.0.1:5432 → db:5432", "db:80 ← 0.0.0.0:8080" or "SOCKS5 127.0.0.1:1080".
    std::string displaySpec() const;

    // Every one of the nine keys, the kind by raw value, identifiers in upper-case text.
    nlohmann::json toJSON() const;
    // Strict: every key required with its exact type; throws TermDecodingError naming the key.
    static SSHTunnelRule fromJSON(const nlohmann::json& json);

    friend bool operator==(const SSHTunnelRule&, const SSHTunnelRule&) = default;
};

} // namespace vornterm

template <>
struct std::hash<vornterm::SSHTunnelRule> {
    std::size_t operator()(const vornterm::SSHTunnelRule& rule) const noexcept;
};

// Lets nlohmann::json convert the record both ways (json.get<SSHTunnelRule>(), json = rule).
template <>
struct nlohmann::adl_serializer<vornterm::SSHTunnelRule> {
    static vornterm::SSHTunnelRule from_json(const nlohmann::json& json) {
        return vornterm::SSHTunnelRule::fromJSON(json);
    }
    static void to_json(nlohmann::json& json, const vornterm::SSHTunnelRule& rule) {
        json = rule.toJSON();
    }
};
