// One line of the application log and its JSON form.
#pragma once

#include "kit/log/VornLogLevel.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace vornkit {

struct VornLogEntry {
    std::string id;        // canonical upper-case UUID
    std::string timestamp; // ISO 8601 UTC with milliseconds
    VornLogLevel level = VornLogLevel::info;
    std::string category;
    std::string message; // already redacted
    std::string version;
    std::string build;

    bool operator==(const VornLogEntry&) const = default;

    // Compact JSON with the keys in sorted order, without the trailing line feed. Text that is not
    // valid UTF-8 is replaced rather than failing.
    std::string toJSONLine() const;
    // All seven keys are required and must be strings; the level must be a known raw value.
    static std::optional<VornLogEntry> fromJSONLine(const std::string& line);
};

void to_json(nlohmann::json& j, const VornLogEntry& entry);

} // namespace vornkit
