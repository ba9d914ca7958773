// A saved SSH host: the record the library stores and the argument builder turns into ssh
// arguments.
#pragma once

#include "core/ssh/SSHHostColorTag.h"
#include "core/ssh/TermUUID.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vornterm {

struct SSHHostProfile {
    SSHHostProfile(TermUUID id, std::string name, std::string hostname, std::int64_t port,
                   std::string username, std::string identityFilePath, std::string proxyJump,
                   std::string groupName, std::vector<std::string> tags, bool forwardAgent,
                   std::int64_t keepAliveIntervalSec, SSHHostColorTag colorTag, std::string notes,
                   bool useKeychainSecret);

    TermUUID id;
    std::string name;
    std::string hostname;
    std::int64_t port;
    std::string username;         // empty: no user given
    std::string identityFilePath; // may begin with "~"; empty: none
    std::string proxyJump;        // comma-separated jump hosts; empty: none
    std::string groupName;
    std::vector<std::string> tags;
    bool forwardAgent;
    std::int64_t keepAliveIntervalSec; // 0: off for interactive sessions
    SSHHostColorTag colorTag;
    std::string notes;
    bool useKeychainSecret;
    // Whether ssh's password and passphrase prompts are answered from the stored secret. Stored
    // only when off, so records written without it load with the default.
    bool logInWithStoredSecret = true;

    // "user@host", then ":port" unless the port is 22, from the trimmed user and host.
    std::string displayDestination() const;
    // "sftp://", "user@" when there is a user, host, ":" and the port (always).
    std::string sftpURLString() const;

    // Every one of the fourteen keys, enumerations by raw value, the id in upper-case text, plus
    // "logInWithStoredSecret" when it is off.
    nlohmann::json toJSON() const;
    // Strict: every key required with its exact type (only "logInWithStoredSecret" may be
    // missing); throws TermDecodingError naming the key.
    static SSHHostProfile fromJSON(const nlohmann::json& json);

    friend bool operator==(const SSHHostProfile&, const SSHHostProfile&) = default;
};

} // namespace vornterm

template <>
struct std::hash<vornterm::SSHHostProfile> {
    std::size_t operator()(const vornterm::SSHHostProfile& profile) const noexcept;
};

// Lets nlohmann::json convert the record both ways (json.get<SSHHostProfile>(), json = profile).
template <>
struct nlohmann::adl_serializer<vornterm::SSHHostProfile> {
    static vornterm::SSHHostProfile from_json(const nlohmann::json& json) {
        return vornterm::SSHHostProfile::fromJSON(json);
    }
    static void to_json(nlohmann::json& json, const vornterm::SSHHostProfile& profile) {
        json = profile.toJSON();
    }
};
