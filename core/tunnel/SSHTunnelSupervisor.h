// Runs port-forwarding tunnels as background ssh clients: activation, error capture, reconnects.
#pragma once

#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/ssh/TermUUID.h"
#include "core/tunnel/SSHTunnelStartError.h"
#include "core/tunnel/SSHTunnelStatus.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornterm {

namespace detail {
class SSHTunnelSupervisorCore;
} // namespace detail

// Every operation may be called from any thread. Status reports arrive on the caller's thread
// (start, stop, stopAll, launch failures) or on the supervisor's queue (activation, exits,
// reconnects); receivers hop to their own thread.
class SSHTunnelSupervisor {
public:
    using StatusCallback =
        std::function<void(const TermUUID& ruleId, const SSHTunnelStatus& status)>;

    static constexpr std::string_view kDefaultExecutablePath = "/usr/bin/ssh";
    // A client still running this long after its start counts as connected.
    static constexpr std::chrono::milliseconds kDefaultActivationDelay{650};
    // Reconnect n (0-based) waits this times 2^n: 3, 6, 12 seconds.
    static constexpr std::chrono::milliseconds kDefaultReconnectBaseDelay{3000};
    // Between SIGTERM and SIGKILL.
    static constexpr std::chrono::milliseconds kDefaultKillDelay{450};
    // The captured error output stops growing once it holds this many bytes.
    static constexpr std::size_t kStderrCaptureLimit = 8192;
    static constexpr std::string_view kQueueLabel = "com.marowen.vornterm.tunnels";

    static constexpr std::string_view kExecHelperName = "vornterm-tunnel-exec";
    // The exec helper next to the running executable (where it is installed with vornterm), or
    // the absolute path in VORNTERM_TUNNEL_EXEC_HELPER.
    static std::string defaultExecHelperPath();

    // Asked before each client starts (reconnects included) for variables to add to its
    // environment. What it returns is held while that client runs and released when it ends; a
    // client started with a handle may ask its user through that environment, so it is started
    // without BatchMode.
    using ClientEnvironment = std::function<std::shared_ptr<void>(
        const SSHHostProfile& profile, std::map<std::string, std::string>& environment)>;

    struct Options {
        std::string executablePath{kDefaultExecutablePath};
        std::chrono::milliseconds activationDelay = kDefaultActivationDelay;
        std::chrono::milliseconds reconnectBaseDelay = kDefaultReconnectBaseDelay;
        std::chrono::milliseconds killDelay = kDefaultKillDelay;
        // Clients start through this helper so they end with this process; when it is missing
        // (a test binary elsewhere in the tree) they start directly.
        std::string execHelperPath = defaultExecHelperPath();
        ClientEnvironment clientEnvironment;
    };

    SSHTunnelSupervisor();
    explicit SSHTunnelSupervisor(Options options);
    SSHTunnelSupervisor(const SSHTunnelSupervisor&) = delete;
    SSHTunnelSupervisor& operator=(const SSHTunnelSupervisor&) = delete;
    // Stops every tunnel (reporting stopped), then waits until their clients have ended (at most
    // about the kill delay) so that none outlives the supervisor.
    ~SSHTunnelSupervisor();

    const Options& options() const;

    StatusCallback onStatusChange() const;
    void setOnStatusChange(StatusCallback callback);

    // Validates and builds the arguments, checks local ports against the running tunnels,
    // replaces a running instance of the same rule and launches the client. Nothing changes on a
    // validation or conflict error; a launch error is also reported as the rule's error status.
    std::optional<SSHTunnelStartError> start(const SSHTunnelRule& rule,
                                             const SSHHostProfile& profile);
    // Reports stopped, also for a rule that never ran.
    void stop(const TermUUID& ruleId);
    // Reports stopped for every rule that has a status.
    void stopAll();

    // stopped for a rule without a status.
    SSHTunnelStatus status(const TermUUID& ruleId) const;
    std::map<TermUUID, SSHTunnelStatus> allStatuses() const;
    // Rules that are active or connecting.
    std::size_t activeCount() const;

    // Trimmed, lower-cased and out of brackets; empty and "localhost" become "127.0.0.1", an IPv6
    // literal takes its canonical form (a mapped IPv4 address its IPv4 form), and "::" and "*"
    // become "0.0.0.0".
    static std::string normalizedBindAddress(std::string_view address);

private:
    std::shared_ptr<detail::SSHTunnelSupervisorCore> m_core;
};

} // namespace vornterm
