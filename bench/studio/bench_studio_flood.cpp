// bench_studio_flood: one pane whose child floods its terminal while the UI thread runs the
// snapshot flushes; reports how often the flooding pane assigns snapshots, how many UI tasks wait
// at most, and how fast keystrokes typed into a second pane come back on its screen.
#include "app/studio/TerminalPaneSession.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A UI port on the calling thread with real time: what the Qt event loop does, minus Qt.
class RealTimeUIPort : public vornterm::TermUIPort {
public:
    // Queues the task as due at once; it runs only inside a later runUntil call, and the notify in
    // add wakes a runUntil that is waiting.
    vornterm::TermCancellableHandle post(Task task) override {
        return add(Clock::now(), std::move(task));
    }
    vornterm::TermCancellableHandle postAfter(std::chrono::milliseconds delay, Task task) override {
        return add(Clock::now() + delay, std::move(task));
    }
    // Returns a fresh handle and drops the task, so repeating work posted by the sessions never
    // runs in this bench.
    vornterm::TermCancellableHandle repeat(std::chrono::milliseconds, Task) override {
        return std::make_shared<vornterm::TermCancellable>(); // not needed here
    }

    // Runs due tasks until `until`.
    void runUntil(Clock::time_point until) {
        // The lock is held while scanning and released during waits and around each task, because
        // a task may post again and add takes the same lock.
        std::unique_lock lock(m_lock);
        while (Clock::now() < until) {
            auto best = m_entries.end();
            // Linear scan for the earliest due time; the strict comparison keeps the
            // earlier-posted of two equal entries, so tasks due together run in posting order.
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (best == m_entries.end() || it->due < best->due) {
                    best = it;
                }
            }
            // Sleeps until the earliest due time or `until`, whichever is sooner: with `until` 1
            // ms away and the next task due in 8 ms it returns after about 1 ms with that task
            // still queued; a new post restarts the scan.
            const auto wake = best == m_entries.end() ? until : std::min(until, best->due);
            if (best == m_entries.end() || best->due > Clock::now()) {
                m_changed.wait_until(lock, wake);
                continue;
            }
            // The entry is moved out and erased while still locked, since a push onto the deque
            // during the task would invalidate `best`.
            Entry entry = std::move(*best);
            m_entries.erase(best);
            lock.unlock();
            if (!entry.handle->isCancelled()) {
                entry.task();
            }
            lock.lock();
        }
    }

    std::size_t maxPending() const {
        std::lock_guard guard(m_lock);
        return m_maxPending;
    }

private:
    struct Entry {
        Clock::time_point due;
        Task task;
        vornterm::TermCancellableHandle handle;
    };

    vornterm::TermCancellableHandle add(Clock::time_point due, Task task) {
        auto handle = std::make_shared<vornterm::TermCancellable>();
        {
            std::lock_guard guard(m_lock);
            m_entries.push_back(Entry{due, std::move(task), handle});
            m_maxPending = std::max(m_maxPending, m_entries.size());
        }
        m_changed.notify_one();
        return handle;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Entry> m_entries;
    std::size_t m_maxPending = 0;
};

vornterm::PTYLaunchSpec shell(const std::string& script) {
    return vornterm::PTYLaunchSpec("/bin/sh", {"-c", script}, {}, std::nullopt, 40, 120);
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main() {
    auto port = std::make_shared<RealTimeUIPort>();
    // The flooding child stops by itself once head has passed on 200 MiB, and that ends the main
    // loop below through the session's running state.
    auto flood = vornterm::TerminalPaneSession::create(port, vornterm::TermUUID::generate(), "yes",
                                                       shell("yes | head -c 200M"), std::nullopt,
                                                       std::nullopt, 5000);
    // With echo off, the marker reaches this pane's screen only when cat writes it back, so each
    // latency sample covers the whole trip through the child.
    auto typing = vornterm::TerminalPaneSession::create(port, vornterm::TermUUID::generate(), "cat",
                                                        shell("stty -echo; exec cat"), std::nullopt,
                                                        std::nullopt, 5000);
    std::vector<Clock::time_point> assignments;
    flood->addObserver([&](vornterm::TerminalPaneSession::Field field) {
        if (field == vornterm::TerminalPaneSession::Field::snapshot) {
            assignments.push_back(Clock::now());
        }
    });
    // The typing pane gets 200 ms of loop time to start before the flood begins and before its
    // clock starts.
    typing->start();
    port->runUntil(Clock::now() + 200ms);
    const auto start = Clock::now();
    flood->start();

    std::vector<double> latencies;
    int marker = 0;
    while (flood->state().isRunning() && Clock::now() - start < 120s) {
        // A fresh marker each round, closed by a letter, so a search cannot match an earlier
        // round: "k1q" does not occur inside "k12q".
        const std::string text = "k" + std::to_string(++marker) + "q";
        const auto sent = Clock::now();
        typing->controller().write(text + "\n");
        bool seen = false;
        vornterm::TermObserverID id = typing->addObserver([&](auto field) {
            if (field == vornterm::TerminalPaneSession::Field::snapshot && !seen &&
                !typing->controller().search(text, true).empty()) {
                seen = true;
                latencies.push_back(ms(Clock::now() - sent));
            }
        });
        // Waits at most 50 ms in 1 ms slices so `seen` is checked often; a round that misses the
        // deadline adds no sample, so n can be below the number of rounds.
        const auto deadline = Clock::now() + 50ms;
        while (!seen && Clock::now() < deadline) {
            port->runUntil(Clock::now() + 1ms);
        }
        typing->removeObserver(id);
        port->runUntil(Clock::now() + 20ms);
    }
    const auto elapsed = Clock::now() - start;
    port->runUntil(Clock::now() + 50ms);

    double minInterval = 1e9;
    for (std::size_t i = 1; i < assignments.size(); ++i) {
        minInterval = std::min(minInterval, ms(assignments[i] - assignments[i - 1]));
    }
    std::sort(latencies.begin(), latencies.end());
    const auto pct = [&](double p) {
        // Indexes the sorted samples by truncation: with 20 samples p95 takes index int(0.95 * 19)
        // = 18, the 19th smallest; with no samples it gives -1.
        return latencies.empty() ? -1.0 : latencies[std::size_t(p * double(latencies.size() - 1))];
    };
    std::printf("flood: 200 MiB of 'yes' in %.0f ms, final state %s\n", ms(elapsed),
                flood->state().debugDescription().c_str());
    std::printf("snapshot assignments: %zu (%.1f per second), shortest gap %.2f ms\n",
                assignments.size(), double(assignments.size()) / (ms(elapsed) / 1000.0),
                minInterval);
    std::printf("most UI tasks pending at once: %zu\n", port->maxPending());
    std::printf("typing round trip to the other pane's screen (incl. 8 ms flush): n=%zu "
                "median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                latencies.size(), pct(0.5), pct(0.95), pct(1.0));
    typing->controller().terminate();
    flood->controller().terminate();
    // Runs the loop once more so tasks posted while the children are terminated are handled before
    // main returns.
    port->runUntil(Clock::now() + 100ms);
    return 0;
}
