// The studio's live state and every user action: library, tabs and panes, focus, broadcast,
// snippets, messages, the live tile and shutdown.
#pragma once

#include "app/studio/BroadcastScope.h"
#include "app/studio/TermClipboardPort.h"
#include "app/studio/TermObservers.h"
#include "app/studio/TermSidebarSection.h"
#include "app/studio/TermUIPort.h"
#include "app/studio/TerminalPaneSession.h"
#include "app/studio/TerminalSplitMode.h"
#include "app/studio/TerminalWorkspaceTab.h"
#include "core/askpass/SSHAskpassBroker.h"
#include "core/library/CommandSnippet.h"
#include "core/library/TermSettings.h"
#include "core/library/TermURLCommand.h"
#include "core/library/TermVaultStore.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "core/ssh/TermUUID.h"
#include "core/tunnel/SSHTunnelStatus.h"
#include "core/tunnel/SSHTunnelSupervisor.h"
#include "kit/bus/VornLiveActivityTile.h"
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/bus/VornSuiteTelemetryBus.h"
#include "kit/log/VornAppLogger.h"
#include "kit/text/VornLanguage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

// Everything the model talks to. The buses default to the process's shared ones, the home
// directory (for ~/.ssh/config) to the current user's, the language to the interface language.
struct TermStudioDependencies {
    std::shared_ptr<TermVaultStore> vaultStore;
    std::shared_ptr<SSHTunnelSupervisor> tunnelSupervisor;
    std::shared_ptr<vornkit::VornAppLogger> logger;
    std::shared_ptr<TermUIPort> uiPort;
    std::shared_ptr<TermClipboardPort> clipboard;
    // Null falls back to the process's shared command bus, as the constructor does.
    vornkit::VornSuiteCommandBus* commandBus = nullptr;
    vornkit::VornSuiteTelemetryBus* telemetryBus = nullptr;
    // When unset, the constructor uses the current user's home directory.
    std::optional<std::string> homeDirectory;
    // When unset, the constructor uses the current interface language.
    std::optional<vornkit::VornLanguage> language;
    // The ssh client SSH panes run; /usr/bin/ssh when unset. Lets end-to-end tests reach a
    // private server through a client wrapper that carries its own configuration.
    std::optional<std::string> sshExecutablePath;
    // Answers the password and passphrase prompts of SSH panes from the keyring; none: ssh asks
    // on the pane's terminal as usual.
    std::shared_ptr<SSHAskpassBroker> askpassBroker;
};

// UI thread only. Create it through create(): construction loads the vault, follows the tunnel
// supervisor, opens the first local shell and starts the live-tile heartbeat.
class TermStudioViewModel : public std::enable_shared_from_this<TermStudioViewModel> {
    // The tag is private, so only the class's own members, namely create, can call the public
    // constructor that make_shared needs.
    struct PrivateTag {};

public:
    // Each value names one observable field, and the matching setter or action passes it to every
    // observer after the change.
    enum class Field {
        hosts,
        tunnels,
        tunnelStatuses,
        snippets,
        settings,
        language,
        tabs,
        activeTabID,
        focusedPaneID,
        isSidebarVisible,
        selectedSidebarSection,
        isBroadcastEnabled,
        broadcastScope,
        isBroadcastConfirmPresented,
        isQuickConnectPresented,
        isFindBarPresented,
        findQuery,
        isSettingsPresented,
        isHostEditorPresented,
        editingHost,
        isTunnelEditorPresented,
        editingTunnel,
        isSnippetEditorPresented,
        editingSnippet,
        pendingRunSnippet,
        toastMessage,
        toastIsError,
    };

    // The initial terminal size, in rows and columns, that every new local, SSH and quick SSH pane
    // is launched with.
    static constexpr std::int64_t kNewPaneRows = 28;
    static constexpr std::int64_t kNewPaneCols = 100;
    // 3200 ms is 3.2 s, and 15000 ms is 15 s.
    static constexpr std::chrono::milliseconds kToastLifetime{3200};
    static constexpr std::chrono::milliseconds kTelemetryHeartbeatPeriod{15000};
    static constexpr std::chrono::milliseconds kFreshShellSnippetDelay{350};
    static constexpr int kLiveTilePriority = 62;
    static constexpr const char* kLiveTileSymbolName = "terminal.fill";

    // The only way to get a working model: it builds the model under a shared_ptr and then
    // initialises it.
    static std::shared_ptr<TermStudioViewModel> create(TermStudioDependencies dependencies);

    TermStudioViewModel(PrivateTag, TermStudioDependencies dependencies);
    TermStudioViewModel(const TermStudioViewModel&) = delete;
    TermStudioViewModel& operator=(const TermStudioViewModel&) = delete;
    ~TermStudioViewModel();

    // The returned ID is the handle that removeObserver takes.
    TermObserverID addObserver(TermObservers<Field>::Observer observer) {
        return m_observers.add(std::move(observer));
    }
    void removeObserver(TermObserverID id) { m_observers.remove(id); }

    // ---- Fields --------------------------------------------------------------------------------
    TermVaultStore& vaultStore() const { return *m_vaultStore; }
    // These dereference the injected services without a check, so the dependencies must provide a
    // supervisor, a logger and a vault store.
    SSHTunnelSupervisor& tunnelSupervisor() const { return *m_tunnelSupervisor; }
    vornkit::VornAppLogger& logger() const { return *m_logger; }
    // These references point into the model's own state and change whenever the model mutates it.
    const std::vector<SSHHostProfile>& hosts() const { return m_hosts; }
    const std::vector<SSHTunnelRule>& tunnels() const { return m_tunnels; }
    const std::map<TermUUID, SSHTunnelStatus>& tunnelStatuses() const { return m_tunnelStatuses; }
    const std::vector<CommandSnippet>& snippets() const { return m_snippets; }
    const TermSettings& settings() const { return m_settings; }
    vornkit::VornLanguage language() const { return m_language; }
    const std::vector<TerminalWorkspaceTab>& tabs() const { return m_tabs; }
    const std::optional<TermUUID>& activeTabID() const { return m_activeTabID; }
    const std::optional<TermUUID>& focusedPaneID() const { return m_focusedPaneID; }
    bool isSidebarVisible() const { return m_isSidebarVisible; }
    TermSidebarSection selectedSidebarSection() const { return m_selectedSidebarSection; }
    bool isBroadcastEnabled() const { return m_isBroadcastEnabled; }
    BroadcastScope broadcastScope() const { return m_broadcastScope; }
    bool isBroadcastConfirmPresented() const { return m_isBroadcastConfirmPresented; }
    bool isQuickConnectPresented() const { return m_isQuickConnectPresented; }
    bool isFindBarPresented() const { return m_isFindBarPresented; }
    const std::string& findQuery() const { return m_findQuery; }
    bool isSettingsPresented() const { return m_isSettingsPresented; }
    bool isHostEditorPresented() const { return m_isHostEditorPresented; }
    const std::optional<SSHHostProfile>& editingHost() const { return m_editingHost; }
    bool isTunnelEditorPresented() const { return m_isTunnelEditorPresented; }
    const std::optional<SSHTunnelRule>& editingTunnel() const { return m_editingTunnel; }
    bool isSnippetEditorPresented() const { return m_isSnippetEditorPresented; }
    const std::optional<CommandSnippet>& editingSnippet() const { return m_editingSnippet; }
    const std::optional<CommandSnippet>& pendingRunSnippet() const { return m_pendingRunSnippet; }
    const std::optional<std::string>& toastMessage() const { return m_toastMessage; }
    bool toastIsError() const { return m_toastIsError; }

    // Presentation state the screens set directly.
    void setLanguage(vornkit::VornLanguage language);
    void setSidebarVisible(bool visible);
    void setSelectedSidebarSection(TermSidebarSection section);
    void setBroadcastScope(BroadcastScope scope);
    void setBroadcastConfirmPresented(bool presented);
    void setQuickConnectPresented(bool presented);
    void setFindQuery(std::string query);
    void setSettingsPresented(bool presented);
    // Leaving out the value clears any value being edited.
    void setHostEditorPresented(bool presented, std::optional<SSHHostProfile> host = std::nullopt);
    void setTunnelEditorPresented(bool presented,
                                  std::optional<SSHTunnelRule> tunnel = std::nullopt);
    void setSnippetEditorPresented(bool presented,
                                   std::optional<CommandSnippet> snippet = std::nullopt);
    void setPendingRunSnippet(std::optional<CommandSnippet> snippet);

    // updateSettings calls this only when hideDockIcon actually changes. If no callback is set,
    // nothing runs.
    std::function<void(bool)> onHideDockIconChanged;
    std::function<void()> onOpenStudioRequested;

    // ---- Workspace -----------------------------------------------------------------------------
    const TerminalWorkspaceTab* activeTab() const;
    // Falls back to index 0 when the active ID is unset or stale, and returns nullopt only when
    // there are no tabs.
    std::optional<std::size_t> activeTabIndex() const;
    std::shared_ptr<TerminalPaneSession> focusedPane() const;
    std::vector<std::shared_ptr<TerminalPaneSession>> allOpenPanes() const;
    std::size_t runningSessionCount() const;

    // Returns the new pane, which is already added, focused and started.
    std::shared_ptr<TerminalPaneSession> openLocalShellTab();
    void splitActiveTab(TerminalSplitMode mode);
    // inSplit puts the host beside the active pane only when the active tab has no second pane
    // yet; otherwise the host opens in a new tab.
    void connectHost(const SSHHostProfile& profile, std::optional<TerminalSplitMode> inSplit);
    void connectQuickSSH(const std::string& host, const std::optional<std::string>& user,
                         std::optional<std::int64_t> port);
    void selectTab(const TermUUID& id);
    void focusPane(const TermUUID& id);
    // Closing a tab's only pane removes the tab; the last tab is replaced by a fresh shell.
    void closePane(const TermUUID& id);
    void closeTab(const TermUUID& id);
    // A null pane is ignored.
    void restartPane(const std::shared_ptr<TerminalPaneSession>& pane);
    void toggleFindBar();
    void adjustFontSize(double delta);
    void updateSettings(const TermSettings& settings);

    // ---- Broadcast and snippets ----------------------------------------------------------------
    std::vector<std::shared_ptr<TerminalPaneSession>> broadcastTargetPanes() const;
    void requestToggleBroadcast();
    void enableBroadcastConfirmed();
    void dispatchTerminalInput(std::string_view text, const TermUUID& fromPaneID);
    void triggerSnippet(const CommandSnippet& snippet);
    // What the variable form runs: renders with sanitised values, clears pendingRunSnippet and
    // executes. Missing values leave their placeholders as written.
    void runPendingSnippet(const std::map<std::string, std::string>& values);
    void executeRenderedSnippet(const std::string& command, bool autoExecute,
                                const std::string& title);

    // ---- Library actions -----------------------------------------------------------------------
    void saveHost(const SSHHostProfile& profile, const std::optional<std::string>& keychainSecret);
    void deleteHost(const SSHHostProfile& profile);
    void saveTunnel(const SSHTunnelRule& rule);
    void deleteTunnel(const SSHTunnelRule& rule);
    void toggleTunnel(const SSHTunnelRule& rule);
    SSHTunnelStatus status(const SSHTunnelRule& rule) const;
    std::size_t activeTunnelCount() const;
    void saveSnippet(const CommandSnippet& snippet);
    void deleteSnippet(const CommandSnippet& snippet);
    void importSSHConfigFromDisk();
    void copyExportedSSHConfigToClipboard();
    void openFocusedPaneInVornFerrySFTP();
    void openSFTPURLInVornFerry(const std::string& urlString, const std::string& displayName);
    void handleURLCommand(const TermURLCommand& command);
    void loadVault();
    void saveVault();
    void showToast(const std::string& message, bool isError);
    void startTelemetryHeartbeat();
    // The tile publishLiveTile would publish now.
    vornkit::VornLiveActivityTile makeLiveTile() const;
    void publishLiveTile();
    void shutdownAllSessionsAndTunnels();

private:
    // Called only from create, once the model is owned by a shared_ptr.
    void initialise();
    void bindTunnelSupervisor();
    void notify(Field field) { m_observers.notify(field); }
    // English or Turkish by the model's language.
    std::string text(std::string_view en, std::string_view tr) const;

    // A pane for a saved host: with a fresh askpass grant (replacing any in its launch environment)
    // when the host logs in with its stored secret, held until the pane's ssh ends.
    std::shared_ptr<TerminalPaneSession> makeHostPane(std::string baseTitle, PTYLaunchSpec spec,
                                                      const SSHHostProfile& profile);
    std::shared_ptr<TerminalPaneSession> makePane(std::string baseTitle, PTYLaunchSpec spec,
                                                  std::optional<SSHHostProfile> hostProfile,
                                                  std::optional<TermQuickSSHInfo> quickSSHInfo);
    void addPaneAsNewTab(const std::shared_ptr<TerminalPaneSession>& pane);
    PTYLaunchSpec localShellSpec() const;
    void removeTabAt(std::size_t index);
    void refreshFind();
    // Private, so the screens change focus and the active tab only through selectTab and
    // focusPane, which keep the two consistent.
    void setFocusedPaneID(std::optional<TermUUID> id);
    void setActiveTabID(std::optional<TermUUID> id);
    void writeSnippetLater(const std::shared_ptr<TerminalPaneSession>& pane, std::string payload);

    std::shared_ptr<TermVaultStore> m_vaultStore;
    std::shared_ptr<SSHTunnelSupervisor> m_tunnelSupervisor;
    std::shared_ptr<vornkit::VornAppLogger> m_logger;
    std::shared_ptr<TermUIPort> m_uiPort;
    std::shared_ptr<TermClipboardPort> m_clipboard;
    // Non-owning pointers, set from the dependencies or from the shared buses, so they are never
    // null after construction.
    vornkit::VornSuiteCommandBus* m_commandBus;
    vornkit::VornSuiteTelemetryBus* m_telemetryBus;
    std::string m_homeDirectory;
    // Replaces the default ssh executable in SSH launch specs; it is unset when no override was
    // given.
    std::optional<std::string> m_sshExecutablePath;
    std::shared_ptr<SSHAskpassBroker> m_askpassBroker;

    std::vector<SSHHostProfile> m_hosts;
    std::vector<SSHTunnelRule> m_tunnels;
    std::map<TermUUID, SSHTunnelStatus> m_tunnelStatuses;
    std::vector<CommandSnippet> m_snippets;
    TermSettings m_settings;
    vornkit::VornLanguage m_language;
    // Each tab's primary pane is non-null; every path that creates a tab or closes a pane in it
    // keeps it so. A secondary pane exists only while the tab's split mode is something other than
    // single.
    std::vector<TerminalWorkspaceTab> m_tabs;
    // Either of these may be unset or name something that is gone; activeTabIndex and focusedPane
    // then fall back to the first tab and the active tab's primary pane.
    std::optional<TermUUID> m_activeTabID;
    std::optional<TermUUID> m_focusedPaneID;
    bool m_isSidebarVisible = true;
    TermSidebarSection m_selectedSidebarSection = TermSidebarSection::hosts;
    bool m_isBroadcastEnabled = false;
    BroadcastScope m_broadcastScope = BroadcastScope::currentTab;
    bool m_isBroadcastConfirmPresented = false;
    bool m_isQuickConnectPresented = false;
    bool m_isFindBarPresented = false;
    std::string m_findQuery;
    bool m_isSettingsPresented = false;
    bool m_isHostEditorPresented = false;
    std::optional<SSHHostProfile> m_editingHost;
    bool m_isTunnelEditorPresented = false;
    std::optional<SSHTunnelRule> m_editingTunnel;
    bool m_isSnippetEditorPresented = false;
    std::optional<CommandSnippet> m_editingSnippet;
    std::optional<CommandSnippet> m_pendingRunSnippet;
    std::optional<std::string> m_toastMessage;
    bool m_toastIsError = false;
    // Both scheduled tasks are cancelled in the destructor.
    TermCancellableHandle m_toastDismissTask;
    TermCancellableHandle m_telemetryTimer;
    // Set while one operation has already shown a failure, so its success message is held back.
    bool m_failureShownDuringOperation = false;
    // Set by shutdown: the live tile is never published again.
    bool m_isShutDown = false;

    TermObservers<Field> m_observers;
};

} // namespace vornterm
