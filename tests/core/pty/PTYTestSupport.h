// Test helpers for pseudo-terminal sessions: a callback recorder, descriptor and child checks.
#pragma once

#include "core/pty/PTYSessionController.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vornterm {
// Readable test failure output.
void PrintTo(const PTYSessionState& state, std::ostream* out);
} // namespace vornterm

namespace vornterm::testing {

inline constexpr std::chrono::seconds kGenerousTimeout{15};

// The text of every line of a snapshot (scrollback, then screen), one line per row.
std::string snapshotText(const TerminalSnapshot& snapshot);

// Collects everything a controller reports, in order, and lets a test wait for a condition.
class SessionRecorder {
public:
    struct Event {
        enum class Kind { snapshot, state } kind;
        std::optional<PTYSessionState> state;
        std::string screenText;
        std::size_t rawBytesSoFar = 0;
    };

    // Forgets everything recorded so far.
    void reset();
    // Installs the three callbacks on the controller.
    void attach(PTYSessionController& controller);

    // Waits until predicate (evaluated under the recorder's lock) holds; false on timeout.
    bool waitFor(const std::function<bool(const SessionRecorder&)>& predicate,
                 std::chrono::milliseconds timeout = kGenerousTimeout);
    bool waitForExit(std::chrono::milliseconds timeout = kGenerousTimeout);
    bool waitForOutput(const std::string& needle,
                       std::chrono::milliseconds timeout = kGenerousTimeout);

    // Unlocked accessors for use inside predicates; locked copies for use outside.
    const std::string& rawLocked() const { return m_raw; }
    const std::vector<PTYSessionState>& statesLocked() const { return m_states; }
    const std::vector<Event>& eventsLocked() const { return m_events; }
    std::string raw() const;
    std::vector<PTYSessionState> states() const;
    std::vector<Event> events() const;
    std::optional<TerminalSnapshot> lastSnapshot() const;
    int exitReports() const;
    std::optional<std::int32_t> exitCode() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_raw;
    std::vector<PTYSessionState> m_states;
    std::vector<Event> m_events;
    std::optional<TerminalSnapshot> m_lastSnapshot;
};

// The names of this process's open descriptors.
std::set<std::string> openDescriptors();
// Waits until the process's open descriptors equal the expected set; returns the last set seen.
std::set<std::string> waitForDescriptors(const std::set<std::string>& expected);
// True when pid is neither running nor a zombie child of this process (waits up to the timeout).
bool waitUntilReaped(pid_t pid, std::chrono::milliseconds timeout = kGenerousTimeout);

// Counts the non-overlapping occurrences of needle.
std::size_t occurrences(const std::string& text, const std::string& needle);

// A regular file that exists but may not be executed; removed on destruction.
class NonExecutableFile {
public:
    NonExecutableFile();
    ~NonExecutableFile();
    NonExecutableFile(const NonExecutableFile&) = delete;
    NonExecutableFile& operator=(const NonExecutableFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A shell command run as /bin/sh -c, at the given size.
PTYLaunchSpec shellCommand(const std::string& command, std::int64_t rows = 24,
                           std::int64_t cols = 80);

} // namespace vornterm::testing
