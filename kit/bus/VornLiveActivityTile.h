// The small live-status tile an application publishes for the rest of the suite.
#pragma once

#include "kit/bus/VornSuiteApp.h"
#include "kit/log/VornISO8601.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vornkit {

struct VornLiveActivityTile {
    enum class Tone { neutral, active, success, warning, danger };

    VornSuiteApp app = VornSuiteApp::vornTerm;
    VornTimePoint timestamp;
    std::int32_t senderPID = 0;
    std::string titleEN;
    std::string titleTR;
    std::string primaryMetric;
    std::optional<std::string> secondaryMetric;
    std::optional<double> progress; // 0 … 1
    std::string symbolName;
    Tone tone = Tone::neutral;
    int priority = 0;

    bool operator==(const VornLiveActivityTile&) const = default;

    // Clamps a present progress into 0 … 1 and takes the application's default symbol when
    // symbolName is empty.
    static VornLiveActivityTile
    make(VornSuiteApp app, VornTimePoint timestamp, std::int32_t senderPID, std::string titleEN,
         std::string titleTR, std::string primaryMetric, std::optional<std::string> secondaryMetric,
         std::optional<double> progress, std::string symbolName, Tone tone, int priority);

    // The timestamp lies within maxAgeSeconds of now, in either direction.
    bool isFresh(VornTimePoint now, double maxAgeSeconds) const;

    // Compact JSON; absent optionals are left out.
    std::string toJSON() const;
    static std::optional<VornLiveActivityTile> fromJSON(const std::string& text);
};

std::string_view rawValue(VornLiveActivityTile::Tone tone);

} // namespace vornkit
