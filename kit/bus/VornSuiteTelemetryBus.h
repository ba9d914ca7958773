// Live tiles: each suite application's current activity as a JSON file other applications show.
#pragma once

#include "kit/bus/VornLiveActivityTile.h"
#include "kit/bus/VornSuiteApp.h"

#include <filesystem>
#include <vector>

namespace vornkit {

class VornSuiteTelemetryBus {
public:
    static constexpr const char* kTelemetryUpdatedNotification =
        "com.marowen.suite.telemetryUpdated";

    // baseDirectory is the suite telemetry directory; tiles live in its "LiveTiles" folder.
    explicit VornSuiteTelemetryBus(std::filesystem::path baseDirectory);
    static VornSuiteTelemetryBus& shared();

    const std::filesystem::path& baseDirectory() const { return m_baseDirectory; }
    std::filesystem::path liveTilesDirectory() const;
    // LiveTiles/<slug>.json
    std::filesystem::path liveTileURL(VornSuiteApp app) const;

    // Replaces the application's tile file; never reports errors. With notifyPeers the
    // telemetry-updated notification is posted even when the write failed.
    void publishLiveTile(const VornLiveActivityTile& tile, bool notifyPeers);
    void clearLiveTile(VornSuiteApp app);

    // Tiles that decode, are fresh and come from a live process; highest priority first, then
    // newest first.
    std::vector<VornLiveActivityTile> readLiveTiles(VornTimePoint now, double maxAgeSeconds) const;

private:
    std::filesystem::path m_baseDirectory;
};

} // namespace vornkit
