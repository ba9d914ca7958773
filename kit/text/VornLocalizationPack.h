// A language pack file: a structured pack with strings and templates, or a flat string map.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace vornkit {

struct VornLocalizationPack {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool isRTL = false;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;

    // Every member is optional (null counts as absent), but one of the wrong type fails the
    // whole pack, as does a non-string translation.
    static std::optional<VornLocalizationPack> decode(const nlohmann::json& value);
    // A flat object whose values are all strings.
    static std::optional<std::map<std::string, std::string>>
    decodeFlat(const nlohmann::json& value);
};

} // namespace vornkit
