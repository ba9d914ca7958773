// PTYSessionController: start, output pump, exit reporting, input, resize, terminate, teardown.
#include "core/pty/PTYSessionController.h"

#include "core/pty/PTYChildProcess.h"
#include "core/pty/PTYSerialQueue.h"
#include "core/pty/PosixSpawnSetup.h"

#include <algorithm>
#include <array>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace vornterm {

namespace {

constexpr std::int64_t kMaxWindowDimension = 65535;
constexpr int kExitPolls = 20;
constexpr useconds_t kExitPollSleepMicros = 2000;
constexpr int kTerminatePolls = 15;
constexpr useconds_t kTerminatePollSleepMicros = 3000;
constexpr int kMaxWriteRetries = 24;
constexpr useconds_t kWriteRetrySleepMicros = 1000;
// On exit, output still buffered in the terminal is read in at most this many chunks (1 MiB), so a
// descendant that keeps writing cannot hold the queue.
constexpr int kExitDrainChunks = 16;
// How often the exit of a child is polled for when no process descriptor could be opened.
constexpr std::chrono::milliseconds kExitPollFallbackInterval{20};
constexpr std::int32_t kKilledExitCode = 137;

std::int64_t clampWindowDimension(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, kMaxWindowDimension);
}

int toInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

struct winsize makeWindowSize(std::int64_t rows, std::int64_t cols) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(clampWindowDimension(rows));
    size.ws_col = static_cast<unsigned short>(clampWindowDimension(cols));
    return size;
}

// True when the child has exited, without reaping it.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno != EINTR;
    }
    return info.si_pid != 0;
}

} // namespace

// The Asio side of the two event sources. The read source owns the master descriptor and the
// process source owns the process descriptor, so cancelling a source closes its descriptor.
// Generations tell a stale completion, already queued when its source was cancelled, from a live
// one.
struct PTYSessionController::EventSources {
    explicit EventSources(asio::io_context& ioContext)
        : context(ioContext) {}

    asio::io_context& context;
    std::optional<asio::posix::stream_descriptor> read;
    std::optional<asio::posix::stream_descriptor> process;
    std::optional<asio::steady_timer> processPoll;
    std::uint64_t readGeneration = 0;
    std::uint64_t processGeneration = 0;
};

std::shared_ptr<PTYSessionController>
PTYSessionController::create(std::int64_t rows, std::int64_t cols, std::int64_t scrollbackLines) {
    return std::make_shared<PTYSessionController>(PrivateTag{}, rows, cols, scrollbackLines);
}

PTYSessionController::PTYSessionController(PrivateTag, std::int64_t rows, std::int64_t cols,
                                           std::int64_t scrollbackLines)
    : m_ioQueue(detail::PTYSerialQueue::start(std::string(kQueueLabel)))
    , m_emulator(toInt(clampWindowDimension(rows)), toInt(clampWindowDimension(cols)),
                 toInt(scrollbackLines))
    , m_sources(std::make_unique<EventSources>(m_ioQueue->context())) {}

PTYSessionController::~PTYSessionController() {
    // No handler can be using this controller any more (they hold it weakly), so stopping the loop
    // only waits for it to notice; on the loop's own thread the thread is detached instead.
    m_ioQueue->shutdown();
    terminateSynchronouslyForDeinit();
    m_sources.reset();
}

// --- Callbacks --------------------------------------------------------------------------------

PTYSessionController::SnapshotCallback PTYSessionController::onSnapshot() const {
    std::lock_guard lock(m_callbackLock);
    return m_onSnapshot;
}

void PTYSessionController::setOnSnapshot(SnapshotCallback callback) {
    std::lock_guard lock(m_callbackLock);
    m_onSnapshot = std::move(callback);
}

PTYSessionController::RawOutputCallback PTYSessionController::onRawOutput() const {
    std::lock_guard lock(m_callbackLock);
    return m_onRawOutput;
}

void PTYSessionController::setOnRawOutput(RawOutputCallback callback) {
    std::lock_guard lock(m_callbackLock);
    m_onRawOutput = std::move(callback);
}

PTYSessionController::StateChangeCallback PTYSessionController::onStateChange() const {
    std::lock_guard lock(m_callbackLock);
    return m_onStateChange;
}

void PTYSessionController::setOnStateChange(StateChangeCallback callback) {
    std::lock_guard lock(m_callbackLock);
    m_onStateChange = std::move(callback);
}

// --- Public operations ------------------------------------------------------------------------

template <class Work>
void PTYSessionController::enqueue(Work work) {
    m_ioQueue->post([weak = weak_from_this(), work = std::move(work)]() mutable {
        if (auto self = weak.lock()) {
            work(*self);
        }
    });
}

std::optional<PTYSessionError> PTYSessionController::start(const PTYLaunchSpec& spec) {
    if (!detail::isExecutableFile(spec.executablePath)) {
        return PTYSessionError::executableNotFound(spec.executablePath);
    }
    std::optional<PTYSessionError> result;
    m_ioQueue->runSync([&] { result = startLocked(spec); });
    return result;
}

void PTYSessionController::write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PTYSessionController::write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    enqueue([bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end())](
                PTYSessionController& self) { self.writeLocked(bytes); });
}

void PTYSessionController::resize(std::int64_t rows, std::int64_t cols) {
    rows = std::max(rows, PTYLaunchSpec::kMinimumRows);
    cols = std::max(cols, PTYLaunchSpec::kMinimumCols);
    enqueue([rows, cols](PTYSessionController& self) { self.resizeLocked(rows, cols); });
}

void PTYSessionController::clearScreen() {
    enqueue([](PTYSessionController& self) {
        self.m_emulator.clearScrollbackAndScreen();
        self.deliverSnapshotLocked();
    });
}

void PTYSessionController::terminate() {
    enqueue([](PTYSessionController& self) { self.terminateLocked(); });
}

void PTYSessionController::updateScrollbackLimit(std::int64_t lines) {
    enqueue(
        [lines](PTYSessionController& self) { self.m_emulator.setMaxScrollback(toInt(lines)); });
}

PTYSessionState PTYSessionController::currentState() const {
    PTYSessionState state;
    m_ioQueue->runSync([&] { state = m_sessionState; });
    return state;
}

TerminalSnapshot PTYSessionController::currentSnapshot() const {
    std::optional<TerminalSnapshot> snapshot;
    m_ioQueue->runSync([&] { snapshot.emplace(m_emulator.snapshot()); });
    return std::move(*snapshot);
}

std::vector<TerminalSearchMatch>
PTYSessionController::search(std::string_view query, bool caseSensitive, bool* more) const {
    std::vector<TerminalSearchMatch> matches;
    m_ioQueue->runSync([&] { matches = m_emulator.search(query, caseSensitive, more); });
    return matches;
}

// --- Start ------------------------------------------------------------------------------------

std::optional<PTYSessionError> PTYSessionController::startLocked(const PTYLaunchSpec& spec) {
    if (m_sessionState.isRunning()) {
        return PTYSessionError::alreadyRunning();
    }
    // Nothing of a previous run may stay watched or open.
    cancelReadSourceLocked();
    cancelProcessSourceLocked();
    if (m_childPID > 0) {
        // A previous child whose exit was reported but who could not be reaped then.
        detail::reapInBackground(m_childPID, false);
        m_childPID = -1;
    }
    m_emulator.resize(toInt(clampWindowDimension(spec.initialRows)),
                      toInt(clampWindowDimension(spec.initialCols)));
    m_hasReportedCompletion = false;

    struct winsize windowSize = makeWindowSize(spec.initialRows, spec.initialCols);
    int master = -1;
    int slave = -1;
    std::array<char, 1024> slavePath{};
    if (::openpty(&master, &slave, slavePath.data(), nullptr, &windowSize) != 0) {
        int error = errno;
        m_sessionState = PTYSessionState::failed("openpty failed (" + std::to_string(error) + ")");
        return PTYSessionError::openPTYFailed(error);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (int flags = ::fcntl(master, F_GETFL); flags != -1) {
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    }

    auto spawned = detail::spawnChildProcess(spec, std::string(slavePath.data()));
    ::close(slave);

    if (spawned.error != 0) {
        ::close(master);
        PTYSessionError failure = PTYSessionError::spawnFailed(spawned.error);
        m_sessionState = PTYSessionState::failed(failure.description());
        return failure;
    }

    pid_t pid = spawned.pid;
    m_masterFD = master;
    m_childPID = pid;
    if (int error = installSourcesLocked(); error != 0) {
        // The output could never be read: take the child down again and fail the start.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        detail::reapInBackground(pid, false);
        m_childPID = -1;
        cancelReadSourceLocked();
        PTYSessionError failure = PTYSessionError::spawnFailed(error);
        m_sessionState = PTYSessionState::failed(failure.description());
        return failure;
    }
    m_sessionState = PTYSessionState::running(pid);
    if (auto callback = onStateChange()) {
        callback(PTYSessionState::running(pid));
    }
    return std::nullopt;
}

// --- Event sources ----------------------------------------------------------------------------

int PTYSessionController::installSourcesLocked() {
    try {
        m_sources->read.emplace(m_sources->context, m_masterFD);
    } catch (const std::system_error& error) {
        return error.code().value() != 0 ? error.code().value() : EIO;
    }
    ++m_sources->readGeneration;
    armReadSourceLocked();

    ++m_sources->processGeneration;
    int pidDescriptor = detail::openPidDescriptor(m_childPID);
    if (pidDescriptor >= 0) {
        try {
            m_sources->process.emplace(m_sources->context, pidDescriptor);
        } catch (const std::system_error&) {
            ::close(pidDescriptor);
        }
    }
    if (!m_sources->process) {
        // No process descriptor to watch: poll for the exit instead.
        m_sources->processPoll.emplace(m_sources->context);
    }
    armProcessSourceLocked();
    return 0;
}

void PTYSessionController::armReadSourceLocked() {
    if (!m_sources->read) {
        return;
    }
    m_sources->read->async_wait(
        asio::posix::descriptor_base::wait_read,
        [weak = weak_from_this(), generation = m_sources->readGeneration](std::error_code error) {
            auto self = weak.lock();
            if (!self || error == asio::error::operation_aborted || !self->m_sources->read ||
                self->m_sources->readGeneration != generation) {
                return;
            }
            self->handleMasterReadableLocked();
        });
}

void PTYSessionController::armProcessSourceLocked() {
    auto handler = [weak = weak_from_this(),
                    generation = m_sources->processGeneration](std::error_code error) {
        auto self = weak.lock();
        if (!self || error == asio::error::operation_aborted ||
            self->m_sources->processGeneration != generation) {
            return;
        }
        if (self->m_sources->process) {
            self->handleProcessExitLocked();
        } else if (self->m_sources->processPoll) {
            if (self->m_childPID > 0 && !hasExited(self->m_childPID)) {
                self->armProcessSourceLocked();
            } else {
                self->handleProcessExitLocked();
            }
        }
    };
    if (m_sources->process) {
        m_sources->process->async_wait(asio::posix::descriptor_base::wait_read, handler);
    } else if (m_sources->processPoll) {
        m_sources->processPoll->expires_after(kExitPollFallbackInterval);
        m_sources->processPoll->async_wait(handler);
    }
}

void PTYSessionController::cancelReadSourceLocked() {
    if (m_sources->read) {
        ++m_sources->readGeneration;
        m_masterFD = -1;
        std::error_code ignored;
        m_sources->read->close(ignored);
        m_sources->read.reset();
    } else if (m_masterFD >= 0) {
        ::close(m_masterFD);
        m_masterFD = -1;
    }
}

void PTYSessionController::cancelProcessSourceLocked() {
    if (m_sources->process || m_sources->processPoll) {
        ++m_sources->processGeneration;
    }
    if (m_sources->process) {
        std::error_code ignored;
        m_sources->process->close(ignored);
        m_sources->process.reset();
    }
    if (m_sources->processPoll) {
        m_sources->processPoll->cancel();
        m_sources->processPoll.reset();
    }
}

// --- Output -----------------------------------------------------------------------------------

void PTYSessionController::handleMasterReadableLocked() {
    switch (drainMasterFDLocked()) {
    case DrainOutcome::wouldBlock:
        armReadSourceLocked();
        break;
    case DrainOutcome::limitReached:
        // More is waiting. Come back after whatever else is queued (keystrokes, resizes), without
        // waiting for a new readiness edge that may never come.
        m_ioQueue->post([weak = weak_from_this(), generation = m_sources->readGeneration]() {
            auto self = weak.lock();
            if (self && self->m_sources->read && self->m_sources->readGeneration == generation) {
                self->handleMasterReadableLocked();
            }
        });
        break;
    case DrainOutcome::closed:
    case DrainOutcome::noDescriptor:
        break;
    }
}

PTYSessionController::DrainOutcome PTYSessionController::drainMasterFDLocked() {
    if (m_masterFD < 0) {
        return DrainOutcome::noDescriptor;
    }
    // Read straight into one buffer kept for the session's life: output arrives in many small
    // reads, and none of them should cost an allocation or a copy.
    if (!m_drainBuffer) {
        m_drainBuffer =
            std::make_unique_for_overwrite<std::uint8_t[]>(kDrainChunkLimit + kReadBufferSize);
    }
    std::uint8_t* const chunk = m_drainBuffer.get();
    std::size_t length = 0;
    DrainOutcome outcome = DrainOutcome::wouldBlock;
    while (true) {
        ssize_t count = ::read(m_masterFD, chunk + length, kReadBufferSize);
        if (count > 0) {
            length += std::size_t(count);
            if (length >= kDrainChunkLimit) {
                outcome = DrainOutcome::limitReached;
                break;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            outcome = DrainOutcome::wouldBlock;
            break;
        }
        // 0, or EIO once the last holder of the slave side has gone: the end of the output.
        outcome = DrainOutcome::closed;
        break;
    }

    if (length > 0) {
        m_emulator.feed(std::span<const std::uint8_t>(chunk, length));
        if (m_emulator.hasReplies()) {
            // Answers go out at once, on this queue, so they stay in order with typed input.
            const std::string replies = m_emulator.takeReplies();
            writeLocked(std::vector<std::uint8_t>(replies.begin(), replies.end()));
        }
        if (auto rawOutput = onRawOutput()) {
            rawOutput(std::vector<std::uint8_t>(chunk, chunk + length));
        }
        deliverSnapshotLocked();
    }
    if (outcome == DrainOutcome::closed) {
        handleEndOfOutputLocked();
    }
    return outcome;
}

void PTYSessionController::handleEndOfOutputLocked() {
    // Closing the master hangs the terminal up, which would send SIGHUP to a child that has
    // closed its side but not finished exiting (and misreport its exit as 129). So the master is
    // closed now only when the child is already gone; otherwise the read source simply stops
    // watching and the process-exit source closes it.
    if (m_childPID >= 1) {
        int status = 0;
        if (::waitpid(m_childPID, &status, WNOHANG) == m_childPID) {
            cancelReadSourceLocked();
            m_childPID = -1;
            cancelProcessSourceLocked();
            reportExitedOnceLocked(detail::exitCodeFromWaitStatus(status));
        }
        return;
    }
    cancelReadSourceLocked();
}

void PTYSessionController::deliverSnapshotLocked() {
    if (auto callback = onSnapshot()) {
        callback(m_emulator.snapshot());
    }
}

// --- Exit -------------------------------------------------------------------------------------

void PTYSessionController::handleProcessExitLocked() {
    // The last output is delivered before the end is reported.
    for (int chunk = 0; chunk < kExitDrainChunks; ++chunk) {
        if (drainMasterFDLocked() != DrainOutcome::limitReached) {
            break;
        }
    }
    cancelReadSourceLocked();
    cancelProcessSourceLocked();

    if (m_childPID <= 0) {
        reportExitedOnceLocked(0);
        return;
    }
    pid_t pid = m_childPID;
    for (int poll = 0; poll <= kExitPolls; ++poll) {
        int status = 0;
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            m_childPID = -1;
            reportExitedOnceLocked(detail::exitCodeFromWaitStatus(status));
            return;
        }
        if (result < 0) {
            m_childPID = -1;
            reportExitedOnceLocked(0);
            return;
        }
        if (poll < kExitPolls) {
            ::usleep(kExitPollSleepMicros);
        }
    }
    // Still not reapable: the exit is reported, and the pid is kept for a later terminate.
    reportExitedOnceLocked(0);
}

void PTYSessionController::reportExitedOnceLocked(std::int32_t code) {
    if (m_hasReportedCompletion) {
        return;
    }
    m_sessionState = PTYSessionState::exited(code);
    m_hasReportedCompletion = true;
    if (auto callback = onStateChange()) {
        callback(PTYSessionState::exited(code));
    }
}

void PTYSessionController::terminateLocked() {
    pid_t pid = m_childPID;
    if (pid > 0) {
        ::kill(-pid, SIGHUP);
        ::kill(pid, SIGHUP);
        ::kill(-pid, SIGTERM);
        ::kill(pid, SIGTERM);
    }
    cancelReadSourceLocked();
    cancelProcessSourceLocked();
    if (pid <= 0) {
        return;
    }
    for (int poll = 0; poll < kTerminatePolls; ++poll) {
        int status = 0;
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid || result < 0) {
            m_childPID = -1;
            reportExitedOnceLocked(result == pid ? detail::exitCodeFromWaitStatus(status) : 0);
            return;
        }
        ::usleep(kTerminatePollSleepMicros);
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        // The kill has not landed yet; reap it off the queue so no zombie is left behind.
        detail::reapInBackground(pid, false);
    }
    m_childPID = -1;
    reportExitedOnceLocked(kKilledExitCode);
}

void PTYSessionController::terminateSynchronouslyForDeinit() {
    pid_t pid = m_childPID;
    if (pid > 0) {
        ::kill(-pid, SIGHUP);
        ::kill(-pid, SIGTERM);
    }
    cancelReadSourceLocked();
    cancelProcessSourceLocked();
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            // Still alive: give it the usual grace off this thread, then kill and reap it.
            detail::reapInBackground(pid, true);
        }
        m_childPID = -1;
    }
}

// --- Input and size ---------------------------------------------------------------------------

void PTYSessionController::writeLocked(const std::vector<std::uint8_t>& bytes) {
    if (m_masterFD < 0) {
        return;
    }
    std::size_t offset = 0;
    int retries = 0;
    while (offset < bytes.size()) {
        ssize_t count = ::write(m_masterFD, bytes.data() + offset, bytes.size() - offset);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
            retries = 0;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && retries <= kMaxWriteRetries) {
            ++retries;
            ::usleep(kWriteRetrySleepMicros);
            continue;
        }
        return;
    }
}

void PTYSessionController::resizeLocked(std::int64_t rows, std::int64_t cols) {
    // Beyond what a terminal can report, a larger screen would only cost memory.
    m_emulator.resize(toInt(clampWindowDimension(rows)), toInt(clampWindowDimension(cols)));
    if (m_masterFD >= 0) {
        struct winsize windowSize = makeWindowSize(rows, cols);
        ::ioctl(m_masterFD, TIOCSWINSZ, &windowSize);
    }
    if (m_childPID > 0) {
        ::kill(-m_childPID, SIGWINCH);
    }
    deliverSnapshotLocked();
}

} // namespace vornterm
