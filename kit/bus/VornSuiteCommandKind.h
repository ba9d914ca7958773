// The suite's command kinds as far as VornTerm sends them.
#pragma once

#include <optional>
#include <string_view>

namespace vornkit {

enum class VornSuiteCommandExecutionStyle { headlessFeature, overlayOrMiniUI, openUI };

enum class VornSuiteCommandKind { ferryOpenSFTPHost };

// The camel-case word used in JSON: "ferryOpenSFTPHost".
std::string_view rawValue(VornSuiteCommandKind kind);
std::optional<VornSuiteCommandKind> commandKindFromRawValue(std::string_view raw);
VornSuiteCommandExecutionStyle executionStyle(VornSuiteCommandKind kind);
bool isHeadless(VornSuiteCommandKind kind);
// Whether the sender's bring-to-front flag has any effect for this kind.
bool bringToFrontApplies(VornSuiteCommandKind kind);

} // namespace vornkit
