// Test doubles of the studio's ports: a manual UI queue with a virtual clock, and a clipboard.
#pragma once

#include "app/studio/TermClipboardPort.h"
#include "app/studio/TermUIPort.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vornterm::testing {

// Nothing runs until the test says so. post() may be called from any thread (controller and
// supervisor queues do); the virtual clock moves only through advance().
class TermManualUIPort : public TermUIPort {
public:
    using Duration = std::chrono::milliseconds;

    TermCancellableHandle post(Task task) override { return add(Duration{0}, std::move(task), {}); }
    TermCancellableHandle postAfter(Duration delay, Task task) override {
        return add(delay, std::move(task), {});
    }
    TermCancellableHandle repeat(Duration period, Task task) override {
        return add(period, std::move(task), period);
    }

    Duration now() const {
        std::lock_guard guard(m_lock);
        return m_now;
    }

    // Tasks that are neither cancelled nor run yet (a repeating task counts once).
    std::size_t pendingCount() const {
        std::lock_guard guard(m_lock);
        return std::size_t(std::count_if(m_entries.begin(), m_entries.end(),
                                         [](const Entry& e) { return !e.handle->isCancelled(); }));
    }

    // Moves the clock forward by `by`, running every task in due order at its due time, including
    // tasks that running tasks schedule within the window. Returns how many ran.
    std::size_t advance(Duration by) {
        const Duration target = now() + by;
        std::size_t ran = 0;
        while (auto entry = takeNextDue(target)) {
            entry->task();
            ++ran;
            if (entry->period && !entry->handle->isCancelled()) {
                std::lock_guard guard(m_lock);
                entry->due += *entry->period;
                entry->sequence = ++m_sequence;
                m_entries.push_back(std::move(*entry));
            }
        }
        std::lock_guard guard(m_lock);
        m_now = std::max(m_now, target);
        return ran;
    }

    std::size_t runReady() { return advance(Duration{0}); }

    // For real child processes: runs ready tasks (and, with advanceClock, lets virtual time follow
    // in 1 ms steps so snapshot flushes happen) until the condition holds or realTimeout passes.
    bool pumpUntil(const std::function<bool()>& condition, bool advanceClock = true,
                   std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + realTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            advance(advanceClock ? Duration{1} : Duration{0});
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        advance(Duration{0});
        return condition();
    }

private:
    struct Entry {
        Duration due;
        std::uint64_t sequence;
        Task task;
        TermCancellableHandle handle;
        std::optional<Duration> period;
    };

    TermCancellableHandle add(Duration delay, Task task, std::optional<Duration> period) {
        auto handle = std::make_shared<TermCancellable>();
        std::lock_guard guard(m_lock);
        m_entries.push_back(Entry{m_now + delay, ++m_sequence, std::move(task), handle, period});
        return handle;
    }

    std::optional<Entry> takeNextDue(Duration limit) {
        std::lock_guard guard(m_lock);
        std::erase_if(m_entries, [](const Entry& e) { return e.handle->isCancelled(); });
        auto best = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->due <= limit && (best == m_entries.end() || it->due < best->due ||
                                     (it->due == best->due && it->sequence < best->sequence))) {
                best = it;
            }
        }
        if (best == m_entries.end()) {
            return std::nullopt;
        }
        Entry entry = std::move(*best);
        m_entries.erase(best);
        m_now = std::max(m_now, entry.due);
        return entry;
    }

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    Duration m_now{0};
    std::uint64_t m_sequence = 0;
};

class TermManualClipboard : public TermClipboardPort {
public:
    void setText(const std::string& text) override { m_text = text; }
    std::string text() const override { return m_text; }

private:
    std::string m_text;
};

} // namespace vornterm::testing
