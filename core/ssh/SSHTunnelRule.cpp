// The rule check, forward flags, display text, hashing and strict JSON form of SSHTunnelRule.
#include "core/ssh/SSHTunnelRule.h"

#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHHashing.h"
#include "core/ssh/SSHText.h"
#include "core/ssh/TermDecodingError.h"
#include "core/ssh/TermJSONReader.h"

#include <utility>

namespace vornterm {

namespace {

// Inclusive TCP range: 0 and 65536 fail, 1 and 65535 pass.
bool isValidPort(std::int64_t port) {
    return port >= 1 && port <= 65535;
}

} // namespace

// Stores the values without checking them; validate and forwardFlagArguments apply the rules.
SSHTunnelRule::SSHTunnelRule(TermUUID id_, std::string name_, TermUUID hostProfileId_,
                             SSHTunnelKind kind_, std::string localBindAddress_,
                             std::int64_t localPort_, std::string remoteHost_,
                             std::int64_t remotePort_, bool autoReconnect_)
    : id(id_)
    , name(std::move(name_))
    , hostProfileId(hostProfileId_)
    , kind(kind_)
    , localBindAddress(std::move(localBindAddress_))
    , localPort(localPort_)
    , remoteHost(std::move(remoteHost_))
    , remotePort(remotePort_)
    , autoReconnect(autoReconnect_) {}

// Checks run in a fixed order (bind address, local port, remote host, remote port), and the first
// failure is returned.
std::optional<SSHValidationError> SSHTunnelRule::validate() const {
    // isSafeHostToken also refuses a text that is empty once trimmed.
    if (!SSHCommandBuilder::isSafeHostToken(localBindAddress)) {
        return SSHValidationError::invalidBindAddress(localBindAddress);
    }
    if (!isValidPort(localPort)) {
        return SSHValidationError::invalidPort(localPort);
    }
    // A dynamic forward uses only the bind address and port, so a SOCKS5 rule with an empty remote
    // host and remote port 0 passes.
    if (kind == SSHTunnelKind::dynamicSOCKS5) {
        return std::nullopt;
    }
    if (!SSHCommandBuilder::isSafeHostToken(remoteHost)) {
        return SSHValidationError::invalidRemoteHost(remoteHost);
    }
    if (!isValidPort(remotePort)) {
        // Both port checks report invalidPort with the offending number, so the error carries the
        // value but not which port it came from.
        return SSHValidationError::invalidPort(remotePort);
    }
    return std::nullopt;
}

SSHResult<std::vector<std::string>> SSHTunnelRule::forwardFlagArguments() const {
    if (auto error = validate()) {
        // The error converts to the failing SSHResult through its error constructor.
        return *error;
    }
    // ssh splits a forward at ":", so an IPv6 bind or remote host must be in brackets.
    const std::string bind = detail::bracketedHost(detail::trimmed(localBindAddress));
    std::string forward = bind + ":" + std::to_string(localPort);
    if (kind != SSHTunnelKind::dynamicSOCKS5) {
        forward += ":" + detail::bracketedHost(detail::trimmed(remoteHost)) + ":" +
                   std::to_string(remotePort);
    }
    return std::vector<std::string>{std::string(sshFlag(kind)), std::move(forward)};
}

// Runs no check, so it also renders rules that validate refuses; an empty bind is shown as
// 127.0.0.1.
std::string SSHTunnelRule::displaySpec() const {
    std::string bind = detail::trimmed(localBindAddress);
    if (bind.empty()) {
        bind = "127.0.0.1";
    }
    const std::string local = detail::bracketedHost(bind) + ":" + std::to_string(localPort);
    // The remote host is bracketed but not trimmed here, unlike the bind address.
    const std::string remote = detail::bracketedHost(remoteHost) + ":" + std::to_string(remotePort);
    switch (kind) {
    case SSHTunnelKind::local:
        return local + " \u2192 " + remote;
    case SSHTunnelKind::remote:
        return remote + " \u2190 " + local;
    case SSHTunnelKind::dynamicSOCKS5:
        return "SOCKS5 " + local;
    }
    // Reached only for a kind outside the three cases.
    return local;
}

nlohmann::json SSHTunnelRule::toJSON() const {
    return nlohmann::json{
        {"id", id.uuidString()},
        {"name", name},
        {"hostProfileId", hostProfileId.uuidString()},
        {"kind", std::string(rawValue(kind))},
        {"localBindAddress", localBindAddress},
        {"localPort", localPort},
        {"remoteHost", remoteHost},
        {"remotePort", remotePort},
        {"autoReconnect", autoReconnect},
    };
}

// Rebuilds a rule without calling validate, so a stored rule with, for example, port 0 still loads
// and fails only when checked.
SSHTunnelRule SSHTunnelRule::fromJSON(const nlohmann::json& json) {
    // Read in field order so that the first missing or mistyped key is the one reported.
    const TermJSONReader reader(json);
    const auto id = reader.uuid("id");
    auto name = reader.string("name");
    const auto hostProfileId = reader.uuid("hostProfileId");
    // The kind is read as a string first, so a wrong type is reported by the reader, and an
    // unknown name is reported with its text.
    const std::string kindText = reader.string("kind");
    const auto kind = sshTunnelKindFromRawValue(kindText);
    if (!kind) {
        throw TermDecodingError::invalidValue("kind", kindText);
    }
    auto localBindAddress = reader.string("localBindAddress");
    const auto localPort = reader.int64("localPort");
    auto remoteHost = reader.string("remoteHost");
    const auto remotePort = reader.int64("remotePort");
    const bool autoReconnect = reader.boolean("autoReconnect");
    return SSHTunnelRule(id, std::move(name), hostProfileId, *kind, std::move(localBindAddress),
                         localPort, std::move(remoteHost), remotePort, autoReconnect);
}

} // namespace vornterm

// Mixes in all nine members in declaration order, which keeps equal rules, under the defaulted ==,
// hashing alike.
std::size_t
std::hash<vornterm::SSHTunnelRule>::operator()(const vornterm::SSHTunnelRule& r) const noexcept {
    using vornterm::detail::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, r.id);
    hashCombine(seed, r.name);
    hashCombine(seed, r.hostProfileId);
    hashCombine(seed, r.kind);
    hashCombine(seed, r.localBindAddress);
    hashCombine(seed, r.localPort);
    hashCombine(seed, r.remoteHost);
    hashCombine(seed, r.remotePort);
    hashCombine(seed, r.autoReconnect);
    return seed;
}
