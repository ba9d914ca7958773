// The suite's command kinds as far as VornTerm sends them.
#include "kit/bus/VornSuiteCommandKind.h"

namespace vornkit {

std::string_view rawValue(VornSuiteCommandKind kind) {
    switch (kind) {
    case VornSuiteCommandKind::ferryOpenSFTPHost:
        return "ferryOpenSFTPHost";
    }
    // Reached only when kind holds a value outside the enumeration.
    return "";
}

std::optional<VornSuiteCommandKind> commandKindFromRawValue(std::string_view raw) {
    // Compares against rawValue, so the JSON word is spelled in one place; the match is
    // case-sensitive.
    if (raw == rawValue(VornSuiteCommandKind::ferryOpenSFTPHost)) {
        return VornSuiteCommandKind::ferryOpenSFTPHost;
    }
    return std::nullopt;
}

VornSuiteCommandExecutionStyle executionStyle(VornSuiteCommandKind kind) {
    switch (kind) {
    case VornSuiteCommandKind::ferryOpenSFTPHost:
        return VornSuiteCommandExecutionStyle::openUI;
    }
    return VornSuiteCommandExecutionStyle::openUI;
}

// isHeadless and bringToFrontApplies are exact complements. The only kind maps to openUI, so for
// it isHeadless is false and bringToFrontApplies is true.
bool isHeadless(VornSuiteCommandKind kind) {
    return executionStyle(kind) == VornSuiteCommandExecutionStyle::headlessFeature;
}

bool bringToFrontApplies(VornSuiteCommandKind kind) {
    return executionStyle(kind) != VornSuiteCommandExecutionStyle::headlessFeature;
}

} // namespace vornkit
