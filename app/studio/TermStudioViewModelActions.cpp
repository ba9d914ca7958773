// The studio model's library actions: hosts with secrets, tunnels, snippets, ssh_config import
// and export, the SFTP hand-off, URL commands, the vault, messages, the live tile and shutdown.
#include "app/studio/TermStudioViewModel.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHConfigParser.h"

#include <algorithm>
#include <set>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

namespace vornterm {

namespace {

// Compares two UTF-8 strings with ICU's default case folding, so "Box.Example" and "box.example"
// compare equal. It matches URL-command hosts, users and tunnel names against the library. Each
// string_view length is narrowed to int32_t for StringPiece.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), int32_t(a.size())));
    const auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), int32_t(b.size())));
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

// Uses ICU case folding rather than plain lowercasing, so strings that differ only in case fold to
// the same UTF-8 result.
std::string lowerCased(const std::string& text) {
    std::string result;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(result);
    return result;
}

// Builds the key that marks an ssh_config host as already present: the folded name, the folded
// hostname and the port, joined by "|". For example, name "Web", hostname "Web.Example" and port
// 22 give "web|web.example|22". Username and the other fields take no part, so two profiles that
// differ only in user share a key.
std::string duplicateKey(const SSHHostProfile& profile) {
    return lowerCased(profile.name) + "|" + lowerCased(profile.hostname) + "|" +
           std::to_string(profile.port);
}

// Overwrites the first record with the same id in place, so it keeps its position in the list. A
// record whose id is not in the list is appended at the end.
template <class Record>
void insertOrReplace(std::vector<Record>& records, const Record& record) {
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const Record& entry) { return entry.id == record.id; });
    if (it != records.end()) {
        *it = record;
    } else {
        records.push_back(record);
    }
}

} // namespace

// ---- Hosts -------------------------------------------------------------------------------------

void TermStudioViewModel::saveHost(const SSHHostProfile& listed,
                                   const std::optional<std::string>& keychainSecret) {
    const SSHHostProfile profile = listed; // the argument may be an entry of hosts()
    // Validation runs before anything changes. An invalid profile leaves the host list, the
    // keyring and the vault untouched and only shows the error toast.
    if (const auto error = SSHCommandBuilder::validate(profile)) {
        showToast(error->description(), true);
        return;
    }
    // The flag is cleared before any step that can fail. The keyring catch below and saveVault set
    // it, and the success toast at the end is then skipped, because a later showToast would
    // replace the error message the user must see.
    m_failureShownDuringOperation = false;
    insertOrReplace(m_hosts, profile);
    notify(Field::hosts);
    // When useKeychainSecret is set, an absent or empty secret leaves the stored secret alone, so
    // editing a host without retyping its secret keeps the old one.
    if (profile.useKeychainSecret) {
        if (keychainSecret && !keychainSecret->empty()) {
            try {
                m_vaultStore->saveSecret(*keychainSecret, profile.id);
            } catch (const std::exception& error) {
                m_logger->error(std::string("Keyring save failed: ") + error.what(), "keychain");
                showToast(text("Saved host, but Keyring write failed.",
                               "Sunucu kaydedildi ancak Anahtarlık yazılamadı."),
                          true);
                m_failureShownDuringOperation = true;
            }
        }
    } else {
        // Turning the keychain option off removes any secret stored under the host's id.
        m_vaultStore->deleteSecret(profile.id);
    }
    saveVault();
    publishLiveTile();
    if (!m_failureShownDuringOperation) {
        showToast(text("Saved SSH host '" + profile.name + "'",
                       "'" + profile.name + "' SSH sunucusu kaydedildi"),
                  false);
    }
}

void TermStudioViewModel::deleteHost(const SSHHostProfile& profile) {
    // The argument may be an entry of hosts(): keep what is needed before the list changes.
    const TermUUID id = profile.id;
    const std::string name = profile.name;
    m_failureShownDuringOperation = false;
    // Running tunnels of this host are stopped before their rules are erased. Their stop reports
    // arrive later through bindTunnelSupervisor, which finds the rule gone and drops the status
    // entry instead of recreating it.
    for (const auto& rule : m_tunnels) {
        if (rule.hostProfileId == id) {
            m_tunnelSupervisor->stop(rule.id);
        }
    }
    std::erase_if(m_tunnels, [&](const auto& rule) { return rule.hostProfileId == id; });
    notify(Field::tunnels);
    std::erase_if(m_hosts, [&](const auto& host) { return host.id == id; });
    notify(Field::hosts);
    // The secret is deleted whether or not the host used one.
    m_vaultStore->deleteSecret(id);
    saveVault();
    publishLiveTile();
    // The success toast is skipped only if saveVault reported an error during this deletion.
    if (!m_failureShownDuringOperation) {
        showToast(text("Deleted host '" + name + "'", "'" + name + "' silindi"), false);
    }
}

// ---- Tunnels -----------------------------------------------------------------------------------

void TermStudioViewModel::saveTunnel(const SSHTunnelRule& listed) {
    const SSHTunnelRule rule = listed; // the argument may be an entry of tunnels()
    if (const auto error = rule.validate()) {
        showToast(error->description(), true);
        return;
    }
    // Same pattern as saveHost: clear the flag, change the list, save, and show the success toast
    // only if saving raised no error toast.
    m_failureShownDuringOperation = false;
    insertOrReplace(m_tunnels, rule);
    notify(Field::tunnels);
    saveVault();
    if (!m_failureShownDuringOperation) {
        showToast(text("Saved tunnel '" + rule.name + "'", "'" + rule.name + "' tüneli kaydedildi"),
                  false);
    }
}

void TermStudioViewModel::deleteTunnel(const SSHTunnelRule& rule) {
    // The argument may be an entry of tunnels(): once erased it names the tunnel after it.
    const TermUUID id = rule.id;
    // The tunnel is stopped before its rule is erased. The stopped report that comes back later
    // then finds no rule and removes its status entry rather than adding it back.
    m_tunnelSupervisor->stop(id);
    std::erase_if(m_tunnels, [&](const auto& entry) { return entry.id == id; });
    notify(Field::tunnels);
    // The status is erased right away, so activeTunnelCount and the live tile published below stop
    // counting the tunnel without waiting for that report. Deleting a tunnel shows no success
    // toast.
    m_tunnelStatuses.erase(id);
    notify(Field::tunnelStatuses);
    saveVault();
    publishLiveTile();
}

// A rule with no status entry, for example one never started, reports stopped.
SSHTunnelStatus TermStudioViewModel::status(const SSHTunnelRule& rule) const {
    const auto it = m_tunnelStatuses.find(rule.id);
    return it == m_tunnelStatuses.end() ? SSHTunnelStatus::stopped() : it->second;
}

// Counts running entries in the status map, which is keyed by rule id, so each tunnel counts at
// most once.
std::size_t TermStudioViewModel::activeTunnelCount() const {
    return std::size_t(std::count_if(m_tunnelStatuses.begin(), m_tunnelStatuses.end(),
                                     [](const auto& entry) { return entry.second.isRunning(); }));
}

void TermStudioViewModel::toggleTunnel(const SSHTunnelRule& listed) {
    const SSHTunnelRule rule = listed; // the argument may be an entry of tunnels()
    // Only a running status leads to a stop; any other status leads to a start attempt. The
    // "Stopped" toast is shown at once, while m_tunnelStatuses changes only when the supervisor
    // reports back.
    if (status(rule).isRunning()) {
        m_tunnelSupervisor->stop(rule.id);
        showToast(
            text("Stopped tunnel '" + rule.name + "'", "'" + rule.name + "' tüneli durduruldu"),
            false);
        return;
    }
    // The linked host is looked up by id. If no host with that id is in the list, nothing is
    // started.
    const auto host = std::find_if(m_hosts.begin(), m_hosts.end(), [&](const auto& entry) {
        return entry.id == rule.hostProfileId;
    });
    if (host == m_hosts.end()) {
        showToast(text("Linked SSH host no longer exists.", "Bağlı SSH sunucusu bulunamadı."),
                  true);
        return;
    }
    const SSHHostProfile profile = *host;
    // start returns an optional error. Success here only means the start was accepted, hence the
    // "Starting..." toast; the running status arrives later through the status callback.
    if (const auto error = m_tunnelSupervisor->start(rule, profile)) {
        showToast(error->description(), true);
        return;
    }
    m_logger->info("Started SSH tunnel '" + rule.name + "' (" + rule.displaySpec() + ") via " +
                       profile.displayDestination(),
                   "tunnel");
    showToast(text("Starting tunnel '" + rule.name + "'...",
                   "'" + rule.name + "' tüneli başlatılıyor..."),
              false);
}

void TermStudioViewModel::bindTunnelSupervisor() {
    // Must run after the model is owned by a shared_ptr, or weak_from_this is empty and every
    // report is dropped. The callback captures only a weak pointer and the port, so the supervisor
    // holding it does not keep the model alive.
    std::weak_ptr<TermStudioViewModel> weakModel = weak_from_this();
    auto port = m_uiPort;
    m_tunnelSupervisor->setOnStatusChange([weakModel, port](const TermUUID& ruleId,
                                                            const SSHTunnelStatus& status) {
        // Reports are handed to the UI port, and each one updates the model's state inside its
        // posted task.
        port->post([weakModel, ruleId, status] {
            auto model = weakModel.lock();
            if (!model) {
                return;
            }
            const bool known = std::any_of(model->m_tunnels.begin(), model->m_tunnels.end(),
                                           [&](const auto& rule) { return rule.id == ruleId; });
            // The stop that deleting a tunnel causes reports back after the deletion; it must
            // not leave an entry behind for a tunnel that no longer exists.
            if (!known && status.kind() == SSHTunnelStatus::Kind::stopped) {
                model->m_tunnelStatuses.erase(ruleId);
            } else {
                // Known rules get their status inserted or overwritten. Reports for unknown rules
                // that are not stopped are also recorded.
                model->m_tunnelStatuses.insert_or_assign(ruleId, status);
            }
            model->notify(Field::tunnelStatuses);
            if (status.kind() == SSHTunnelStatus::Kind::error) {
                model->m_logger->warn(
                    "SSH tunnel " + ruleId.uuidString() + " error: " + status.message(), "tunnel");
            }
            // Each report republishes the tile, so the tunnel count shown follows the supervisor.
            model->publishLiveTile();
        });
    });
}

// ---- Snippets ----------------------------------------------------------------------------------

void TermStudioViewModel::saveSnippet(const CommandSnippet& listed) {
    const CommandSnippet snippet = listed; // the argument may be an entry of snippets()
    // Snippets are saved without validation; the flag only guards the success toast against a
    // vault error.
    m_failureShownDuringOperation = false;
    insertOrReplace(m_snippets, snippet);
    notify(Field::snippets);
    saveVault();
    if (!m_failureShownDuringOperation) {
        showToast(text("Saved snippet '" + snippet.title + "'",
                       "'" + snippet.title + "' kısayolu kaydedildi"),
                  false);
    }
}

// Deletion shows no success toast, but saveVault still shows its own error toast if writing fails.
void TermStudioViewModel::deleteSnippet(const CommandSnippet& snippet) {
    const TermUUID id = snippet.id; // the argument may be an entry of snippets()
    std::erase_if(m_snippets, [&](const auto& entry) { return entry.id == id; });
    notify(Field::snippets);
    saveVault();
}

// ---- ssh_config --------------------------------------------------------------------------------

void TermStudioViewModel::importSSHConfigFromDisk() {
    const auto parsed = SSHConfigParser::loadDefaultConfig(m_homeDirectory);
    // An empty parse result ends the import with an error toast, and neither the list nor the
    // vault is touched.
    if (parsed.empty()) {
        showToast(text("No concrete hosts found in ~/.ssh/config",
                       "~/.ssh/config içinde içe aktarılacak sunucu bulunamadı"),
                  true);
        return;
    }
    // Only hosts already in the list are checked. Keys of profiles added in the loop below are not
    // inserted, so two parsed entries with the same key are both added.
    std::set<std::string> existing;
    for (const auto& host : m_hosts) {
        existing.insert(duplicateKey(host));
    }
    std::size_t added = 0;
    for (const auto& profile : parsed) {
        if (!existing.contains(duplicateKey(profile))) {
            m_hosts.push_back(profile);
            ++added;
        }
    }
    // The list is notified and the vault saved even when nothing was added; the toast then reads
    // "Imported 0 new host(s)".
    notify(Field::hosts);
    // Cleared after the list changes, so only saveVault can suppress the success toast here.
    m_failureShownDuringOperation = false;
    saveVault();
    publishLiveTile();
    const std::string n = std::to_string(added);
    m_logger->info("Imported " + n + " hosts from ~/.ssh/config", "ssh-config");
    if (!m_failureShownDuringOperation) {
        showToast(text("Imported " + n + " new host(s) from ~/.ssh/config",
                       "~/.ssh/config dosyasından " + n + " yeni sunucu aktarıldı"),
                  false);
    }
}

void TermStudioViewModel::copyExportedSSHConfigToClipboard() {
    // Exports every host in the list, and the toast counts all of them, not only new ones.
    m_clipboard->setText(SSHConfigParser::exportConfig(m_hosts));
    const std::string n = std::to_string(m_hosts.size());
    showToast(text("Copied SSH config for " + n + " host(s)",
                   n + " sunucu için SSH config panoya kopyalandı"),
              false);
}

// ---- SFTP hand-off -----------------------------------------------------------------------------

void TermStudioViewModel::openFocusedPaneInVornFerrySFTP() {
    // With no focused pane, or a pane that has no SFTP URL, control falls through to the error
    // toast.
    if (auto pane = focusedPane()) {
        if (const auto url = pane->sftpURLString()) {
            openSFTPURLInVornFerry(*url, pane->displayTitle());
            return;
        }
    }
    showToast(text("Select an SSH terminal or host to open SFTP in VornFerry.",
                   "VornFerry SFTP için bir SSH terminali veya sunucu seçin."),
              true);
}

void TermStudioViewModel::openSFTPURLInVornFerry(const std::string& urlString,
                                                 const std::string& displayName) {
    // send reports whether the command was delivered. On failure the URL is copied to the
    // clipboard instead, so the user still has it.
    const bool delivered = m_commandBus->send(
        vornkit::VornSuiteCommandKind::ferryOpenSFTPHost, vornkit::VornSuiteApp::vornTerm,
        vornkit::VornSuiteApp::vornFerry, std::nullopt, displayName, urlString, true, true);
    if (delivered) {
        m_logger->info("Sent VornFerry SFTP handoff for " + urlString, "suite-ipc");
        showToast(text("Opening SFTP in VornFerry (" + displayName + ")...",
                       "VornFerry içinde SFTP açılıyor (" + displayName + ")..."),
                  false);
        return;
    }
    m_clipboard->setText(urlString);
    showToast(text("VornFerry is not installed — copied " + urlString,
                   "VornFerry kurulu değil — " + urlString + " panoya kopyalandı"),
              true);
}

// ---- URL commands ------------------------------------------------------------------------------

void TermStudioViewModel::handleURLCommand(const TermURLCommand& command) {
    // Called for every command kind, before dispatch, if a handler is set.
    if (onOpenStudioRequested) {
        onOpenStudioRequested();
    }
    if (const auto* ssh = std::get_if<TermURLCommand::SSH>(&command.value)) {
        // Hostname always has to match, ignoring case; port and user only narrow the search when
        // the command carries them. For example, host "Box" with user "root" and no port matches
        // the first profile with hostname "box" and username "ROOT", whatever its port. List order
        // decides between several matches.
        const auto host = std::find_if(m_hosts.begin(), m_hosts.end(), [&](const auto& entry) {
            return equalsIgnoringCase(entry.hostname, ssh->host) &&
                   (!ssh->port || entry.port == *ssh->port) &&
                   (!ssh->user || equalsIgnoringCase(entry.username, *ssh->user));
        });
        if (host != m_hosts.end()) {
            const SSHHostProfile profile = *host;
            // A saved profile is connected with no secret override; without a match, a quick SSH
            // session is opened from the command's own values.
            connectHost(profile, std::nullopt);
        } else {
            connectQuickSSH(ssh->host, ssh->user, ssh->port);
        }
    } else if (const auto* tunnel = std::get_if<TermURLCommand::Tunnel>(&command.value)) {
        auto match = m_tunnels.end();
        // The id is tried as a UUID first, then as a case-insensitive tunnel name. A string that
        // parses as a UUID but matches no rule still gets the name lookup.
        if (const auto id = TermUUID::parse(tunnel->id)) {
            match = std::find_if(m_tunnels.begin(), m_tunnels.end(),
                                 [&](const auto& rule) { return rule.id == *id; });
        }
        if (match == m_tunnels.end()) {
            match = std::find_if(m_tunnels.begin(), m_tunnels.end(), [&](const auto& rule) {
                return equalsIgnoringCase(rule.name, tunnel->id);
            });
        }
        if (match == m_tunnels.end()) {
            showToast(text("Tunnel '" + tunnel->id + "' not found.",
                           "'" + tunnel->id + "' tüneli bulunamadı."),
                      true);
            return;
        }
        const SSHTunnelRule rule = *match;
        // Toggled, so a URL command for a running tunnel stops it.
        toggleTunnel(rule);
    } else if (std::holds_alternative<TermURLCommand::Local>(command.value)) {
        openLocalShellTab();
    }
}

// ---- Vault -------------------------------------------------------------------------------------

void TermStudioViewModel::loadVault() {
    // The vault replaces all four collections wholesale, notifying each field in turn.
    auto payload = m_vaultStore->load();
    m_hosts = std::move(payload.hosts);
    notify(Field::hosts);
    m_tunnels = std::move(payload.tunnels);
    notify(Field::tunnels);
    m_settings = std::move(payload.settings);
    notify(Field::settings);
    // An empty snippet list is replaced by the starter snippets. After the user deletes every
    // snippet, the next load brings the starters back.
    m_snippets = payload.snippets.empty() ? TermVaultStore::defaultStarterSnippets()
                                          : std::move(payload.snippets);
    notify(Field::snippets);
}

// Each save writes the full current state with the current schema version. A failing save is
// logged, reported by toast and flagged, so the calling action skips its success toast.
void TermStudioViewModel::saveVault() {
    TermVaultPayload payload;
    payload.schemaVersion = TermVaultPayload::kCurrentSchemaVersion;
    payload.hosts = m_hosts;
    payload.tunnels = m_tunnels;
    payload.snippets = m_snippets;
    payload.settings = m_settings;
    try {
        m_vaultStore->save(payload);
    } catch (const std::exception& error) {
        m_logger->error(std::string("Failed to save vault: ") + error.what(), "vault");
        showToast(text("Could not save vault data.", "Kasa verileri kaydedilemedi."), true);
        m_failureShownDuringOperation = true;
    }
}

// ---- Messages ----------------------------------------------------------------------------------

void TermStudioViewModel::showToast(const std::string& message, bool isError) {
    // Only one toast exists at a time. Cancelling the old dismissal gives the new message the full
    // kToastLifetime, instead of being cleared by the earlier timer.
    if (m_toastDismissTask) {
        m_toastDismissTask->cancel();
    }
    m_toastMessage = message;
    notify(Field::toastMessage);
    m_toastIsError = isError;
    notify(Field::toastIsError);
    std::weak_ptr<TermStudioViewModel> weakModel = weak_from_this();
    // The dismissal clears only the message; m_toastIsError keeps its last value until the next
    // toast.
    m_toastDismissTask = m_uiPort->postAfter(kToastLifetime, [weakModel] {
        if (auto model = weakModel.lock()) {
            model->m_toastDismissTask.reset();
            model->m_toastMessage.reset();
            model->notify(Field::toastMessage);
        }
    });
}

// ---- Live tile ---------------------------------------------------------------------------------

void TermStudioViewModel::startTelemetryHeartbeat() {
    // Restarting cancels the previous timer, so at most one heartbeat runs. Per the port's
    // contract, the first publish comes one period from now.
    if (m_telemetryTimer) {
        m_telemetryTimer->cancel();
    }
    std::weak_ptr<TermStudioViewModel> weakModel = weak_from_this();
    m_telemetryTimer = m_uiPort->repeat(kTelemetryHeartbeatPeriod, [weakModel] {
        if (auto model = weakModel.lock()) {
            model->publishLiveTile();
        }
    });
}

vornkit::VornLiveActivityTile TermStudioViewModel::makeLiveTile() const {
    using Tone = vornkit::VornLiveActivityTile::Tone;
    const std::size_t running = runningSessionCount();
    const std::size_t tunnelsUp = activeTunnelCount();

    // The secondary line lists the running tunnels and "BROADCAST", joined by " · ", and falls
    // back to the host count. For example, 2 tunnels with broadcast on give "2 tunnels ·
    // BROADCAST". With neither, 5 hosts give "5 hosts".
    std::vector<std::string> parts;
    if (tunnelsUp > 0) {
        parts.push_back(std::to_string(tunnelsUp) + " " + text("tunnels", "tünel"));
    }
    if (m_isBroadcastEnabled) {
        parts.push_back("BROADCAST");
    }
    std::string secondary;
    for (const auto& part : parts) {
        secondary += (secondary.empty() ? "" : " · ") + part;
    }
    if (parts.empty()) {
        secondary = std::to_string(m_hosts.size()) + text(" hosts", " sunucu");
    }

    // Broadcast wins over activity: warning while broadcasting, active when a session or tunnel
    // runs, otherwise neutral.
    Tone tone = Tone::neutral;
    if (m_isBroadcastEnabled) {
        tone = Tone::warning;
    } else if (running > 0 || tunnelsUp > 0) {
        tone = Tone::active;
    }
    return vornkit::VornLiveActivityTile::make(
        vornkit::VornSuiteApp::vornTerm, std::chrono::system_clock::now(), std::int32_t(getpid()),
        "VornTerm", "VornTerm", std::to_string(running) + " PTY", secondary, std::nullopt,
        kLiveTileSymbolName, tone, kLiveTilePriority);
}

void TermStudioViewModel::publishLiveTile() {
    // After shutdown the tile stays cleared, whatever queued report or timer runs later.
    if (m_isShutDown) {
        return;
    }
    m_telemetryBus->publishLiveTile(makeLiveTile(), true);
}

// ---- Shutdown ----------------------------------------------------------------------------------

void TermStudioViewModel::shutdownAllSessionsAndTunnels() {
    // The flag is set first, so publishLiveTile calls triggered while panes terminate and tunnels
    // stop, including queued status reports, cannot republish the tile cleared below.
    m_isShutDown = true;
    if (m_telemetryTimer) {
        m_telemetryTimer->cancel();
        m_telemetryTimer.reset();
    }
    for (const auto& pane : allOpenPanes()) {
        pane->controller().terminate();
    }
    m_tunnelSupervisor->stopAll();
    m_telemetryBus->clearLiveTile(vornkit::VornSuiteApp::vornTerm);
    m_logger->info("VornTerm gracefully terminated all PTY sessions and SSH tunnels", "lifecycle");
}

} // namespace vornterm
