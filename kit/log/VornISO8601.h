// ISO 8601 internet date-time text in UTC, with or without milliseconds.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vornkit {

using VornTimePoint = std::chrono::system_clock::time_point;

// 2025-01-31T08:15:02.123Z
std::string formatISO8601WithMilliseconds(VornTimePoint time);
// 2025-01-31T08:15:02Z (fractions are truncated)
std::string formatISO8601(VornTimePoint time);
// Accepts "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+hh:mm"/"-hh:mm" offset, without fractional
// seconds, as the suite files carry them.
std::optional<VornTimePoint> parseISO8601(std::string_view text);

} // namespace vornkit
