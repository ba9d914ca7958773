// A language pack file: a structured pack with strings and templates, or a flat string map.
#include "kit/text/VornLocalizationPack.h"

#include <nlohmann/json.hpp>

namespace vornkit {

namespace {

// Reads one optional member into out. If the member is absent or null, out keeps its default and
// the read succeeds. If it is present with the wrong type, the read fails. T must be bool,
// std::string or a string map, and the map is decoded through decodeFlat.
template <class T>
bool readOptional(const nlohmann::json& object, const char* name, T& out) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return true;
    }
    // if constexpr chooses the branch at compile time, so get<T> is only instantiated for the type
    // that matches.
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) {
            return false;
        }
        out = found->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!found->is_string()) {
            return false;
        }
        out = found->get<std::string>();
    } else {
        auto map = VornLocalizationPack::decodeFlat(*found);
        if (!map) {
            return false;
        }
        out = std::move(*map);
    }
    return true;
}

} // namespace

std::optional<std::map<std::string, std::string>>
VornLocalizationPack::decodeFlat(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> map;
    // A single non-string value, for example {"a": 1}, fails the whole map instead of being
    // skipped.
    for (const auto& [key, entry] : value.items()) {
        if (!entry.is_string()) {
            return std::nullopt;
        }
        map.emplace(key, entry.get<std::string>());
    }
    return map;
}

std::optional<VornLocalizationPack> VornLocalizationPack::decode(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    VornLocalizationPack pack;
    // Stops at the first member of the wrong type. For example, "isRTL": "yes" returns nullopt
    // even when strings decoded. An object with none of these members still succeeds and yields a
    // pack with every field empty.
    if (!readOptional(value, "code", pack.code) ||
        !readOptional(value, "nativeName", pack.nativeName) ||
        !readOptional(value, "englishName", pack.englishName) ||
        !readOptional(value, "isRTL", pack.isRTL) ||
        !readOptional(value, "strings", pack.strings) ||
        !readOptional(value, "templates", pack.templates)) {
        return std::nullopt;
    }
    return pack;
}

} // namespace vornkit
