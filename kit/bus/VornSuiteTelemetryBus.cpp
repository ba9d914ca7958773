// Live tiles: each suite application's current activity as a JSON file other applications show.
#include "kit/bus/VornSuiteTelemetryBus.h"

#include "kit/bus/VornAtomicFile.h"
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/bus/VornSuitePlatform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

// kill with signal 0 sends nothing and only checks the target. Zero and negative pids are refused
// first because kill would read them as a process group or as every process.
bool processIsAlive(std::int32_t pid) {
    if (pid <= 0) {
        return false;
    }
    // Another user's live process answers EPERM; only a missing one is gone.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

VornSuiteTelemetryBus::VornSuiteTelemetryBus(fs::path baseDirectory)
    : m_baseDirectory(std::move(baseDirectory)) {}

VornSuiteTelemetryBus& VornSuiteTelemetryBus::shared() {
    static VornSuiteTelemetryBus bus(VornSuiteCommandBus::suiteTelemetryDirectory());
    return bus;
}

fs::path VornSuiteTelemetryBus::liveTilesDirectory() const {
    return m_baseDirectory / "LiveTiles";
}

fs::path VornSuiteTelemetryBus::liveTileURL(VornSuiteApp app) const {
    return liveTilesDirectory() / (suiteAppSlug(app) + ".json");
}

void VornSuiteTelemetryBus::publishLiveTile(const VornLiveActivityTile& tile, bool notifyPeers) {
    try {
        std::error_code ec;
        // The error is ignored here; if the directory cannot be made, the write below fails and
        // nothing is reported.
        fs::create_directories(liveTilesDirectory(), ec);
        (void)writeFileAtomically(liveTileURL(tile.app), tile.toJSON());
    } catch (...) {
        // Publishing is best effort; the next heartbeat tries again.
    }
    if (notifyPeers) {
        if (const auto platform = VornSuitePlatform::shared()) {
            platform->postNotification(kTelemetryUpdatedNotification);
        }
    }
}

void VornSuiteTelemetryBus::clearLiveTile(VornSuiteApp app) {
    std::error_code ec;
    fs::remove(liveTileURL(app), ec);
}

std::vector<VornLiveActivityTile> VornSuiteTelemetryBus::readLiveTiles(VornTimePoint now,
                                                                       double maxAgeSeconds) const {
    std::vector<VornLiveActivityTile> tiles;
    std::error_code ec;
    // The error_code form never throws: a missing directory gives an empty list, and an error
    // partway through ends the loop while keeping the tiles already read.
    for (fs::directory_iterator it(liveTilesDirectory(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Skips dot-files and any name not ending in ".json". For example, ".vornterm.json" and
        // "vornterm.json.tmp" are both passed over.
        if (name.empty() || name.front() == '.' || path.extension() != ".json") {
            continue;
        }
        const auto text = readWholeFile(path);
        if (!text) {
            continue;
        }
        auto tile = VornLiveActivityTile::fromJSON(*text);
        // A tile must decode, be fresh and come from a live sender. A tile left behind by a
        // process that exited drops out even while its time is still fresh.
        if (tile && tile->isFresh(now, maxAgeSeconds) && processIsAlive(tile->senderPID)) {
            tiles.push_back(std::move(*tile));
        }
    }
    // Sorts by priority descending, then by timestamp descending. Tiles with priorities 2, 5, 5
    // come out as the newer 5, the older 5, then 2. The stable sort keeps directory order when
    // both fields tie.
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
        if (a.priority != b.priority) {
            return a.priority > b.priority;
        }
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

} // namespace vornkit
