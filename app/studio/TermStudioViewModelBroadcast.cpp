// The studio model's broadcast switch, input routing and snippet execution.
#include "app/studio/TermStudioViewModel.h"
#include "core/library/SnippetTemplateEngine.h"

namespace vornterm {

// Candidates are every open pane, or in tab scope the active tab's primary pane and optional
// secondary pane; with no active tab the list is empty. Panes that are not running are removed.
std::vector<std::shared_ptr<TerminalPaneSession>>
TermStudioViewModel::broadcastTargetPanes() const {
    std::vector<std::shared_ptr<TerminalPaneSession>> candidates;
    if (m_broadcastScope == BroadcastScope::allOpenPanes) {
        candidates = allOpenPanes();
    } else if (const auto* tab = activeTab()) {
        candidates.push_back(tab->primaryPane);
        if (tab->secondaryPane) {
            candidates.push_back(tab->secondaryPane);
        }
    }
    std::erase_if(candidates, [](const auto& pane) { return !pane->state().isRunning(); });
    return candidates;
}

void TermStudioViewModel::requestToggleBroadcast() {
    if (m_isBroadcastEnabled) {
        m_isBroadcastEnabled = false;
        notify(Field::isBroadcastEnabled);
        publishLiveTile();
        showToast(text("Broadcast Input disabled", "Toplu Yayın Girişi kapatıldı"), false);
        return;
    }
    // When confirmation is required, enabling waits for the confirmation UI to call
    // enableBroadcastConfirmed. Disabling always takes effect at once.
    if (m_settings.broadcastConfirmRequired) {
        setBroadcastConfirmPresented(true);
        return;
    }
    enableBroadcastConfirmed();
}

void TermStudioViewModel::enableBroadcastConfirmed() {
    setBroadcastConfirmPresented(false);
    m_isBroadcastEnabled = true;
    notify(Field::isBroadcastEnabled);
    publishLiveTile();
    // Counted after enabling: the running panes in the current scope.
    const std::string n = std::to_string(broadcastTargetPanes().size());
    showToast(text("Broadcast active across " + n + " terminal pane(s)",
                   "Toplu Yayın " + n + " terminal bölmesinde aktif"),
              false);
}

void TermStudioViewModel::dispatchTerminalInput(std::string_view input,
                                                const TermUUID& fromPaneID) {
    // While broadcasting with no running targets, input falls through to the focused pane.
    if (m_isBroadcastEnabled) {
        const auto targets = broadcastTargetPanes();
        if (!targets.empty()) {
            for (const auto& pane : targets) {
                if (pane->state().isRunning()) {
                    pane->controller().write(input);
                }
            }
            return;
        }
    } else {
        // Without broadcast, input goes only to the pane it came from. If that pane exists but is
        // not running, the input is dropped. If no open pane has that id, the focused pane gets
        // it.
        for (const auto& pane : allOpenPanes()) {
            if (pane->id() == fromPaneID) {
                if (pane->state().isRunning()) {
                    pane->controller().write(input);
                }
                return;
            }
        }
    }
    if (auto pane = focusedPane(); pane && pane->state().isRunning()) {
        pane->controller().write(input);
    }
}

void TermStudioViewModel::triggerSnippet(const CommandSnippet& snippet) {
    // A template without variables runs at once. Otherwise it is stored as pending until
    // runPendingSnippet supplies values.
    if (SnippetTemplateEngine::extractVariables(snippet.templateText).empty()) {
        executeRenderedSnippet(snippet.templateText, snippet.autoExecute, snippet.title);
        return;
    }
    setPendingRunSnippet(snippet);
}

void TermStudioViewModel::runPendingSnippet(const std::map<std::string, std::string>& values) {
    if (!m_pendingRunSnippet) {
        return;
    }
    const CommandSnippet snippet = *m_pendingRunSnippet;
    const std::string rendered = SnippetTemplateEngine::render(snippet.templateText, values, true);
    // The pending snippet is cleared before execution.
    setPendingRunSnippet(std::nullopt);
    executeRenderedSnippet(rendered, snippet.autoExecute, snippet.title);
}

void TermStudioViewModel::executeRenderedSnippet(const std::string& command, bool autoExecute,
                                                 const std::string& title) {
    // autoExecute appends a carriage return, so the shell receives the command as if Enter was
    // pressed.
    const std::string payload = autoExecute ? command + "\r" : command;
    if (m_isBroadcastEnabled) {
        const auto targets = broadcastTargetPanes();
        // Unlike dispatchTerminalInput, a broadcast with no targets does not fall back to the
        // focused pane.
        if (targets.empty()) {
            showToast(text("No running terminal panes to broadcast to.",
                           "Yayın yapılacak aktif terminal yok."),
                      true);
            return;
        }
        for (const auto& pane : targets) {
            if (pane->state().isRunning()) {
                pane->controller().write(payload);
            }
        }
        const std::string n = std::to_string(targets.size());
        showToast(text("Broadcast '" + title + "' to " + n + " pane(s)",
                       "'" + title + "' " + n + " bölmeye gönderildi"),
                  false);
        return;
    }
    if (auto pane = focusedPane(); pane && pane->state().isRunning()) {
        pane->controller().write(payload);
        return;
    }
    // With no broadcast and no running focused pane, a new local shell tab is opened and the
    // payload is written after kFreshShellSnippetDelay.
    writeSnippetLater(openLocalShellTab(), payload);
}

void TermStudioViewModel::writeSnippetLater(const std::shared_ptr<TerminalPaneSession>& pane,
                                            std::string payload) {
    // The task owns the pane, so the write happens even if the tab was closed meanwhile; a
    // closed pane is no longer running and drops it.
    m_uiPort->postAfter(kFreshShellSnippetDelay, [pane, payload = std::move(payload)] {
        if (pane->state().isRunning()) {
            pane->controller().write(payload);
        }
    });
}

} // namespace vornterm
