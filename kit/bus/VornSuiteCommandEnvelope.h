// A command one suite application leaves for another, and its compact JSON form.
#pragma once

#include "kit/bus/VornSuiteApp.h"
#include "kit/bus/VornSuiteCommandKind.h"
#include "kit/log/VornISO8601.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vornkit {

struct VornSuiteCommandEnvelope {
    std::string id;          // canonical upper-case UUID
    VornTimePoint timestamp; // whole seconds in JSON
    VornSuiteApp sourceApp = VornSuiteApp::vornTerm;
    VornSuiteApp targetApp = VornSuiteApp::vornFerry;
    VornSuiteCommandKind kind = VornSuiteCommandKind::ferryOpenSFTPHost;
    std::optional<std::int32_t> targetPID;
    std::optional<std::string> targetName;
    std::optional<std::string> payload;

    bool operator==(const VornSuiteCommandEnvelope&) const = default;

    // Compact JSON; absent optionals are left out.
    std::string toJSON() const;
    // Requires id, timestamp, sourceApp, targetApp and kind; the optionals may be missing or null.
    static std::optional<VornSuiteCommandEnvelope> fromJSON(const std::string& text);
};

} // namespace vornkit
