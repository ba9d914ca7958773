// One terminal pane: the UI-thread face of a pseudo-terminal session.
#include "app/studio/TerminalPaneSession.h"

#include "core/library/TermTextTrimming.h"
#include "core/ssh/SSHText.h"

#include <algorithm>

namespace vornterm {

// The callbacks need weak_from_this, which is still empty inside the constructor, so they are
// installed only after make_shared returns. PrivateTag keeps other code from building a pane
// without this step.
std::shared_ptr<TerminalPaneSession>
TerminalPaneSession::create(std::shared_ptr<TermUIPort> uiPort, TermUUID id, std::string baseTitle,
                            PTYLaunchSpec launchSpec, std::optional<SSHHostProfile> hostProfile,
                            std::optional<TermQuickSSHInfo> quickSSHInfo,
                            std::int64_t scrollbackLines) {
    auto pane = std::make_shared<TerminalPaneSession>(
        PrivateTag{}, std::move(uiPort), id, std::move(baseTitle), std::move(launchSpec),
        std::move(hostProfile), std::move(quickSSHInfo), scrollbackLines);
    pane->installControllerCallbacks();
    return pane;
}

TerminalPaneSession::TerminalPaneSession(PrivateTag, std::shared_ptr<TermUIPort> uiPort,
                                         TermUUID id, std::string baseTitle,
                                         PTYLaunchSpec launchSpec,
                                         std::optional<SSHHostProfile> hostProfile,
                                         std::optional<TermQuickSSHInfo> quickSSHInfo,
                                         std::int64_t scrollbackLines)
    : m_uiPort(std::move(uiPort))
    , m_id(id)
    , m_hostProfile(std::move(hostProfile))
    , m_quickSSHInfo(m_hostProfile ? std::nullopt : std::move(quickSSHInfo))
    , m_launchSpec(std::move(launchSpec))
    , m_controller(PTYSessionController::create(m_launchSpec.initialRows, m_launchSpec.initialCols,
                                                scrollbackLines))
    , m_baseTitle(std::move(baseTitle))
    , m_state(PTYSessionState::idle())
    , m_snapshot(m_controller->currentSnapshot()) {}

TerminalPaneSession::~TerminalPaneSession() {
    // Cancels any pending flush; the task itself also holds only a weak pointer.
    if (m_flushTask) {
        m_flushTask->cancel();
    }
}

void TerminalPaneSession::installControllerCallbacks() {
    std::weak_ptr<TerminalPaneSession> weakPane = weak_from_this();
    auto port = m_uiPort;
    auto mailbox = m_mailbox;
    // Snapshots from the controller are coalesced through the shared mailbox. The first one opens
    // a slot and posts a task; later ones overwrite the slot without posting. For example, three
    // snapshots before the UI runs give one task that delivers the third.
    m_controller->setOnSnapshot([weakPane, port, mailbox](TerminalSnapshot snapshot) {
        std::shared_ptr<std::optional<TerminalSnapshot>> newSlot;
        {
            std::lock_guard guard(mailbox->lock);
            if (!mailbox->openSlot) {
                mailbox->openSlot = std::make_shared<std::optional<TerminalSnapshot>>();
                newSlot = mailbox->openSlot;
            }
            *mailbox->openSlot = std::move(snapshot);
        }
        if (!newSlot) {
            return;
        }
        port->post([weakPane, mailbox, newSlot] {
            std::optional<TerminalSnapshot> taken;
            {
                std::lock_guard guard(mailbox->lock);
                taken = std::move(*newSlot);
                newSlot->reset();
                // The mailbox is cleared only if it still holds this slot; after a state change
                // reset it, a newer slot with its own task may be open.
                if (mailbox->openSlot == newSlot) {
                    mailbox->openSlot.reset();
                }
            }
            auto pane = weakPane.lock();
            if (pane && taken) {
                pane->enqueueSnapshot(std::move(*taken));
            }
        });
    });
    m_controller->setOnStateChange([weakPane, port, mailbox](PTYSessionState state) {
        {
            std::lock_guard guard(mailbox->lock);
            // Closing the slot makes the next snapshot post a task of its own behind this state
            // task, so the UI sees snapshots and state in the order they happened.
            mailbox->openSlot.reset();
        }
        port->post([weakPane, state = std::move(state)] {
            if (auto pane = weakPane.lock()) {
                pane->assignState(state);
            }
        });
    });
}

void TerminalPaneSession::start() {
    // A failed start becomes a failed state with the error's description. Otherwise the
    // controller's current state is taken at once and later changes arrive through the callback.
    if (const auto error = m_controller->start(m_launchSpec)) {
        assignState(PTYSessionState::failed(error->description()));
        return;
    }
    assignState(m_controller->currentState());
}

void TerminalPaneSession::assignState(PTYSessionState state) {
    m_state = std::move(state);
    m_observers.notify(Field::state);
}

// Precedence: profile name, then profile destination, then a window title that is not blank after
// trimming, then the base title.
std::string TerminalPaneSession::displayTitle() const {
    if (m_hostProfile) {
        return m_hostProfile->name.empty() ? m_hostProfile->displayDestination()
                                           : m_hostProfile->name;
    }
    if (!detail::trimWhitespaceAndNewlines(m_windowTitle).empty()) {
        return m_windowTitle;
    }
    return m_baseTitle;
}

std::optional<std::string> TerminalPaneSession::sftpURLString() const {
    if (m_hostProfile) {
        return m_hostProfile->sftpURLString();
    }
    if (m_quickSSHInfo) {
        // A quick session without user gives an empty user, and without port gives port 22.
        return detail::sftpURL(m_quickSSHInfo->user.value_or(""), m_quickSSHInfo->host,
                               m_quickSSHInfo->port.value_or(22));
    }
    return std::nullopt;
}

void TerminalPaneSession::resize(std::int64_t rows, std::int64_t cols) {
    // Sizes are clamped to the minimums, and a size equal to the shown snapshot causes no
    // controller call.
    rows = std::max(rows, kMinimumRows);
    cols = std::max(cols, kMinimumCols);
    if (rows == m_snapshot.rows() && cols == m_snapshot.cols()) {
        return;
    }
    m_controller->resize(rows, cols);
}

void TerminalPaneSession::updateSearch(std::string_view query) {
    const std::string trimmed = detail::trimWhitespaceAndNewlines(query);
    if (trimmed.empty()) {
        m_searchMatches.clear();
        m_hasMoreSearchMatches = false;
    } else {
        // The controller also reports, through the pointer, whether matches were left out.
        m_searchMatches = m_controller->search(trimmed, false, &m_hasMoreSearchMatches);
    }
    m_observers.notify(Field::searchMatches);
    // The active index is kept but clamped to the last match. For example, index 4 with a new
    // result of 3 matches becomes 2.
    m_activeSearchMatchIndex = m_searchMatches.empty()
                                   ? 0
                                   : std::min(m_activeSearchMatchIndex, m_searchMatches.size() - 1);
    m_observers.notify(Field::activeSearchMatchIndex);
}

void TerminalPaneSession::nextSearchMatch() {
    if (m_searchMatches.empty()) {
        return;
    }
    // Wraps from the last match back to 0.
    m_activeSearchMatchIndex = (m_activeSearchMatchIndex + 1) % m_searchMatches.size();
    m_observers.notify(Field::activeSearchMatchIndex);
}

void TerminalPaneSession::previousSearchMatch() {
    if (m_searchMatches.empty()) {
        return;
    }
    const std::size_t count = m_searchMatches.size();
    // Adding count before subtracting keeps the unsigned value from wrapping below zero: index 0
    // with 3 matches gives (0+3-1)%3 = 2.
    m_activeSearchMatchIndex = (m_activeSearchMatchIndex + count - 1) % count;
    m_observers.notify(Field::activeSearchMatchIndex);
}

void TerminalPaneSession::enqueueSnapshot(TerminalSnapshot snapshot) {
    // Only the newest snapshot is kept, and at most one flush is scheduled, kSnapshotFlushDelay
    // after the first pending one.
    m_pendingSnapshot = std::move(snapshot);
    if (m_isFlushScheduled) {
        return;
    }
    m_isFlushScheduled = true;
    std::weak_ptr<TerminalPaneSession> weakPane = weak_from_this();
    m_flushTask = m_uiPort->postAfter(kSnapshotFlushDelay, [weakPane] {
        if (auto pane = weakPane.lock()) {
            pane->flushPendingSnapshot();
        }
    });
}

void TerminalPaneSession::flushPendingSnapshot() {
    m_isFlushScheduled = false;
    m_flushTask.reset();
    if (!m_pendingSnapshot) {
        return;
    }
    m_snapshot = std::move(*m_pendingSnapshot);
    m_pendingSnapshot.reset();
    m_observers.notify(Field::snapshot);
    const std::string& title = m_snapshot.windowTitle();
    // An empty title in the snapshot keeps the previous window title.
    if (!title.empty() && title != m_windowTitle) {
        m_windowTitle = title;
        m_observers.notify(Field::windowTitle);
    }
}

} // namespace vornterm
