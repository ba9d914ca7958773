// One terminal pane: a child process on a pseudo-terminal seen from the UI thread, with its
// throttled screen, titles, run state and in-pane search.
#pragma once

#include "app/studio/TermObservers.h"
#include "app/studio/TermUIPort.h"
#include "core/pty/PTYLaunchSpec.h"
#include "core/pty/PTYSessionController.h"
#include "core/pty/PTYSessionState.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/TermUUID.h"
#include "core/terminal/TerminalSearchMatch.h"
#include "core/terminal/TerminalSnapshot.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

// The typed destination of a quick SSH session.
struct TermQuickSSHInfo {
    std::string host;
    std::optional<std::string> user;
    std::optional<std::int64_t> port;

    friend bool operator==(const TermQuickSSHInfo&, const TermQuickSSHInfo&) = default;
};

// Lives on the UI thread; create it through create() so the controller's callbacks can hold it
// weakly. The pane never terminates its child on destruction: the workspace does that explicitly.
class TerminalPaneSession : public std::enable_shared_from_this<TerminalPaneSession> {
    struct PrivateTag {};

public:
    enum class Field {
        baseTitle,
        windowTitle,
        state,
        snapshot,
        searchMatches,
        activeSearchMatchIndex
    };

    static constexpr std::chrono::milliseconds kSnapshotFlushDelay{8};
    static constexpr std::int64_t kMinimumRows = 2;
    static constexpr std::int64_t kMinimumCols = 10;

    // Exactly one of hostProfile and quickSSHInfo may be present (a host profile wins).
    static std::shared_ptr<TerminalPaneSession>
    create(std::shared_ptr<TermUIPort> uiPort, TermUUID id, std::string baseTitle,
           PTYLaunchSpec launchSpec, std::optional<SSHHostProfile> hostProfile,
           std::optional<TermQuickSSHInfo> quickSSHInfo, std::int64_t scrollbackLines);

    TerminalPaneSession(PrivateTag, std::shared_ptr<TermUIPort> uiPort, TermUUID id,
                        std::string baseTitle, PTYLaunchSpec launchSpec,
                        std::optional<SSHHostProfile> hostProfile,
                        std::optional<TermQuickSSHInfo> quickSSHInfo, std::int64_t scrollbackLines);
    TerminalPaneSession(const TerminalPaneSession&) = delete;
    TerminalPaneSession& operator=(const TerminalPaneSession&) = delete;
    ~TerminalPaneSession();

    const TermUUID& id() const { return m_id; }
    const std::optional<SSHHostProfile>& hostProfile() const { return m_hostProfile; }
    const std::optional<TermQuickSSHInfo>& quickSSHInfo() const { return m_quickSSHInfo; }
    const PTYLaunchSpec& launchSpec() const { return m_launchSpec; }
    PTYSessionController& controller() const { return *m_controller; }
    const std::shared_ptr<PTYSessionController>& controllerPointer() const { return m_controller; }

    const std::string& baseTitle() const { return m_baseTitle; }
    const std::string& windowTitle() const { return m_windowTitle; }
    const PTYSessionState& state() const { return m_state; }
    const TerminalSnapshot& snapshot() const { return m_snapshot; }
    const std::vector<TerminalSearchMatch>& searchMatches() const { return m_searchMatches; }
    // True when the search stopped at its cap of matches and more were left out.
    bool hasMoreSearchMatches() const { return m_hasMoreSearchMatches; }
    std::size_t activeSearchMatchIndex() const { return m_activeSearchMatchIndex; }
    bool isFlushScheduled() const { return m_isFlushScheduled; }
    bool hasPendingSnapshot() const { return m_pendingSnapshot.has_value(); }

    TermObserverID addObserver(TermObservers<Field>::Observer observer) {
        return m_observers.add(std::move(observer));
    }
    void removeObserver(TermObserverID id) { m_observers.remove(id); }

    // Starts the child; a start error becomes state failed(<its description>).
    void start();

    std::string displayTitle() const;
    bool isSSHSession() const { return m_hostProfile.has_value() || m_quickSSHInfo.has_value(); }
    std::optional<std::string> sftpURLString() const;

    // Clamps to at least 2 × 10; a size equal to the shown snapshot's is not forwarded.
    void resize(std::int64_t rows, std::int64_t cols);
    // Case-insensitive search of the trimmed query over screen and scrollback.
    void updateSearch(std::string_view query);
    void nextSearchMatch();
    void previousSearchMatch();

    // Keeps only the newest snapshot and assigns it 8 ms after the first of a burst.
    void enqueueSnapshot(TerminalSnapshot snapshot);

private:
    // Hands controller snapshots to the UI thread. Snapshots that pile up before the UI thread
    // takes them replace each other in one mailbox slot, so a flooding child costs one pending
    // UI task, not one per chunk; a state change closes the slot so that later snapshots go
    // into a new task queued after the state change.
    struct SnapshotMailbox {
        std::mutex lock;
        std::shared_ptr<std::optional<TerminalSnapshot>> openSlot;
    };

    void installControllerCallbacks();
    void flushPendingSnapshot();
    void assignState(PTYSessionState state);

    std::shared_ptr<TermUIPort> m_uiPort;
    TermUUID m_id;
    std::optional<SSHHostProfile> m_hostProfile;
    std::optional<TermQuickSSHInfo> m_quickSSHInfo;
    PTYLaunchSpec m_launchSpec;
    std::shared_ptr<PTYSessionController> m_controller;
    std::string m_baseTitle;
    std::string m_windowTitle;
    PTYSessionState m_state;
    TerminalSnapshot m_snapshot;
    std::vector<TerminalSearchMatch> m_searchMatches;
    bool m_hasMoreSearchMatches = false;
    std::size_t m_activeSearchMatchIndex = 0;
    std::optional<TerminalSnapshot> m_pendingSnapshot;
    bool m_isFlushScheduled = false;
    TermCancellableHandle m_flushTask;
    std::shared_ptr<SnapshotMailbox> m_mailbox = std::make_shared<SnapshotMailbox>();
    TermObservers<Field> m_observers;
};

} // namespace vornterm
