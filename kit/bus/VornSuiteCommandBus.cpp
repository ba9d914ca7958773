// Commands between suite applications: an envelope file per target plus a session-bus
// notification, or a start of the target through its desktop entry.
#include "kit/bus/VornSuiteCommandBus.h"

#include "kit/bus/VornAtomicFile.h"
#include "kit/bus/VornSuitePlatform.h"
#include "kit/log/VornAppSupportDirectory.h"
#include "kit/log/VornUUID.h"

#include <cmath>
#include <cstdio>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

struct ListenerState : VornSuiteCommandBus::Listener {
    std::unique_ptr<VornSuitePlatform::Subscription> subscription;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~ListenerState() override { *alive = false; }
};

// The envelope in text, when it is meant for app and was made within maxAgeSeconds of now.
std::optional<VornSuiteCommandEnvelope> acceptedEnvelope(const std::string& text, VornSuiteApp app,
                                                         VornTimePoint now, double maxAgeSeconds) {
    auto envelope = VornSuiteCommandEnvelope::fromJSON(text);
    if (!envelope || envelope->targetApp != app) {
        return std::nullopt;
    }
    const double age = std::chrono::duration<double>(now - envelope->timestamp).count();
    if (std::abs(age) > maxAgeSeconds) {
        return std::nullopt;
    }
    return envelope;
}

} // namespace

VornSuiteCommandBus::VornSuiteCommandBus(fs::path commandsDirectory)
    : m_commandsDirectory(std::move(commandsDirectory)) {}

VornSuiteCommandBus& VornSuiteCommandBus::shared() {
    static VornSuiteCommandBus bus(suiteTelemetryDirectory() / "Commands");
    return bus;
}

fs::path VornSuiteCommandBus::suiteTelemetryDirectory() {
    return applicationSupportDirectory() / "Marowen" / "SuiteTelemetry";
}

std::string VornSuiteCommandBus::notificationName(VornSuiteApp app) {
    return "com.marowen.suite.command." + suiteAppSlug(app);
}

fs::path VornSuiteCommandBus::commandFileURL(VornSuiteApp target) const {
    return m_commandsDirectory / (suiteAppSlug(target) + "-cmd.json");
}

bool VornSuiteCommandBus::send(VornSuiteCommandKind kind, VornSuiteApp from, VornSuiteApp to,
                               std::optional<std::int32_t> targetPID,
                               std::optional<std::string> targetName,
                               std::optional<std::string> payload, bool launchIfNeeded,
                               bool bringToFront) {
    if (targetPID && *targetPID < 2) {
        return false;
    }
    const VornSuiteCommandEnvelope envelope{newUUIDString(),
                                            std::chrono::system_clock::now(),
                                            from,
                                            to,
                                            kind,
                                            targetPID,
                                            std::move(targetName),
                                            std::move(payload)};
    const bool raise = bringToFront && bringToFrontApplies(kind);
    if (isRunning(to)) {
        if (!enqueue(envelope)) {
            return false;
        }
        if (const auto platform = VornSuitePlatform::shared()) {
            platform->postNotification(notificationName(to));
        }
        if (raise) {
            launch(to);
        }
        return true;
    }
    if (launchIfNeeded && isInstalled(to) && enqueue(envelope)) {
        // A freshly started application comes to the front by itself; there is no way to start
        // it in the background, so raise only matters for a running target.
        return startInstalled(to);
    }
    return false;
}

bool VornSuiteCommandBus::enqueue(const VornSuiteCommandEnvelope& envelope) {
    try {
        std::error_code ec;
        fs::create_directories(m_commandsDirectory, ec);
        if (ec) {
            return false;
        }
        return writeFileAtomically(commandFileURL(envelope.targetApp), envelope.toJSON());
    } catch (...) {
        return false;
    }
}

std::optional<VornSuiteCommandEnvelope>
VornSuiteCommandBus::peekPendingCommand(VornSuiteApp app, VornTimePoint now,
                                        double maxAgeSeconds) const {
    const auto text = readWholeFile(commandFileURL(app));
    if (!text) {
        return std::nullopt;
    }
    return acceptedEnvelope(*text, app, now, maxAgeSeconds);
}

std::optional<VornSuiteCommandEnvelope>
VornSuiteCommandBus::consumePendingCommand(VornSuiteApp app, VornTimePoint now,
                                           double maxAgeSeconds) {
    // Taking the file away under a private name first means a command that a sender writes
    // meanwhile is left for the next check instead of being deleted unread.
    const fs::path pending = commandFileURL(app);
    fs::path taken = pending;
    taken += ".taken-" + newUUIDString();
    if (::rename(pending.c_str(), taken.c_str()) != 0) {
        return std::nullopt;
    }
    const auto text = readWholeFile(taken);
    // Stale, foreign and unreadable commands are dropped as well, so none is acted on twice.
    std::error_code ec;
    fs::remove(taken, ec);
    if (!text) {
        return std::nullopt;
    }
    return acceptedEnvelope(*text, app, now, maxAgeSeconds);
}

std::unique_ptr<VornSuiteCommandBus::Listener>
VornSuiteCommandBus::startListening(VornSuiteApp app, CommandHandler handler) {
    const auto platform = VornSuitePlatform::shared();
    if (!platform || !handler) {
        return nullptr;
    }
    auto state = std::make_unique<ListenerState>();
    // The checks hold a copy of the directory rather than the bus, and stop once the listener is
    // gone.
    auto check = [directory = m_commandsDirectory, app, handler = std::move(handler),
                  alive = std::weak_ptr<bool>(state->alive)] {
        const auto flag = alive.lock();
        if (!flag || !*flag) {
            return;
        }
        VornSuiteCommandBus bus(directory);
        if (auto envelope = bus.consumePendingCommand(app, std::chrono::system_clock::now())) {
            handler(*envelope);
        }
    };
    state->subscription = platform->subscribe(notificationName(app), check);
    platform->postAfter(kStartupCheckDelay, check);
    return state;
}

} // namespace vornkit
