// The library document: saved hosts, tunnel rules, command snippets and settings.
#pragma once

#include "core/library/CommandSnippet.h"
#include "core/library/TermSettings.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace vornterm {

struct TermVaultPayload {
    static constexpr std::int64_t kCurrentSchemaVersion = 1;

    // The default library: version 1, no hosts or tunnels, the six starter snippets (with fresh
    // identifiers) and the default settings.
    static TermVaultPayload defaultPayload();

    // The five keys; nested records in their own strict forms.
    nlohmann::json toJSON() const;
    // Strict at every level: one missing or mistyped key anywhere fails the whole document with
    // a TermDecodingError naming it (e.g. "hosts[2].notes"). The schema version is not examined.
    static TermVaultPayload fromJSON(const nlohmann::json& json);

    std::int64_t schemaVersion = kCurrentSchemaVersion;
    std::vector<SSHHostProfile> hosts;
    std::vector<SSHTunnelRule> tunnels;
    std::vector<CommandSnippet> snippets;
    TermSettings settings;

    friend bool operator==(const TermVaultPayload&, const TermVaultPayload&) = default;
};

} // namespace vornterm

template <>
struct nlohmann::adl_serializer<vornterm::TermVaultPayload> {
    static vornterm::TermVaultPayload from_json(const nlohmann::json& json) {
        return vornterm::TermVaultPayload::fromJSON(json);
    }
    static void to_json(nlohmann::json& json, const vornterm::TermVaultPayload& payload) {
        json = payload.toJSON();
    }
};
