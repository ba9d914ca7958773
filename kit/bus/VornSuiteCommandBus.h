// Commands between suite applications: an envelope file per target plus a session-bus
// notification, or a start of the target through its desktop entry.
#pragma once

#include "kit/bus/VornSuiteApp.h"
#include "kit/bus/VornSuiteCommandEnvelope.h"
#include "kit/bus/VornSuiteCommandKind.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vornkit {

class VornSuiteCommandBus {
public:
    static constexpr double kMaxCommandAgeSeconds = 25;
    static constexpr std::chrono::milliseconds kStartupCheckDelay{350};

    explicit VornSuiteCommandBus(std::filesystem::path commandsDirectory);

    // The process's bus on <application support>/Marowen/SuiteTelemetry/Commands.
    static VornSuiteCommandBus& shared();
    // <application support>/Marowen/SuiteTelemetry
    static std::filesystem::path suiteTelemetryDirectory();
    // "com.marowen.suite.command." followed by the application's slug.
    static std::string notificationName(VornSuiteApp app);

    const std::filesystem::path& commandsDirectory() const { return m_commandsDirectory; }
    // Commands/<slug>-cmd.json
    std::filesystem::path commandFileURL(VornSuiteApp target) const;

    // Leaves the command for a running target and wakes it, or starts an installed target that
    // picks the command up on its own; true when either happened.
    bool send(VornSuiteCommandKind kind, VornSuiteApp from, VornSuiteApp to,
              std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
              std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront);
    // Writes the envelope as the target's pending command, replacing any older one.
    bool enqueue(const VornSuiteCommandEnvelope& envelope);

    // Receiver side: reads and deletes the pending command; returns it only when it is meant for
    // app and its time lies within maxAgeSeconds of now.
    std::optional<VornSuiteCommandEnvelope>
    consumePendingCommand(VornSuiteApp app, VornTimePoint now,
                          double maxAgeSeconds = kMaxCommandAgeSeconds);
    // The same test without deleting the file.
    std::optional<VornSuiteCommandEnvelope>
    peekPendingCommand(VornSuiteApp app, VornTimePoint now,
                       double maxAgeSeconds = kMaxCommandAgeSeconds) const;

    class Listener {
    public:
        virtual ~Listener() = default;
    };
    using CommandHandler = std::function<void(const VornSuiteCommandEnvelope&)>;
    // Consumes app's pending command on every command notification and once 0.35 s from now,
    // handing accepted ones to handler on the caller's event loop. Listening stops when the
    // returned listener is destroyed; nullptr when no platform is installed.
    std::unique_ptr<Listener> startListening(VornSuiteApp app, CommandHandler handler);

private:
    std::filesystem::path m_commandsDirectory;
};

} // namespace vornkit
