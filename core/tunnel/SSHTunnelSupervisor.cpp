// SSHTunnelSupervisor: tables under one mutex, timed work and exit notices on one Asio queue.
#include "core/tunnel/SSHTunnelSupervisor.h"

#include "core/askpass/SSHAskpassWire.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHHelperPath.h"
#include "core/ssh/SSHText.h"
#include "core/tunnel/SSHTunnelProcess.h"
#include "core/tunnel/SSHTunnelStderrPipe.h"
#include "core/tunnel/SSHTunnelWorkItem.h"

#include <arpa/inet.h>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornterm::detail {

namespace {

using Options = SSHTunnelSupervisor::Options;
using StatusCallback = SSHTunnelSupervisor::StatusCallback;

// One launched client. The flags, the buffer and the activation task are guarded by the
// supervisor's mutex; rule and profile never change.
struct ManagedTunnel {
    ManagedTunnel(SSHTunnelRule tunnelRule, SSHHostProfile hostProfile)
        : rule(std::move(tunnelRule))
        , profile(std::move(hostProfile)) {}

    const SSHTunnelRule rule;
    const SSHHostProfile profile;
    std::shared_ptr<SSHTunnelProcess> process;       // set once the client is running
    std::shared_ptr<SSHTunnelStderrPipe> stderrPipe; // set with process
    bool wasStoppedByUser = false;
    bool wasMarkedActive = false;
    std::string stderrBuffer;
    std::shared_ptr<SSHTunnelWorkItem> activationWorkItem;
    std::shared_ptr<void> environmentHandle; // from Options::clientEnvironment, while it runs
};

// A status change to hand to the callback once the mutex is released.
struct Report {
    TermUUID ruleId;
    SSHTunnelStatus status;
    StatusCallback callback;
};

bool bindsLocalPort(SSHTunnelKind kind) {
    return kind == SSHTunnelKind::local || kind == SSHTunnelKind::dynamicSOCKS5;
}

// Whole chunks are appended while the buffer holds fewer than the limit, so it stops growing
// once the limit is reached (the last chunk may carry it past).
void appendCapped(std::string& buffer, std::string_view chunk) {
    if (buffer.size() < SSHTunnelSupervisor::kStderrCaptureLimit) {
        buffer.append(chunk);
    }
}

// The client's last non-empty error line, or the termination status when it said nothing usable.
// A prompt the askpass helper could not put to anyone is named after it.
std::string exitMessage(const std::string& captured, int terminationStatus) {
    if (isValidUTF8(captured)) {
        std::string text = trimmed(captured);
        if (!text.empty()) {
            std::vector<std::string> lines = splitLines(text);
            std::string unanswered;
            for (const auto& line : lines) {
                if (line.starts_with(SSHAskpassWire::kUnansweredPrefix) && unanswered.empty()) {
                    unanswered = line.substr(SSHAskpassWire::kUnansweredPrefix.size());
                }
            }
            for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
                if (!line->empty()) {
                    return unanswered.empty() ? *line
                                              : *line + " (unanswered prompt: " + unanswered + ")";
                }
            }
        }
    }
    return "SSH tunnel exited with status " + std::to_string(terminationStatus) + ".";
}

// BatchMode turns every prompt off; a client that may ask through its askpass program runs
// without it (a question nobody can answer still fails it).
std::vector<std::string> withoutBatchMode(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-o" && i + 1 < arguments.size() &&
            arguments[i + 1] == "BatchMode=yes") {
            ++i;
            continue;
        }
        kept.push_back(arguments[i]);
    }
    return kept;
}

void deliver(const Report& report) {
    if (report.callback) {
        report.callback(report.ruleId, report.status);
    }
}

} // namespace

class SSHTunnelSupervisorCore : public std::enable_shared_from_this<SSHTunnelSupervisorCore> {
public:
    explicit SSHTunnelSupervisorCore(Options options)
        : m_options(std::move(options))
        , m_workGuard(asio::make_work_guard(m_context)) {}

    SSHTunnelSupervisorCore(const SSHTunnelSupervisorCore&) = delete;
    SSHTunnelSupervisorCore& operator=(const SSHTunnelSupervisorCore&) = delete;

    ~SSHTunnelSupervisorCore() {
        // Only reached once the queue thread has left run() (see finish and startQueue).
        if (m_thread.joinable()) {
            m_thread.detach();
        }
    }

    // The thread holds the core until it leaves run(), so a handler that happens to drop the
    // last outside reference never destroys the context it is running on.
    void startQueue() {
        m_thread = std::thread([keepAlive = shared_from_this()]() {
            // Thread names hold 15 characters.
            ::pthread_setname_np(::pthread_self(), "vornterm.tunnel");
            keepAlive->m_context.run();
        });
    }

    // Lets the queue run dry (stopped clients ending, their kill timers) and waits for it.
    void finish() {
        m_workGuard.reset();
        if (!m_thread.joinable()) {
            return;
        }
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }

    const Options& options() const { return m_options; }

    StatusCallback onStatusChange() const {
        std::lock_guard lock(m_lock);
        return m_onStatusChange;
    }

    void setOnStatusChange(StatusCallback callback) {
        std::lock_guard lock(m_lock);
        m_onStatusChange = std::move(callback);
    }

    std::optional<SSHTunnelStartError> start(const SSHTunnelRule& rule,
                                             const SSHHostProfile& profile) {
        auto arguments = SSHCommandBuilder::buildTunnelArguments(rule, profile);
        if (!arguments) {
            return SSHTunnelStartError(arguments.error());
        }
        if (auto conflict = validateNoLocalConflict(rule)) {
            return SSHTunnelStartError(*conflict);
        }
        stop(rule.id);
        if (auto launchError = launchManagedTunnel(rule, profile, arguments.value(), true, {})) {
            return SSHTunnelStartError(*launchError);
        }
        return std::nullopt;
    }

    void stop(const TermUUID& ruleId) {
        std::shared_ptr<SSHTunnelWorkItem> reconnectWorkItem;
        std::shared_ptr<ManagedTunnel> tunnel;
        Report report{ruleId, SSHTunnelStatus::stopped(), {}};
        {
            std::lock_guard lock(m_lock);
            if (auto found = m_reconnectWorkItems.find(ruleId);
                found != m_reconnectWorkItems.end()) {
                reconnectWorkItem = std::move(found->second);
                m_reconnectWorkItems.erase(found);
            }
            m_reconnectAttempts.erase(ruleId);
            if (auto found = m_tunnels.find(ruleId); found != m_tunnels.end()) {
                tunnel = std::move(found->second);
                m_tunnels.erase(found);
                markStoppedLocked(*tunnel);
            }
            m_statuses.insert_or_assign(ruleId, SSHTunnelStatus::stopped());
            report.callback = m_onStatusChange;
        }
        if (reconnectWorkItem) {
            reconnectWorkItem->cancel();
        }
        if (tunnel) {
            shutDown(*tunnel);
        }
        deliver(report);
    }

    void stopAll() {
        std::vector<std::shared_ptr<SSHTunnelWorkItem>> reconnectWorkItems;
        std::vector<std::shared_ptr<ManagedTunnel>> tunnels;
        std::vector<Report> reports;
        {
            std::lock_guard lock(m_lock);
            for (auto& [ruleId, item] : m_reconnectWorkItems) {
                reconnectWorkItems.push_back(std::move(item));
            }
            m_reconnectWorkItems.clear();
            m_reconnectAttempts.clear();
            for (auto& [ruleId, tunnel] : m_tunnels) {
                markStoppedLocked(*tunnel);
                tunnels.push_back(std::move(tunnel));
            }
            m_tunnels.clear();
            for (auto& [ruleId, status] : m_statuses) {
                status = SSHTunnelStatus::stopped();
                reports.push_back(Report{ruleId, status, m_onStatusChange});
            }
        }
        for (const auto& item : reconnectWorkItems) {
            item->cancel();
        }
        for (const auto& tunnel : tunnels) {
            shutDown(*tunnel);
        }
        for (const auto& report : reports) {
            deliver(report);
        }
    }

    SSHTunnelStatus status(const TermUUID& ruleId) const {
        std::lock_guard lock(m_lock);
        auto found = m_statuses.find(ruleId);
        return found == m_statuses.end() ? SSHTunnelStatus::stopped() : found->second;
    }

    std::map<TermUUID, SSHTunnelStatus> allStatuses() const {
        std::lock_guard lock(m_lock);
        return {m_statuses.begin(), m_statuses.end()};
    }

    std::size_t activeCount() const {
        std::lock_guard lock(m_lock);
        std::size_t count = 0;
        for (const auto& [ruleId, status] : m_statuses) {
            count += status.isRunning() ? 1 : 0;
        }
        return count;
    }

private:
    // A local or SOCKS rule may not share its port with another running local or SOCKS tunnel
    // on the same address, or on any address when either side listens on 0.0.0.0.
    std::optional<SSHValidationError> validateNoLocalConflict(const SSHTunnelRule& rule) const {
        if (!bindsLocalPort(rule.kind)) {
            return std::nullopt;
        }
        const std::string address =
            SSHTunnelSupervisor::normalizedBindAddress(rule.localBindAddress);
        std::lock_guard lock(m_lock);
        for (const auto& [ruleId, tunnel] : m_tunnels) {
            const SSHTunnelRule& other = tunnel->rule;
            if (ruleId == rule.id || !bindsLocalPort(other.kind) ||
                other.localPort != rule.localPort) {
                continue;
            }
            const std::string otherAddress =
                SSHTunnelSupervisor::normalizedBindAddress(other.localBindAddress);
            if (address == otherAddress || address == "0.0.0.0" || otherAddress == "0.0.0.0") {
                return SSHValidationError::tunnelPortConflict(rule.localBindAddress,
                                                              rule.localPort);
            }
        }
        return std::nullopt;
    }

    // With the mutex held: the tunnel's exit and activation become no-ops.
    static void markStoppedLocked(ManagedTunnel& tunnel) {
        tunnel.wasStoppedByUser = true;
        if (tunnel.activationWorkItem) {
            tunnel.activationWorkItem->cancel();
            tunnel.activationWorkItem.reset();
        }
    }

    // Without the mutex: terminates a stopped tunnel's client and closes its pipe. A tunnel
    // still launching has neither yet; its launch sees the stop and does this itself.
    void shutDown(const ManagedTunnel& tunnel) {
        std::shared_ptr<SSHTunnelProcess> process;
        std::shared_ptr<SSHTunnelStderrPipe> pipe;
        {
            std::lock_guard lock(m_lock);
            process = tunnel.process;
            pipe = tunnel.stderrPipe;
        }
        if (process) {
            terminateProcess(process);
        }
        if (pipe) {
            asio::post(m_context, [pipe]() { pipe->close(); });
        }
    }

    // SIGTERM now, SIGKILL after the kill delay if the client is still there.
    void terminateProcess(const std::shared_ptr<SSHTunnelProcess>& process) {
        if (!process->isRunning()) {
            return;
        }
        process->sendSignal(SIGTERM);
        // The exit notice holds the process until it ends; the kill only needs it while it runs.
        auto kill = SSHTunnelWorkItem::create(
            m_context, m_options.killDelay,
            [weakProcess = std::weak_ptr(process)](const std::shared_ptr<SSHTunnelWorkItem>&) {
                auto target = weakProcess.lock();
                if (target && target->isRunning() && target->pid() > 0) {
                    target->sendSignal(SIGKILL);
                }
            });
        process->setPendingKill(kill);
        kill->schedule();
    }

    // Starts a client for the rule. A reconnect passes the task that asked for it and is
    // abandoned when that task is no longer the planned one (the rule was stopped or restarted
    // meanwhile), so a stop can never be overtaken by a relaunch.
    std::optional<SSHTunnelLaunchError>
    launchManagedTunnel(const SSHTunnelRule& rule, const SSHHostProfile& profile,
                        const std::vector<std::string>& arguments, bool resetReconnectAttempts,
                        const std::shared_ptr<SSHTunnelWorkItem>& plannedReconnect) {
        const TermUUID ruleId = rule.id;
        auto tunnel = std::make_shared<ManagedTunnel>(rule, profile);
        Report connecting{ruleId, SSHTunnelStatus::connecting(), {}};
        {
            std::lock_guard lock(m_lock);
            if (plannedReconnect) {
                auto found = m_reconnectWorkItems.find(ruleId);
                if (found == m_reconnectWorkItems.end() || found->second != plannedReconnect) {
                    return std::nullopt;
                }
                m_reconnectWorkItems.erase(found);
            }
            if (resetReconnectAttempts) {
                m_reconnectAttempts[ruleId] = 0;
            }
            m_tunnels.insert_or_assign(ruleId, tunnel);
            m_statuses.insert_or_assign(ruleId, SSHTunnelStatus::connecting());
            connecting.callback = m_onStatusChange;
        }
        deliver(connecting);

        std::map<std::string, std::string> environment;
        std::shared_ptr<void> environmentHandle;
        if (m_options.clientEnvironment) {
            environmentHandle = m_options.clientEnvironment(profile, environment);
        }
        auto spawned = SSHTunnelProcess::spawn(
            m_options.executablePath, environmentHandle ? withoutBatchMode(arguments) : arguments,
            m_options.execHelperPath, environment);
        if (const int* errorNumber = std::get_if<int>(&spawned)) {
            SSHTunnelLaunchError launchError(m_options.executablePath, *errorNumber);
            std::optional<Report> failed;
            {
                std::lock_guard lock(m_lock);
                // A stop or restart that came in meanwhile owns the status now.
                if (auto found = m_tunnels.find(ruleId);
                    found != m_tunnels.end() && found->second == tunnel) {
                    m_tunnels.erase(found);
                    SSHTunnelStatus status = SSHTunnelStatus::error(launchError.description());
                    m_statuses.insert_or_assign(ruleId, status);
                    failed = Report{ruleId, status, m_onStatusChange};
                }
            }
            if (failed) {
                deliver(*failed);
            }
            return launchError;
        }

        auto& launched = std::get<SSHTunnelProcess::Launched>(spawned);
        auto pipe = std::make_shared<SSHTunnelStderrPipe>(m_context, launched.stderrReadDescriptor);
        std::shared_ptr<SSHTunnelWorkItem> activation;
        bool wasStoppedMeanwhile = false;
        {
            std::lock_guard lock(m_lock);
            tunnel->process = launched.process;
            tunnel->stderrPipe = pipe;
            tunnel->environmentHandle = std::move(environmentHandle);
            wasStoppedMeanwhile = tunnel->wasStoppedByUser;
            if (!wasStoppedMeanwhile) {
                activation = SSHTunnelWorkItem::create(
                    m_context, m_options.activationDelay,
                    [weakCore = weak_from_this(), weakTunnel = std::weak_ptr(tunnel),
                     ruleId](const std::shared_ptr<SSHTunnelWorkItem>&) {
                        auto core = weakCore.lock();
                        auto managed = weakTunnel.lock();
                        if (core && managed) {
                            core->activate(ruleId, managed);
                        }
                    });
                tunnel->activationWorkItem = activation;
            }
        }
        watch(tunnel, launched.process, pipe, launched.watchDescriptor);
        if (wasStoppedMeanwhile) {
            shutDown(*tunnel);
        } else {
            activation->schedule();
        }
        return std::nullopt;
    }

    // Arms, on the queue, the error-output reader and the exit notice of a launched client. The
    // exit notice always reaps the client, whether or not anyone still cares about its tunnel.
    void watch(const std::shared_ptr<ManagedTunnel>& tunnel,
               const std::shared_ptr<SSHTunnelProcess>& process,
               const std::shared_ptr<SSHTunnelStderrPipe>& pipe, int watchDescriptor) {
        asio::post(m_context, [this, weakCore = weak_from_this(),
                               weakTunnel = std::weak_ptr(tunnel), process, pipe,
                               watchDescriptor]() {
            pipe->startReading([weakCore, weakTunnel](std::string_view chunk) {
                auto core = weakCore.lock();
                auto managed = weakTunnel.lock();
                if (core && managed) {
                    core->appendErrorOutput(*managed, chunk);
                }
            });
            auto exitNotice =
                std::make_shared<asio::posix::stream_descriptor>(m_context, watchDescriptor);
            exitNotice->async_wait(
                asio::posix::stream_descriptor::wait_read,
                [exitNotice, process, weakCore, weakTunnel](const asio::error_code&) {
                    int terminationStatus = process->reap();
                    auto core = weakCore.lock();
                    auto managed = weakTunnel.lock();
                    if (core && managed) {
                        core->handleTermination(managed, terminationStatus);
                    }
                });
        });
    }

    // On the queue, once the activation delay has passed.
    void activate(const TermUUID& ruleId, const std::shared_ptr<ManagedTunnel>& tunnel) {
        Report report{ruleId, SSHTunnelStatus::stopped(), {}};
        {
            std::lock_guard lock(m_lock);
            auto found = m_tunnels.find(ruleId);
            if (found == m_tunnels.end() || found->second != tunnel || tunnel->wasStoppedByUser ||
                !tunnel->process || !tunnel->process->isRunning()) {
                return;
            }
            tunnel->wasMarkedActive = true;
            m_reconnectAttempts[ruleId] = 0;
            SSHTunnelStatus active =
                SSHTunnelStatus::active(static_cast<std::int32_t>(tunnel->process->pid()),
                                        std::chrono::system_clock::now());
            m_statuses.insert_or_assign(ruleId, active);
            report.status = active;
            report.callback = m_onStatusChange;
        }
        deliver(report);
    }

    void appendErrorOutput(ManagedTunnel& tunnel, std::string_view chunk) {
        std::lock_guard lock(m_lock);
        appendCapped(tunnel.stderrBuffer, chunk);
    }

    // On the queue, after the client has been reaped.
    void handleTermination(const std::shared_ptr<ManagedTunnel>& tunnel, int terminationStatus) {
        const TermUUID ruleId = tunnel->rule.id;
        std::shared_ptr<SSHTunnelStderrPipe> pipe;
        {
            std::lock_guard lock(m_lock);
            pipe = tunnel->stderrPipe;
        }
        std::string rest = pipe ? pipe->drainAndClose() : std::string();

        Report report{ruleId, SSHTunnelStatus::stopped(), {}};
        std::shared_ptr<SSHTunnelWorkItem> reconnect;
        {
            std::lock_guard lock(m_lock);
            if (tunnel->activationWorkItem) {
                tunnel->activationWorkItem->cancel();
                tunnel->activationWorkItem.reset();
            }
            appendCapped(tunnel->stderrBuffer, rest);
            tunnel->environmentHandle.reset();
            auto found = m_tunnels.find(ruleId);
            if (found == m_tunnels.end() || found->second != tunnel) {
                return;
            }
            m_tunnels.erase(found);
            if (tunnel->wasStoppedByUser) {
                return;
            }
            std::string message = exitMessage(tunnel->stderrBuffer, terminationStatus);
            int attempts = 0;
            if (auto counter = m_reconnectAttempts.find(ruleId);
                counter != m_reconnectAttempts.end()) {
                attempts = counter->second;
            }
            if (tunnel->rule.autoReconnect && tunnel->wasMarkedActive && attempts <= 2) {
                m_reconnectAttempts[ruleId] = attempts + 1;
                report.status = SSHTunnelStatus::connecting();
                // Planned and stored in this same critical section, so a stop that comes in
                // before the task runs always finds and cancels it.
                reconnect = SSHTunnelWorkItem::create(
                    m_context, m_options.reconnectBaseDelay * (1 << attempts),
                    [weakCore = weak_from_this(), rule = tunnel->rule,
                     profile = tunnel->profile](const std::shared_ptr<SSHTunnelWorkItem>& item) {
                        if (auto core = weakCore.lock()) {
                            core->reconnect(rule, profile, item);
                        }
                    });
                if (auto previous = m_reconnectWorkItems.find(ruleId);
                    previous != m_reconnectWorkItems.end()) {
                    previous->second->cancel();
                }
                m_reconnectWorkItems.insert_or_assign(ruleId, reconnect);
            } else {
                report.status = SSHTunnelStatus::error(std::move(message));
            }
            m_statuses.insert_or_assign(ruleId, report.status);
            report.callback = m_onStatusChange;
        }
        deliver(report);
        if (reconnect) {
            reconnect->schedule();
        }
    }

    // On the queue. Uses the rule and profile the dropped tunnel ran with, and checks no
    // conflicts: the port was its own.
    void reconnect(const SSHTunnelRule& rule, const SSHHostProfile& profile,
                   const std::shared_ptr<SSHTunnelWorkItem>& item) {
        auto arguments = SSHCommandBuilder::buildTunnelArguments(rule, profile);
        if (!arguments) {
            std::lock_guard lock(m_lock);
            if (auto found = m_reconnectWorkItems.find(rule.id);
                found != m_reconnectWorkItems.end() && found->second == item) {
                m_reconnectWorkItems.erase(found);
            }
            return;
        }
        // A failed launch has already reported its error.
        launchManagedTunnel(rule, profile, arguments.value(), false, item);
    }

    const Options m_options;
    asio::io_context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    std::thread m_thread;

    mutable std::mutex m_lock;
    StatusCallback m_onStatusChange;
    std::unordered_map<TermUUID, std::shared_ptr<ManagedTunnel>> m_tunnels;
    std::unordered_map<TermUUID, SSHTunnelStatus> m_statuses;
    std::unordered_map<TermUUID, std::shared_ptr<SSHTunnelWorkItem>> m_reconnectWorkItems;
    std::unordered_map<TermUUID, int> m_reconnectAttempts;
};

} // namespace vornterm::detail

namespace vornterm {

SSHTunnelSupervisor::SSHTunnelSupervisor()
    : SSHTunnelSupervisor(Options{}) {}

SSHTunnelSupervisor::SSHTunnelSupervisor(Options options)
    : m_core(std::make_shared<detail::SSHTunnelSupervisorCore>(std::move(options))) {
    m_core->startQueue();
}

SSHTunnelSupervisor::~SSHTunnelSupervisor() {
    m_core->stopAll();
    m_core->finish();
}

const SSHTunnelSupervisor::Options& SSHTunnelSupervisor::options() const {
    return m_core->options();
}

SSHTunnelSupervisor::StatusCallback SSHTunnelSupervisor::onStatusChange() const {
    return m_core->onStatusChange();
}

void SSHTunnelSupervisor::setOnStatusChange(StatusCallback callback) {
    m_core->setOnStatusChange(std::move(callback));
}

std::optional<SSHTunnelStartError> SSHTunnelSupervisor::start(const SSHTunnelRule& rule,
                                                              const SSHHostProfile& profile) {
    return m_core->start(rule, profile);
}

void SSHTunnelSupervisor::stop(const TermUUID& ruleId) {
    m_core->stop(ruleId);
}

void SSHTunnelSupervisor::stopAll() {
    m_core->stopAll();
}

SSHTunnelStatus SSHTunnelSupervisor::status(const TermUUID& ruleId) const {
    return m_core->status(ruleId);
}

std::map<TermUUID, SSHTunnelStatus> SSHTunnelSupervisor::allStatuses() const {
    return m_core->allStatuses();
}

std::size_t SSHTunnelSupervisor::activeCount() const {
    return m_core->activeCount();
}

std::string SSHTunnelSupervisor::defaultExecHelperPath() {
    return helperProgramPath(kExecHelperName, "VORNTERM_TUNNEL_EXEC_HELPER");
}

std::string SSHTunnelSupervisor::normalizedBindAddress(std::string_view address) {
    std::string normalized = detail::lowercased(detail::trimmed(address));
    if (normalized.size() >= 2 && normalized.front() == '[' && normalized.back() == ']') {
        normalized = normalized.substr(1, normalized.size() - 2);
    }
    if (normalized.empty() || normalized == "localhost") {
        return "127.0.0.1";
    }
    // One spelling per address: "::0:1" is "::1", a mapped IPv4 address is that address, and
    // "::" or "*" listen everywhere as "0.0.0.0" does.
    if (normalized == "*") {
        return "0.0.0.0";
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, normalized.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_UNSPECIFIED(&v6)) {
            return "0.0.0.0";
        }
        char text[INET6_ADDRSTRLEN] = {};
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            in_addr v4{};
            std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
            inet_ntop(AF_INET, &v4, text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6, text, sizeof text);
        }
        return text;
    }
    return normalized;
}

} // namespace vornterm
