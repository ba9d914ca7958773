// A saved command template with its title, group and description, and the six starter snippets.
#pragma once

#include "core/ssh/TermUUID.h"

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vornterm {

struct CommandSnippet {
    // Stores every value unchanged: no trimming, no validation.
    CommandSnippet(TermUUID id, std::string title, std::string group, std::string templateText,
                   std::string description, bool autoExecute);

    // The six snippets that seed a new library, each time with fresh identifiers.
    static std::vector<CommandSnippet> starterSnippets();

    // The six keys; the identifier in canonical upper-case text, the template under "template".
    nlohmann::json toJSON() const;
    // Strict: every key required with its exact type; throws TermDecodingError naming the key.
    static CommandSnippet fromJSON(const nlohmann::json& json);

    TermUUID id;
    std::string title;
    std::string group;
    std::string templateText; // JSON key "template"
    std::string description;
    bool autoExecute; // send a carriage return after the text

    friend bool operator==(const CommandSnippet&, const CommandSnippet&) = default;
};

} // namespace vornterm

template <>
struct std::hash<vornterm::CommandSnippet> {
    std::size_t operator()(const vornterm::CommandSnippet& snippet) const noexcept;
};

template <>
struct nlohmann::adl_serializer<vornterm::CommandSnippet> {
    static vornterm::CommandSnippet from_json(const nlohmann::json& json) {
        return vornterm::CommandSnippet::fromJSON(json);
    }
    static void to_json(nlohmann::json& json, const vornterm::CommandSnippet& snippet) {
        json = snippet.toJSON();
    }
};
