// Strict typed reads from a JSON object, reporting the offending key.
#include "core/ssh/TermJSONReader.h"

#include "core/ssh/TermDecodingError.h"

#include <limits>

namespace vornterm {

// Only a reference is kept, so the JSON value must outlive the reader; the error has an empty path
// so an enclosing decoder can add the key with nestedIn.
TermJSONReader::TermJSONReader(const nlohmann::json& object)
    : m_object(object) {
    if (!object.is_object()) {
        throw TermDecodingError::wrongType({}, "object");
    }
}

// Every typed accessor goes through here, so a missing key is always reported as missingKey with
// the bare key; outer decoders prefix their own part.
const nlohmann::json& TermJSONReader::value(std::string_view key) const {
    const auto it = m_object.find(key);
    if (it == m_object.end()) {
        throw TermDecodingError::missingKey(std::string(key));
    }
    return *it;
}

std::string TermJSONReader::string(std::string_view key) const {
    const auto& item = value(key);
    if (!item.is_string()) {
        throw TermDecodingError::wrongType(std::string(key), "string");
    }
    return item.get<std::string>();
}

std::int64_t TermJSONReader::int64(std::string_view key) const {
    const auto& item = value(key);
    // nlohmann stores non-negative integers as unsigned, so this branch comes first: a value such
    // as 9223372036854775808 would otherwise wrap to a negative number.
    if (item.is_number_unsigned()) {
        const auto number = item.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw TermDecodingError::wrongType(std::string(key), "64-bit integer");
        }
        return static_cast<std::int64_t>(number);
    }
    // Floating-point numbers such as 3.0, strings and booleans all fail here and are reported as a
    // wrong type.
    if (!item.is_number_integer()) {
        throw TermDecodingError::wrongType(std::string(key), "64-bit integer");
    }
    return item.get<std::int64_t>();
}

bool TermJSONReader::boolean(std::string_view key) const {
    const auto& item = value(key);
    if (!item.is_boolean()) {
        throw TermDecodingError::wrongType(std::string(key), "boolean");
    }
    return item.get<bool>();
}

// An empty array yields an empty list; the first non-string element fails with its indexed path,
// e.g. "tags[1]".
std::vector<std::string> TermJSONReader::stringList(std::string_view key) const {
    const auto& item = value(key);
    if (!item.is_array()) {
        throw TermDecodingError::wrongType(std::string(key), "array of strings");
    }
    std::vector<std::string> list;
    list.reserve(item.size());
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (!item[i].is_string()) {
            throw TermDecodingError::wrongType(std::string(key) + "[" + std::to_string(i) + "]",
                                               "string");
        }
        list.push_back(item[i].get<std::string>());
    }
    return list;
}

// A non-string is a wrong type, while a string that does not parse is an invalid value carrying
// the text as stored.
TermUUID TermJSONReader::uuid(std::string_view key) const {
    const auto& item = value(key);
    if (!item.is_string()) {
        throw TermDecodingError::wrongType(std::string(key), "UUID string");
    }
    const auto parsed = TermUUID::parse(item.get_ref<const std::string&>());
    if (!parsed) {
        throw TermDecodingError::invalidValue(std::string(key), item.get<std::string>());
    }
    return *parsed;
}

} // namespace vornterm
