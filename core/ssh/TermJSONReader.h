// Strict field access on a JSON object: every key required, every value of exactly its type.
#pragma once

#include "core/ssh/TermUUID.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

// Each accessor throws TermDecodingError naming the key when it is missing or mistyped. Keys that
// the record does not know are ignored.
class TermJSONReader {
public:
    // Throws TermDecodingError (wrong type, expected object) when the value is not an object.
    explicit TermJSONReader(const nlohmann::json& object);

    const nlohmann::json& value(std::string_view key) const;
    std::string string(std::string_view key) const;
    // Integers only (no fractions, no numeric text); values beyond the signed 64-bit range fail.
    std::int64_t int64(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::vector<std::string> stringList(std::string_view key) const;
    TermUUID uuid(std::string_view key) const;

private:
    const nlohmann::json& m_object;
};

} // namespace vornterm
