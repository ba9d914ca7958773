// The studio model's construction, presentation state and workspace: tabs, splits, focus,
// close, restart, the find bar and settings.
#include "app/studio/TermStudioViewModel.h"

#include "core/ssh/SSHCommandBuilder.h"
#include "kit/text/VornText.h"

#include <algorithm>
#include <filesystem>

namespace vornterm {

std::shared_ptr<TermStudioViewModel>
TermStudioViewModel::create(TermStudioDependencies dependencies) {
    auto model = std::make_shared<TermStudioViewModel>(PrivateTag{}, std::move(dependencies));
    model->initialise();
    return model;
}

// Stores the injected services and resolves the defaults: a null command or telemetry bus falls
// back to the process's shared bus, and an unset home directory or language falls back to the
// current user's home or the current interface language. No tab, pane or timer exists until
// initialise runs.
TermStudioViewModel::TermStudioViewModel(PrivateTag, TermStudioDependencies dependencies)
    : m_vaultStore(std::move(dependencies.vaultStore))
    , m_tunnelSupervisor(std::move(dependencies.tunnelSupervisor))
    , m_logger(std::move(dependencies.logger))
    , m_uiPort(std::move(dependencies.uiPort))
    , m_clipboard(std::move(dependencies.clipboard))
    , m_commandBus(dependencies.commandBus ? dependencies.commandBus
                                           : &vornkit::VornSuiteCommandBus::shared())
    , m_telemetryBus(dependencies.telemetryBus ? dependencies.telemetryBus
                                               : &vornkit::VornSuiteTelemetryBus::shared())
    , m_homeDirectory(dependencies.homeDirectory ? *dependencies.homeDirectory
                                                 : SSHCommandBuilder::currentUserHomeDirectory())
    , m_sshExecutablePath(std::move(dependencies.sshExecutablePath))
    , m_askpassBroker(std::move(dependencies.askpassBroker))
    , m_language(dependencies.language ? *dependencies.language
                                       : vornkit::VornLanguage::current()) {}

// Cancels the pending toast dismissal and the telemetry heartbeat, if either was scheduled, before
// the model's members are destroyed.
TermStudioViewModel::~TermStudioViewModel() {
    if (m_toastDismissTask) {
        m_toastDismissTask->cancel();
    }
    if (m_telemetryTimer) {
        m_telemetryTimer->cancel();
    }
}

// loadVault runs first so that any settings it loads are in m_settings before openLocalShellTab
// reads the default shell path and makePane reads the scrollback limit for the first pane.
void TermStudioViewModel::initialise() {
    loadVault();
    bindTunnelSupervisor();
    openLocalShellTab();
    startTelemetryHeartbeat();
    publishLiveTile();
}

// Passes no third text, so the choice rests only on m_language; a later setLanguage changes what
// the next call returns.
std::string TermStudioViewModel::text(std::string_view en, std::string_view tr) const {
    return vornkit::vornText(en, tr, std::nullopt, m_language);
}

// ---- Presentation state ------------------------------------------------------------------------

void TermStudioViewModel::setLanguage(vornkit::VornLanguage language) {
    // Every setter in this section stores the value and then notifies, so observers read the new
    // value. None of them compares against the old value, so setting an unchanged value still
    // notifies.
    m_language = language;
    notify(Field::language);
}

void TermStudioViewModel::setSidebarVisible(bool visible) {
    m_isSidebarVisible = visible;
    notify(Field::isSidebarVisible);
}

void TermStudioViewModel::setSelectedSidebarSection(TermSidebarSection section) {
    m_selectedSidebarSection = section;
    notify(Field::selectedSidebarSection);
}

void TermStudioViewModel::setBroadcastScope(BroadcastScope scope) {
    m_broadcastScope = scope;
    notify(Field::broadcastScope);
}

void TermStudioViewModel::setBroadcastConfirmPresented(bool presented) {
    m_isBroadcastConfirmPresented = presented;
    notify(Field::isBroadcastConfirmPresented);
}

void TermStudioViewModel::setQuickConnectPresented(bool presented) {
    m_isQuickConnectPresented = presented;
    notify(Field::isQuickConnectPresented);
}

void TermStudioViewModel::setFindQuery(std::string query) {
    m_findQuery = std::move(query);
    notify(Field::findQuery);
}

void TermStudioViewModel::setSettingsPresented(bool presented) {
    m_isSettingsPresented = presented;
    notify(Field::isSettingsPresented);
}

void TermStudioViewModel::setHostEditorPresented(bool presented,
                                                 std::optional<SSHHostProfile> host) {
    // The editing value is stored and announced before the presented flag, so an observer that
    // opens the editor on isHostEditorPresented already sees the host it should edit. Passing
    // nullopt clears the previous host.
    m_editingHost = std::move(host);
    notify(Field::editingHost);
    m_isHostEditorPresented = presented;
    notify(Field::isHostEditorPresented);
}

void TermStudioViewModel::setTunnelEditorPresented(bool presented,
                                                   std::optional<SSHTunnelRule> tunnel) {
    m_editingTunnel = std::move(tunnel);
    notify(Field::editingTunnel);
    m_isTunnelEditorPresented = presented;
    notify(Field::isTunnelEditorPresented);
}

void TermStudioViewModel::setSnippetEditorPresented(bool presented,
                                                    std::optional<CommandSnippet> snippet) {
    m_editingSnippet = std::move(snippet);
    notify(Field::editingSnippet);
    m_isSnippetEditorPresented = presented;
    notify(Field::isSnippetEditorPresented);
}

void TermStudioViewModel::setPendingRunSnippet(std::optional<CommandSnippet> snippet) {
    m_pendingRunSnippet = std::move(snippet);
    notify(Field::pendingRunSnippet);
}

void TermStudioViewModel::setFocusedPaneID(std::optional<TermUUID> id) {
    m_focusedPaneID = id;
    notify(Field::focusedPaneID);
}

void TermStudioViewModel::setActiveTabID(std::optional<TermUUID> id) {
    m_activeTabID = id;
    notify(Field::activeTabID);
}

// ---- Derived values ----------------------------------------------------------------------------

std::optional<std::size_t> TermStudioViewModel::activeTabIndex() const {
    // Returns nullopt only when there are no tabs. An unset or stale active ID falls back to index
    // 0: with tabs [A, B] and an activeTabID naming a tab that was already removed, the result is
    // 0, so A counts as active.
    if (m_tabs.empty()) {
        return std::nullopt;
    }
    if (m_activeTabID) {
        for (std::size_t i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs[i].id == *m_activeTabID) {
                return i;
            }
        }
    }
    return 0;
}

// The pointer aims into m_tabs, so any push or erase on the tab vector invalidates it.
const TerminalWorkspaceTab* TermStudioViewModel::activeTab() const {
    const auto index = activeTabIndex();
    return index ? &m_tabs[*index] : nullptr;
}

// A linear search over every open pane. If the focused ID is unset or names a pane that is no
// longer open, the active tab's primary pane stands in. The result is null only when there are no
// tabs.
std::shared_ptr<TerminalPaneSession> TermStudioViewModel::focusedPane() const {
    if (m_focusedPaneID) {
        for (const auto& pane : allOpenPanes()) {
            if (pane->id() == *m_focusedPaneID) {
                return pane;
            }
        }
    }
    const auto* tab = activeTab();
    return tab ? tab->primaryPane : nullptr;
}

std::vector<std::shared_ptr<TerminalPaneSession>> TermStudioViewModel::allOpenPanes() const {
    std::vector<std::shared_ptr<TerminalPaneSession>> panes;
    // Each tab contributes its primary pane and then its secondary pane, if there is one, in tab
    // order. Callers rely on every tab having a non-null primary pane.
    for (const auto& tab : m_tabs) {
        panes.push_back(tab.primaryPane);
        if (tab.secondaryPane) {
            panes.push_back(tab.secondaryPane);
        }
    }
    return panes;
}

std::size_t TermStudioViewModel::runningSessionCount() const {
    const auto panes = allOpenPanes();
    return std::size_t(std::count_if(panes.begin(), panes.end(),
                                     [](const auto& pane) { return pane->state().isRunning(); }));
}

// ---- Opening panes -----------------------------------------------------------------------------

std::shared_ptr<TerminalPaneSession>
TermStudioViewModel::makePane(std::string baseTitle, PTYLaunchSpec spec,
                              std::optional<SSHHostProfile> hostProfile,
                              std::optional<TermQuickSSHInfo> quickSSHInfo) {
    // Only an SSH spec, one whose executable equals the builder's default ssh path, is redirected
    // to the configured client. Local shell specs pass through unchanged. The scrollback limit is
    // the one in force at creation; updateSettings pushes later changes separately.
    if (m_sshExecutablePath && spec.executablePath == SSHCommandBuilder::sshExecutablePath) {
        spec.executablePath = *m_sshExecutablePath;
    }
    return TerminalPaneSession::create(m_uiPort, TermUUID::generate(), std::move(baseTitle),
                                       std::move(spec), std::move(hostProfile),
                                       std::move(quickSSHInfo), m_settings.scrollbackLines);
}

std::shared_ptr<TerminalPaneSession>
TermStudioViewModel::makeHostPane(std::string baseTitle, PTYLaunchSpec spec,
                                  const SSHHostProfile& profile) {
    // The broker may return null, for example when there is no broker or no grant to issue; the
    // pane then runs without one. The grant is issued before the spec is moved into the pane.
    auto grant = m_askpassBroker ? m_askpassBroker->issue(profile, spec.environment) : nullptr;
    auto pane = makePane(std::move(baseTitle), std::move(spec), profile, std::nullopt);
    if (grant) {
        // The token lives as long as this pane's ssh: revoked when it ends or the pane goes.
        auto holder = std::make_shared<std::shared_ptr<SSHAskpassGrant>>(std::move(grant));
        pane->addObserver(
            [holder, weakPane = std::weak_ptr(pane)](TerminalPaneSession::Field field) {
                const auto target = weakPane.lock();
                if (field == TerminalPaneSession::Field::state && target) {
                    const auto kind = target->state().kind();
                    if (kind == PTYSessionState::Kind::exited ||
                        kind == PTYSessionState::Kind::failed) {
                        holder->reset();
                    }
                }
            });
    }
    return pane;
}

void TermStudioViewModel::addPaneAsNewTab(const std::shared_ptr<TerminalPaneSession>& pane) {
    // A new tab always starts unsplit, with the pane as its primary. The tab is copied into the
    // vector, and tab.id is read from the local copy afterwards.
    TerminalWorkspaceTab tab{TermUUID::generate(), pane, nullptr, TerminalSplitMode::single};
    m_tabs.push_back(tab);
    // Observers hear about the new tab before the active tab and focus move onto it.
    notify(Field::tabs);
    setActiveTabID(tab.id);
    setFocusedPaneID(pane->id());
}

PTYLaunchSpec TermStudioViewModel::localShellSpec() const {
    // Every new pane, whether local, SSH or quick SSH, starts at kNewPaneRows by kNewPaneCols (28
    // by 100). The shell path comes from the current settings.
    return PTYLaunchSpec::localShell(m_settings.defaultShellPath, std::nullopt, kNewPaneRows,
                                     kNewPaneCols);
}

static std::string lastPathComponent(const std::string& path) {
    // Gives the file name of the path, so "/bin/zsh" becomes "zsh". A path ending in a slash has
    // an empty file name, which gives an empty title.
    return std::filesystem::path(path).filename().string();
}

std::shared_ptr<TerminalPaneSession> TermStudioViewModel::openLocalShellTab() {
    auto spec = localShellSpec();
    // The path is copied because the spec is moved into makePane, and the log line below still
    // needs the path.
    const std::string executablePath = spec.executablePath;
    auto pane =
        makePane(lastPathComponent(executablePath), std::move(spec), std::nullopt, std::nullopt);
    addPaneAsNewTab(pane);
    // The pane is placed in the workspace and focused before it starts, so observers already know
    // the pane when its first state changes arrive.
    pane->start();
    m_logger->info("Started local PTY shell (" + executablePath + ")", "pty");
    publishLiveTile();
    return pane;
}

void TermStudioViewModel::splitActiveTab(TerminalSplitMode mode) {
    // A single mode is a no-op. With no tabs at all, a split request opens a fresh local tab
    // instead.
    if (mode == TerminalSplitMode::single) {
        return;
    }
    const auto index = activeTabIndex();
    if (!index) {
        openLocalShellTab();
        return;
    }
    auto& tab = m_tabs[*index];
    // A tab that is already split only changes its orientation; no second shell is started. So a
    // horizontal split switched to vertical keeps both existing panes.
    if (tab.secondaryPane) {
        tab.splitMode = mode;
        notify(Field::tabs);
        return;
    }
    auto spec = localShellSpec();
    // Read the title before the launch spec is moved: argument evaluation order is unspecified.
    std::string title = lastPathComponent(spec.executablePath);
    auto pane = makePane(std::move(title), std::move(spec), std::nullopt, std::nullopt);
    tab.secondaryPane = pane;
    tab.splitMode = mode;
    notify(Field::tabs);
    setFocusedPaneID(pane->id());
    pane->start();
    publishLiveTile();
}

void TermStudioViewModel::connectHost(const SSHHostProfile& profile,
                                      std::optional<TerminalSplitMode> inSplit) {
    auto spec = SSHCommandBuilder::ssh(profile, kNewPaneRows, kNewPaneCols);
    // A profile the builder rejects is logged and shown as an error toast, and nothing is opened.
    if (!spec) {
        const std::string description = spec.error().description();
        m_logger->error("Rejected SSH profile '" + profile.name + "': " + description, "ssh");
        showToast(description, true);
        return;
    }
    // An unnamed profile takes its display destination as the tab title.
    auto pane = makeHostPane(profile.name.empty() ? profile.displayDestination() : profile.name,
                             std::move(spec).value(), profile);
    const auto index = activeTabIndex();
    // The host goes into a split only when a non-single mode is requested, a tab is active and
    // that tab has no secondary pane yet. In every other case, including a request to split a tab
    // that is already split, the host opens in a new tab, so an existing pane is never replaced.
    if (inSplit && *inSplit != TerminalSplitMode::single && index &&
        !m_tabs[*index].secondaryPane) {
        auto& tab = m_tabs[*index];
        tab.secondaryPane = pane;
        tab.splitMode = *inSplit;
        notify(Field::tabs);
        setFocusedPaneID(pane->id());
    } else {
        addPaneAsNewTab(pane);
    }
    pane->start();
    m_logger->info("Opened SSH PTY session to " + profile.displayDestination(), "ssh");
    publishLiveTile();
}

void TermStudioViewModel::connectQuickSSH(const std::string& host,
                                          const std::optional<std::string>& user,
                                          std::optional<std::int64_t> port) {
    auto spec = SSHCommandBuilder::quickSSH(host, user, port, kNewPaneRows, kNewPaneCols);
    if (!spec) {
        showToast(spec.error().description(), true);
        return;
    }
    // The title is built as [user@]host[:port]. For example, user "root", host "h" and port 2222
    // give "root@h:2222". Port 22, no port or an empty user leave that part out, so the same host
    // on port 22 gives "root@h".
    std::string title;
    if (user && !user->empty()) {
        title = *user + "@";
    }
    title += host;
    if (port && *port != 22) {
        title += ":" + std::to_string(*port);
    }
    auto pane =
        makePane(title, std::move(spec).value(), std::nullopt, TermQuickSSHInfo{host, user, port});
    addPaneAsNewTab(pane);
    pane->start();
    m_logger->info("Opened Quick SSH session to " + title, "ssh");
    publishLiveTile();
}

// ---- Selection and focus -----------------------------------------------------------------------

void TermStudioViewModel::selectTab(const TermUUID& id) {
    // An unknown ID is ignored.
    const auto it =
        std::find_if(m_tabs.begin(), m_tabs.end(), [&](const auto& tab) { return tab.id == id; });
    if (it == m_tabs.end()) {
        return;
    }
    // The tab is copied by value because the setters below notify observers, and they may change
    // m_tabs and invalidate the iterator.
    const TerminalWorkspaceTab tab = *it;
    setActiveTabID(tab.id);
    // A focus that already lies inside the chosen tab is kept, for example on its secondary pane;
    // otherwise focus moves to the tab's primary pane.
    if (!(m_focusedPaneID && tab.contains(*m_focusedPaneID))) {
        setFocusedPaneID(tab.primaryPane->id());
    }
    refreshFind();
}

void TermStudioViewModel::focusPane(const TermUUID& id) {
    // Focus is set even when the ID matches no tab. The active tab follows only when a tab holds
    // the pane.
    setFocusedPaneID(id);
    for (const auto& tab : m_tabs) {
        if (tab.contains(id)) {
            setActiveTabID(tab.id);
            break;
        }
    }
    refreshFind();
}

void TermStudioViewModel::refreshFind() {
    // Does nothing while the find bar is hidden. Otherwise it re-announces the current query and
    // applies it to the newly focused pane, so search results follow the focus.
    if (!m_isFindBarPresented) {
        return;
    }
    setFindQuery(m_findQuery);
    if (auto pane = focusedPane()) {
        pane->updateSearch(m_findQuery);
    }
}

void TermStudioViewModel::toggleFindBar() {
    m_isFindBarPresented = !m_isFindBarPresented;
    notify(Field::isFindBarPresented);
    if (m_isFindBarPresented) {
        // Showing the bar keeps the last query. Hiding it clears the query, and the empty query is
        // then passed to the focused pane below.
        setFindQuery(m_findQuery);
    } else {
        setFindQuery("");
    }
    if (auto pane = focusedPane()) {
        pane->updateSearch(m_findQuery);
    }
}

// ---- Closing and restarting --------------------------------------------------------------------

void TermStudioViewModel::closePane(const TermUUID& paneID) {
    const TermUUID id = paneID; // the argument may be a closing pane's own id
    // Only the first pane whose ID matches is acted on, and the live tile is published once.
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        auto& tab = m_tabs[i];
        if (tab.secondaryPane && tab.secondaryPane->id() == id) {
            // Closing a secondary pane leaves its tab unsplit, with focus on the primary pane.
            tab.secondaryPane->controller().terminate();
            tab.secondaryPane.reset();
            tab.splitMode = TerminalSplitMode::single;
            // The ID is read before notify, because observers may change m_tabs and leave the
            // reference to tab dangling.
            const TermUUID primaryID = tab.primaryPane->id();
            notify(Field::tabs);
            setFocusedPaneID(primaryID);
        } else if (tab.primaryPane->id() == id) {
            tab.primaryPane->controller().terminate();
            // Closing the primary pane of a split tab promotes the secondary pane to primary. A
            // primary pane with no partner removes the whole tab.
            if (tab.secondaryPane) {
                tab.primaryPane = std::move(tab.secondaryPane);
                tab.secondaryPane.reset();
                tab.splitMode = TerminalSplitMode::single;
                const TermUUID promotedID = tab.primaryPane->id();
                notify(Field::tabs);
                setFocusedPaneID(promotedID);
            } else {
                removeTabAt(i);
            }
        } else {
            continue;
        }
        publishLiveTile();
        return;
    }
}

void TermStudioViewModel::closeTab(const TermUUID& tabID) {
    const TermUUID id = tabID; // the argument may be the removed tab's own id
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].id != id) {
            continue;
        }
        // Terminates both panes of the tab before removing it.
        m_tabs[i].primaryPane->controller().terminate();
        if (m_tabs[i].secondaryPane) {
            m_tabs[i].secondaryPane->controller().terminate();
        }
        removeTabAt(i);
        publishLiveTile();
        return;
    }
}

void TermStudioViewModel::removeTabAt(std::size_t index) {
    // The last step of removing a tab. If no tab is left, a fresh local shell tab is opened, so
    // the workspace is never left empty.
    m_tabs.erase(m_tabs.begin() + std::ptrdiff_t(index));
    notify(Field::tabs);
    if (m_tabs.empty()) {
        openLocalShellTab();
        return;
    }
    // The tab now at the removed index is selected, clamped to the last tab. With tabs [A, B, C],
    // removing index 2 gives min(2, 1) = 1, so B is selected; removing index 0 selects B, which is
    // now at index 0.
    const auto& next = m_tabs[std::min(index, m_tabs.size() - 1)];
    // The IDs are copied before the setters run, because their observers may change m_tabs while
    // next still refers into it.
    const TermUUID tabID = next.id;
    const TermUUID paneID = next.primaryPane->id();
    setActiveTabID(tabID);
    setFocusedPaneID(paneID);
}

void TermStudioViewModel::restartPane(const std::shared_ptr<TerminalPaneSession>& pane) {
    if (!pane) {
        return;
    }
    pane->controller().terminate();
    // The new pane reuses the old pane's title and launch spec. A pane for a saved host goes
    // through makeHostPane, so it gets a fresh askpass grant rather than reusing the old pane's
    // spent one.
    auto fresh = pane->hostProfile()
                     ? makeHostPane(pane->baseTitle(), pane->launchSpec(), *pane->hostProfile())
                     : makePane(pane->baseTitle(), pane->launchSpec(), pane->hostProfile(),
                                pane->quickSSHInfo());
    for (auto& tab : m_tabs) {
        std::shared_ptr<TerminalPaneSession>* slot = nullptr;
        // Only a pane that is found in a tab slot is replaced, focused and started.
        if (tab.primaryPane == pane) {
            slot = &tab.primaryPane;
        } else if (tab.secondaryPane == pane) {
            slot = &tab.secondaryPane;
        }
        if (!slot) {
            continue;
        }
        *slot = fresh;
        notify(Field::tabs);
        setFocusedPaneID(fresh->id());
        fresh->start();
        publishLiveTile();
        return;
    }
}

// ---- Settings ----------------------------------------------------------------------------------

void TermStudioViewModel::adjustFontSize(double delta) {
    TermSettings changed = m_settings;
    // Clamps the new size into the settings' minimum and maximum. A step that would go below the
    // minimum lands exactly on the minimum, and a step above the maximum lands on the maximum.
    changed.fontSize =
        std::min(std::max(m_settings.fontSize + delta, TermSettings::kMinimumFontSize),
                 TermSettings::kMaximumFontSize);
    updateSettings(changed);
}

void TermStudioViewModel::updateSettings(const TermSettings& settings) {
    // The old values are captured before they are overwritten, so that the side effects below fire
    // only on a real change.
    const auto oldScrollback = m_settings.scrollbackLines;
    const bool oldHideDockIcon = m_settings.hideDockIcon;
    m_settings = settings;
    notify(Field::settings);
    // Every settings update is saved to the vault, even when nothing changed.
    saveVault();
    // A new scrollback limit is pushed into every open pane; panes created later read it through
    // makePane.
    if (m_settings.scrollbackLines != oldScrollback) {
        for (const auto& pane : allOpenPanes()) {
            pane->controller().updateScrollbackLimit(m_settings.scrollbackLines);
        }
    }
    // The callback runs only when the flag actually changes and a callback is set.
    if (m_settings.hideDockIcon != oldHideDockIcon && onHideDockIconChanged) {
        onHideDockIconChanged(m_settings.hideDockIcon);
    }
}

} // namespace vornterm
