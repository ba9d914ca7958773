// Severity levels of the application log, their stored names and plain-text labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornkit {

// Declared in severity order; filtering compares the underlying values.
enum class VornLogLevel { debug = 0, info = 1, warn = 2, error = 3 };

// "debug", "info", "warn", "error".
std::string_view rawValue(VornLogLevel level);
// The raw value in upper case, used by the plain-text export.
std::string_view label(VornLogLevel level);
std::optional<VornLogLevel> logLevelFromRawValue(std::string_view raw);

inline bool operator<(VornLogLevel a, VornLogLevel b) {
    return static_cast<int>(a) < static_cast<int>(b);
}

} // namespace vornkit
