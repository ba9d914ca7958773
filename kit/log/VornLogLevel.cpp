// Severity levels of the application log, their stored names and plain-text labels.
#include "kit/log/VornLogLevel.h"

namespace vornkit {

std::string_view rawValue(VornLogLevel level) {
    switch (level) {
    case VornLogLevel::debug:
        return "debug";
    case VornLogLevel::info:
        return "info";
    case VornLogLevel::warn:
        return "warn";
    case VornLogLevel::error:
        return "error";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return "info";
}

std::string_view label(VornLogLevel level) {
    switch (level) {
    case VornLogLevel::debug:
        return "DEBUG";
    case VornLogLevel::info:
        return "INFO";
    case VornLogLevel::warn:
        return "WARN";
    case VornLogLevel::error:
        return "ERROR";
    }
    // Same fallback as rawValue, for the same out-of-range values.
    return "INFO";
}

// A linear, case-sensitive search over the raw values, so "INFO" from label() and an empty string
// both give nullopt.
std::optional<VornLogLevel> logLevelFromRawValue(std::string_view raw) {
    for (auto level :
         {VornLogLevel::debug, VornLogLevel::info, VornLogLevel::warn, VornLogLevel::error}) {
        if (rawValue(level) == raw) {
            return level;
        }
    }
    return std::nullopt;
}

} // namespace vornkit
