// Test helpers for pseudo-terminal sessions.
#include "PTYTestSupport.h"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vornterm {
// Declared in namespace vornterm so that gtest finds it by argument-dependent lookup, and failed
// comparisons of states print debugDescription().
void PrintTo(const PTYSessionState& state, std::ostream* out) {
    *out << state.debugDescription();
}
} // namespace vornterm

namespace vornterm::testing {

// Visits every line index from 0 to totalLineCount(), so each line, including the last, ends with
// a newline; a snapshot with no lines gives an empty string.
std::string snapshotText(const TerminalSnapshot& snapshot) {
    std::string text;
    for (int line = 0; line < snapshot.totalLineCount(); ++line) {
        text += ANSITerminalEmulator::textForRow(snapshot.line(line));
        text += '\n';
    }
    return text;
}

// Clears under the lock, so a callback running on the controller's thread cannot interleave with
// the reset.
void SessionRecorder::reset() {
    std::lock_guard lock(m_mutex);
    m_raw.clear();
    m_states.clear();
    m_events.clear();
    m_lastSnapshot.reset();
}

// The callbacks capture this, so the recorder must outlive the controller's use of them. Each
// callback appends under the lock and wakes every waiter, so waitFor re-checks its predicate.
void SessionRecorder::attach(PTYSessionController& controller) {
    controller.setOnSnapshot([this](TerminalSnapshot snapshot) {
        std::lock_guard lock(m_mutex);
        // rawBytesSoFar stores how much raw output had arrived when this snapshot came, so tests
        // can order snapshots against the output stream.
        m_events.push_back(
            {Event::Kind::snapshot, std::nullopt, snapshotText(snapshot), m_raw.size()});
        m_lastSnapshot = std::move(snapshot);
        m_changed.notify_all();
    });
    controller.setOnRawOutput([this](std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(m_mutex);
        m_raw.append(bytes.begin(), bytes.end());
        m_changed.notify_all();
    });
    controller.setOnStateChange([this](PTYSessionState state) {
        std::lock_guard lock(m_mutex);
        m_states.push_back(state);
        m_events.push_back({Event::Kind::state, state, {}, m_raw.size()});
        m_changed.notify_all();
    });
}

// wait_for with a predicate checks it before the first sleep and after each wake, so a condition
// that already holds returns at once. The predicate runs with m_mutex held, so it must use only
// the Locked accessors; the locking ones would lock the non-recursive mutex a second time.
bool SessionRecorder::waitFor(const std::function<bool(const SessionRecorder&)>& predicate,
                              std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(*this); });
}

bool SessionRecorder::waitForExit(std::chrono::milliseconds timeout) {
    return waitFor(
        [](const SessionRecorder& r) {
            // Only the latest state counts: an exited report followed by any other state does not
            // satisfy the wait.
            return !r.m_states.empty() && r.m_states.back().kind() == PTYSessionState::Kind::exited;
        },
        timeout);
}

// Searches the whole accumulated stream, so a needle split across two output chunks is still
// found.
bool SessionRecorder::waitForOutput(const std::string& needle, std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const SessionRecorder& r) { return r.m_raw.find(needle) != std::string::npos; },
        timeout);
}

std::string SessionRecorder::raw() const {
    std::lock_guard lock(m_mutex);
    return m_raw;
}

std::vector<PTYSessionState> SessionRecorder::states() const {
    std::lock_guard lock(m_mutex);
    return m_states;
}

std::vector<SessionRecorder::Event> SessionRecorder::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::optional<TerminalSnapshot> SessionRecorder::lastSnapshot() const {
    std::lock_guard lock(m_mutex);
    return m_lastSnapshot;
}

// Counts every exited state, so a test can check that an exit was reported exactly once.
int SessionRecorder::exitReports() const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& state : m_states) {
        count += state.kind() == PTYSessionState::Kind::exited ? 1 : 0;
    }
    return count;
}

// Scans from newest to oldest, so the most recent state that carries a code wins.
std::optional<std::int32_t> SessionRecorder::exitCode() const {
    std::lock_guard lock(m_mutex);
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it) {
        if (auto code = it->exitCode()) {
            return code;
        }
    }
    return std::nullopt;
}

// If /proc/self/fd cannot be opened, error receives the failure and the loop sees an empty
// listing, so the result is empty.
std::set<std::string> openDescriptors() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        names.insert(entry.path().filename().string());
    }
    // The directory iterator's own descriptor shows up in its listing; drop whatever is gone now.
    std::set<std::string> stillOpen;
    for (const auto& name : names) {
        // F_GETFD returns -1 for a descriptor that is no longer open, which removes the iterator's
        // own descriptor, already closed by this point.
        if (::fcntl(std::stoi(name), F_GETFD) != -1) {
            stillOpen.insert(name);
        }
    }
    return stillOpen;
}

// Polls every 5 ms until kGenerousTimeout; the caller compares the returned set with expected to
// tell success from timeout.
std::set<std::string> waitForDescriptors(const std::set<std::string>& expected) {
    auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
    std::set<std::string> seen = openDescriptors();
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seen = openDescriptors();
    }
    return seen;
}

namespace {

// The parent pid of a live or zombie process, or nothing when it is gone.
std::optional<pid_t> parentOf(pid_t pid) {
    // Plain reads: the process may vanish while its stat file is read.
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::array<char, 1024> buffer{};
    ssize_t count = ::read(descriptor, buffer.data(), buffer.size() - 1);
    ::close(descriptor);
    std::string content(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
    // The command name in parentheses may itself contain ")" or spaces, so the last ")" is used;
    // the state letter and the parent pid follow after ") ".
    auto close = content.rfind(')');
    // A read that is empty or stops right after ")" leaves no fields to parse, and is treated like
    // a vanished process.
    if (close == std::string::npos || close + 2 > content.size()) {
        return std::nullopt;
    }
    std::istringstream fields(content.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    // If the fields cannot be read, parent keeps 0, which never equals this process's pid.
    fields >> state >> parent;
    return parent;
}

} // namespace

// The process counts as reaped once its stat file is gone or its parent is no longer this process.
// A zombie child still names this process as parent, so the loop keeps polling every 2 ms until
// the deadline.
bool waitUntilReaped(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto parent = parentOf(pid);
        if (!parent || *parent != ::getpid()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each search resumes after the end of the previous match, so "aaaa" holds "aa" twice and "aaa"
// holds it once.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

NonExecutableFile::NonExecutableFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vornterm-not-executable-XXXXXX").string();
    // mkstemp replaces the X's in place, which is why pattern.data() is passed and pattern
    // afterwards holds the created name.
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor >= 0) {
        ::write(descriptor, "#!/bin/sh\n", 10);
        ::fchmod(descriptor, 0644);
        ::close(descriptor);
    }
    m_path = pattern;
}

NonExecutableFile::~NonExecutableFile() {
    ::unlink(m_path.c_str());
}

PTYLaunchSpec shellCommand(const std::string& command, std::int64_t rows, std::int64_t cols) {
    // No extra environment and no working directory are set; the whole command string is handed to
    // the shell after -c.
    return PTYLaunchSpec("/bin/sh", {"-c", command}, {}, std::nullopt, rows, cols);
}

} // namespace vornterm::testing
