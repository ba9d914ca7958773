// Soak: 20 auto-reconnecting tunnels (local, SOCKS5, remote) through a private sshd that is
// restarted five times with the supervisor's real timings; prints recovery times, traffic checks
// and leaked processes or descriptors. Exit status 0 only when every check held.
#include "TunnelTestSupport.h"
#include "core/tunnel/SSHTunnelSupervisor.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace vornterm;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Kinds follow index % 4, so the 20 tunnels are 10 local (0, 2, 4, …), 5 SOCKS5 (1, 5, 9, 13, 17)
// and 5 remote (3, 7, 11, 15, 19).
constexpr int kTunnelCount = 20;
// Every one of these stop-and-start rounds has to pass on its own for the soak to pass.
constexpr int kRestartCount = 5;

struct Tunnel {
    SSHTunnelRule rule;
    // The free local port given to makeRule for this rule, and the port workingTunnels sends
    // through.
    int port;
};

// Converts any steady-clock duration to fractional seconds, e.g. 1500 ms becomes 1.5.
double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Bytes round-trip through every tunnel's own forward.
int workingTunnels(const std::vector<Tunnel>& tunnels, int echoPort) {
    int working = 0;
    for (const auto& tunnel : tunnels) {
        // The rule id makes each tunnel's payload distinct, so only this tunnel's echo can match.
        const std::string payload = "soak " + tunnel.rule.id.uuidString();
        std::string reply;
        // Retries up to 50 times with 100 ms pauses, stopping at the first exact echo, so a tunnel
        // that is still coming up gets several seconds before it counts as broken.
        for (int attempt = 0; attempt < 50 && reply != payload; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(100ms);
            }
            // SOCKS5 tunnels are asked to reach the echo port through the proxy; local and remote
            // tunnels carry bytes on their own port.
            reply = tunnel.rule.kind == SSHTunnelKind::dynamicSOCKS5
                        ? testing::exchangeOverSOCKS5(tunnel.port, echoPort, payload, 2s)
                        : testing::exchangeOverTCP(tunnel.port, payload, 2s);
        }
        working += reply == payload ? 1 : 0;
    }
    return working;
}

// True only when every tunnel reports active; an empty list counts as all active.
bool allActive(const SSHTunnelSupervisor& supervisor, const std::vector<Tunnel>& tunnels) {
    return std::all_of(tunnels.begin(), tunnels.end(), [&](const Tunnel& tunnel) {
        return supervisor.status(tunnel.rule.id).kind() == SSHTunnelStatus::Kind::active;
    });
}

} // namespace

// Exits with 2 when setup fails, 1 when any check failed and 0 when all held.
int main() {
    bool ok = true;
    testing::PrivateSSHServer server;
    testing::EchoServer echo;
    if (!server.start() || !echo.isListening()) {
        std::fprintf(stderr, "could not start sshd or socat\n%s", server.log().c_str());
        return 2;
    }
    // Baselines are taken after sshd and socat are running, so those two appear in both the before
    // and after counts.
    const std::size_t descriptorsBefore = testing::openDescriptorCount();
    const std::size_t childrenBefore = testing::childrenOf(::getpid()).size();

    // Attached before any tunnel starts, so the recorder sees every status change.
    testing::StatusRecorder recorder;
    const SSHHostProfile profile = testing::loopbackProfile(server.port());
    std::vector<Tunnel> tunnels;
    // Declared outside the block so the time spent in stopAll and in the supervisor's destructor
    // can be measured after the block.
    Clock::time_point stopAt;
    {
        SSHTunnelSupervisor::Options options;
        options.executablePath = server.wrapperPath(); // real timings: 650 ms, 3 s, 450 ms
        // Scoped to the block so its destructor has finished before descriptors and children are
        // counted again.
        SSHTunnelSupervisor supervisor(options);
        recorder.attach(supervisor);

        for (int index = 0; index < kTunnelCount; ++index) {
            const SSHTunnelKind kind = index % 4 == 1   ? SSHTunnelKind::dynamicSOCKS5
                                       : index % 4 == 3 ? SSHTunnelKind::remote
                                                        : SSHTunnelKind::local;
            const int port = testing::freeLocalPort();
            Tunnel tunnel{testing::makeRule(kind, "127.0.0.1", port, echo.port(), true), port};
            // Any start error aborts the soak at once with status 2.
            if (auto error = supervisor.start(tunnel.rule, profile)) {
                std::fprintf(stderr, "start failed: %s\n", error->description().c_str());
                return 2;
            }
            tunnels.push_back(tunnel);
        }
        auto startedAt = Clock::now();
        // Polls every 20 ms for up to 30 s; a timeout is not fatal, and the printed count shows
        // how many came up.
        while (!allActive(supervisor, tunnels) && Clock::now() - startedAt < 30s) {
            std::this_thread::sleep_for(20ms);
        }
        std::printf("initial: %d/%d active after %.2f s, %d/%d carry bytes\n",
                    static_cast<int>(supervisor.activeCount()), kTunnelCount,
                    seconds(Clock::now() - startedAt), workingTunnels(tunnels, echo.port()),
                    kTunnelCount);

        // Each tunnel's recovery must fit its first backoff (3 s) plus the activation delay.
        const auto limit = options.reconnectBaseDelay + options.activationDelay + 1s;
        // Largest drop-to-active time over all rounds, printed at the end.
        double worst = 0;
        for (int round = 1; round <= kRestartCount; ++round) {
            // Only events recorded after this index belong to the current round.
            const std::size_t eventsBefore = recorder.events().size();
            const auto restartAt = Clock::now();
            server.stop();
            if (!server.start()) {
                std::fprintf(stderr, "sshd did not come back\n%s", server.log().c_str());
                return 2;
            }
            // The gap between restartAt and this point is how long sshd took to stop and listen
            // again.
            const auto listeningAt = Clock::now();
            while (!allActive(supervisor, tunnels) && Clock::now() - restartAt < 30s) {
                std::this_thread::sleep_for(10ms);
            }
            const auto recoveredAt = Clock::now();
            auto events = recorder.events();
            int errors = 0;
            int relaunches = 0;
            double slowest = 0;
            for (const auto& tunnel : tunnels) {
                // Per tunnel and round, the first connecting event marks the drop. Each later
                // connecting event is a relaunch, and any active event after the drop gives a
                // recovery time. For example, connecting at t, connecting again at t + 3.0 s and
                // active at t + 3.5 s give one relaunch and 3.5 s.
                std::optional<Clock::time_point> droppedAt;
                for (std::size_t i = eventsBefore; i < events.size(); ++i) {
                    const auto& event = events[i];
                    if (event.ruleId != tunnel.rule.id) {
                        continue;
                    }
                    if (event.status.kind() == SSHTunnelStatus::Kind::error) {
                        ++errors;
                    } else if (event.status.kind() == SSHTunnelStatus::Kind::connecting) {
                        if (droppedAt) {
                            ++relaunches;
                        } else {
                            droppedAt = event.at;
                        }
                    } else if (event.status.kind() == SSHTunnelStatus::Kind::active && droppedAt) {
                        // An active event seen before any drop is ignored; every active event
                        // after the drop updates the round's maximum.
                        slowest = std::max(slowest, seconds(event.at - *droppedAt));
                    }
                }
            }
            worst = std::max(worst, slowest);
            const int working = workingTunnels(tunnels, echo.port());
            // A round passes only with no errors, all tunnels active and carrying bytes,
            // relaunches totalling exactly the tunnel count and the slowest recovery within the
            // limit.
            const bool roundOk = allActive(supervisor, tunnels) && errors == 0 &&
                                 relaunches == kTunnelCount && working == kTunnelCount &&
                                 slowest <= seconds(limit);
            // Once any round fails, the soak stays failed.
            ok = ok && roundOk;
            std::printf("restart %d: sshd back in %.3f s, all active again after %.2f s, slowest "
                        "drop-to-active %.2f s (limit %.2f s), relaunches %d, errors %d, %d/%d "
                        "carry bytes %s\n",
                        round, seconds(listeningAt - restartAt), seconds(recoveredAt - restartAt),
                        slowest, seconds(limit), relaunches, errors, working, kTunnelCount,
                        roundOk ? "OK" : "FAILED");
        }
        std::printf("worst drop-to-active over %d restarts: %.2f s\n", kRestartCount, worst);
        // Taken before stopAll, so the printed time covers stopAll and the destructor together.
        stopAt = Clock::now();
        supervisor.stopAll();
        std::printf("stopAll: %d statuses stopped\n",
                    static_cast<int>(
                        std::count_if(tunnels.begin(), tunnels.end(), [&](const Tunnel& tunnel) {
                            return supervisor.status(tunnel.rule.id) == SSHTunnelStatus::stopped();
                        })));
    } // destruction waits for every client
    std::printf("stopAll and destruction: every client ended and reaped after %.3f s\n",
                seconds(Clock::now() - stopAt));

    const std::size_t descriptorsAfter = testing::openDescriptorCount();
    const std::size_t childrenAfter = testing::childrenOf(::getpid()).size();
    std::printf("descriptors: %zu before, %zu after; child processes: %zu before (sshd, socat), "
                "%zu after\n",
                descriptorsBefore, descriptorsAfter, childrenBefore, childrenAfter);
    // Descriptor and child counts must match exactly; one extra of either fails the soak.
    ok = ok && descriptorsAfter == descriptorsBefore && childrenAfter == childrenBefore;
    std::printf("%s\n", ok ? "SOAK PASSED" : "SOAK FAILED");
    return ok ? 0 : 1;
}
