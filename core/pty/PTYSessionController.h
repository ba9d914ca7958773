// Runs one child program on a pseudo-terminal and pumps its output into a screen emulator.
#pragma once

#include "core/pty/PTYLaunchSpec.h"
#include "core/pty/PTYSessionError.h"
#include "core/pty/PTYSessionState.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vornterm {

namespace detail {
class PTYSerialQueue;
}

// All descriptor, process and emulator work happens on the controller's own serial queue. Work it
// queues and the handlers of its event sources hold it weakly, so create it through create().
// Callbacks receive their argument by value, on the queue (the running state change: inside
// start, on the thread that called start). A callback already running when the last owner lets go
// finishes on the queue, so callbacks should hold their receivers weakly.
class PTYSessionController : public std::enable_shared_from_this<PTYSessionController> {
    struct PrivateTag {};

public:
    static constexpr std::string_view kQueueLabel = "com.marowen.vornterm.pty";
    static constexpr std::size_t kReadBufferSize = 8192;
    static constexpr std::size_t kDrainChunkLimit = 65536;

    using SnapshotCallback = std::function<void(TerminalSnapshot)>;
    using RawOutputCallback = std::function<void(std::vector<std::uint8_t>)>;
    using StateChangeCallback = std::function<void(PTYSessionState)>;

    static std::shared_ptr<PTYSessionController> create(std::int64_t rows, std::int64_t cols,
                                                        std::int64_t scrollbackLines);

    PTYSessionController(PrivateTag, std::int64_t rows, std::int64_t cols,
                         std::int64_t scrollbackLines);
    PTYSessionController(const PTYSessionController&) = delete;
    PTYSessionController& operator=(const PTYSessionController&) = delete;
    // Tears the child down silently (no callback) and never waits for queued work.
    ~PTYSessionController();

    SnapshotCallback onSnapshot() const;
    void setOnSnapshot(SnapshotCallback callback);
    RawOutputCallback onRawOutput() const;
    void setOnRawOutput(RawOutputCallback callback);
    StateChangeCallback onStateChange() const;
    void setOnStateChange(StateChangeCallback callback);

    // Synchronous on the queue. Returns the error, or nothing when the child is running.
    [[nodiscard]] std::optional<PTYSessionError> start(const PTYLaunchSpec& spec);

    // Queued; empty input queues nothing, and input with no open terminal is dropped.
    void write(std::string_view text);
    void write(std::span<const std::uint8_t> bytes);
    // Queued; rows below 2 become 2 and columns below 10 become 10.
    void resize(std::int64_t rows, std::int64_t cols);
    void clearScreen();
    void terminate();
    void updateScrollbackLimit(std::int64_t lines);

    // Synchronous on the queue.
    PTYSessionState currentState() const;
    TerminalSnapshot currentSnapshot() const;
    // At most ANSITerminalEmulator::kMaxSearchMatches; `more` says whether some were left out.
    std::vector<TerminalSearchMatch> search(std::string_view query, bool caseSensitive,
                                            bool* more = nullptr) const;

private:
    enum class DrainOutcome { noDescriptor, wouldBlock, limitReached, closed };
    struct EventSources;

    template <class Work>
    void enqueue(Work work);

    std::optional<PTYSessionError> startLocked(const PTYLaunchSpec& spec);
    // Returns 0, or the error number when the master cannot be watched.
    int installSourcesLocked();
    void armReadSourceLocked();
    void armProcessSourceLocked();
    void handleMasterReadableLocked();
    DrainOutcome drainMasterFDLocked();
    void cancelReadSourceLocked();
    void cancelProcessSourceLocked();
    void handleEndOfOutputLocked();
    void handleProcessExitLocked();
    void reportExitedOnceLocked(std::int32_t code);
    void terminateLocked();
    void writeLocked(const std::vector<std::uint8_t>& bytes);
    void resizeLocked(std::int64_t rows, std::int64_t cols);
    void deliverSnapshotLocked();
    void terminateSynchronouslyForDeinit();

    std::shared_ptr<detail::PTYSerialQueue> m_ioQueue;

    mutable std::mutex m_callbackLock;
    SnapshotCallback m_onSnapshot;
    RawOutputCallback m_onRawOutput;
    StateChangeCallback m_onStateChange;

    ANSITerminalEmulator m_emulator;
    // What one drain reads (see drainMasterFDLocked), made on the first read.
    std::unique_ptr<std::uint8_t[]> m_drainBuffer;
    int m_masterFD = -1;
    pid_t m_childPID = -1;
    std::unique_ptr<EventSources> m_sources;
    PTYSessionState m_sessionState;
    bool m_hasReportedCompletion = false;
};

} // namespace vornterm
