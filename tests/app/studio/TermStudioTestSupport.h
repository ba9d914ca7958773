// A studio model wired to temporary directories, manual ports and /bin/sh as the shell.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "core/ssh/SSHHostColorTag.h"
#include "kit/bus/VornSuitePlatform.h"
#include "tests/app/studio/TermManualUIPort.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vornterm::testing {

// Builds a host profile with a freshly generated ID from the given name, host, port and user. The
// other constructor arguments are filled with empty strings, an empty list, false, zero and the
// slate colour tag. Only useKeychainSecret passes through, as the last argument.
inline SSHHostProfile makeHost(std::string name, std::string host, std::int64_t port = 22,
                               std::string user = "", bool useKeychainSecret = false) {
    return SSHHostProfile(TermUUID::generate(), std::move(name), std::move(host), port,
                          std::move(user), "", "", "", {}, false, 0, SSHHostColorTag::slate, "",
                          useKeychainSecret);
}

inline SSHTunnelRule makeTunnel(std::string name, const TermUUID& hostID, std::int64_t port) {
    return SSHTunnelRule(TermUUID::generate(), std::move(name), hostID, SSHTunnelKind::local,
                         "127.0.0.1", port, "127.0.0.1", 5432, false);
}

// Gives each test its own directory tree under the system temp path. SetUp fills the tree with a
// vault, logs and suite bus folders. makeModel then wires those pieces, together with the manual
// UI port and clipboard, into one view model.
class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process ID and a per-process counter, so the second test in process
        // 4120 gets "vornterm-studio-4120-2". Parallel test processes and successive tests in one
        // process therefore never share a tree.
        m_dir = std::filesystem::temp_directory_path() /
                ("vornterm-studio-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter));
        // Clears anything left by an earlier run that produced the same pid and counter.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "home");
        m_vault = std::make_shared<TermVaultStore>(m_dir / "vault");
        auto payload = TermVaultPayload::defaultPayload();
        // The default shell is pinned to /bin/sh, so the model's first local tab runs a known
        // shell. That is why pane titles read "sh".
        payload.settings.defaultShellPath = "/bin/sh";
        // The hook runs before save, so anything a subclass seeds is already in the stored vault
        // that the model loads.
        prepareVault(payload);
        m_vault->save(payload);
        m_logger = std::make_shared<vornkit::VornAppLogger>("VornTerm", m_dir / "logs", 1 << 20, 1);
        m_logger->setSystemLog(nullptr);
        m_commandBus = std::make_unique<vornkit::VornSuiteCommandBus>(m_dir / "suite/Commands");
        m_telemetryBus = std::make_unique<vornkit::VornSuiteTelemetryBus>(m_dir / "suite");
    }

    // Each open pane's child is told to terminate before the model is dropped. The directory is
    // removed only after the model and supervisor that use its paths are released.
    void TearDown() override {
        if (m_model) {
            for (const auto& pane : m_model->allOpenPanes()) {
                pane->controller().terminate();
            }
            m_model.reset();
        }
        m_supervisor.reset();
        std::filesystem::remove_all(m_dir);
    }

    // Lets a test seed the vault before the model loads it.
    virtual void prepareVault(TermVaultPayload&) {}

    // The supervisor is built once, from m_supervisorOptions, on the first call. A subclass must
    // therefore set those options before calling this, as the tunnel test does in SetUp. Later
    // calls replace m_model but reuse the same supervisor.
    TermStudioViewModel& makeModel(vornkit::VornLanguage language = vornkit::VornLanguage::en) {
        if (!m_supervisor) {
            m_supervisor = std::make_shared<SSHTunnelSupervisor>(m_supervisorOptions);
        }
        TermStudioDependencies deps;
        deps.vaultStore = m_vault;
        deps.tunnelSupervisor = m_supervisor;
        deps.logger = m_logger;
        deps.uiPort = m_port;
        deps.clipboard = m_clipboard;
        deps.commandBus = m_commandBus.get();
        deps.telemetryBus = m_telemetryBus.get();
        deps.homeDirectory = (m_dir / "home").string();
        deps.language = language;
        deps.askpassBroker = m_askpassBroker;
        deps.sshExecutablePath = m_sshExecutablePath;
        m_model = TermStudioViewModel::create(std::move(deps));
        // Runs the tasks already queued on the manual port, so work the model posted while it was
        // being created is done before the test inspects it.
        m_port->runReady();
        return *m_model;
    }

    // Waits (in real time, for real children) until every open pane runs.
    bool waitForRunningPanes() {
        // The predicate becomes true once the running-session count equals the number of open
        // panes.
        return m_port->pumpUntil(
            [&] { return m_model->runningSessionCount() == m_model->allOpenPanes().size(); });
    }

    bool screenShows(const std::shared_ptr<TerminalPaneSession>& pane, const std::string& text) {
        // Pumps the port until the pane controller's search for `text` returns at least one hit.
        return m_port->pumpUntil([&] { return !pane->controller().search(text, true).empty(); });
    }

    std::string toast() const { return m_model->toastMessage().value_or("<none>"); }

    std::vector<std::string> logMessages(const std::string& category) {
        std::vector<std::string> messages;
        for (const auto& entry : m_logger->recentEntries()) {
            if (entry.category == category) {
                // Each match is inserted at the front, so the result lists matches in the reverse
                // of recentEntries' order.
                messages.insert(messages.begin(), entry.message);
            }
        }
        return messages;
    }

    // One counter shared by every fixture in the process; SetUp increments it before building the
    // directory name.
    inline static int s_counter = 0;
    std::filesystem::path m_dir;
    std::shared_ptr<TermVaultStore> m_vault;
    std::shared_ptr<vornkit::VornAppLogger> m_logger;
    // Read only when makeModel first creates the supervisor.
    SSHTunnelSupervisor::Options m_supervisorOptions;
    std::shared_ptr<SSHTunnelSupervisor> m_supervisor;
    std::shared_ptr<SSHAskpassBroker> m_askpassBroker;
    std::optional<std::string> m_sshExecutablePath;
    // The test drives this port's clock and task queue through advance, runReady and pumpUntil.
    std::shared_ptr<TermManualUIPort> m_port = std::make_shared<TermManualUIPort>();
    std::shared_ptr<TermManualClipboard> m_clipboard = std::make_shared<TermManualClipboard>();
    std::unique_ptr<vornkit::VornSuiteCommandBus> m_commandBus;
    std::unique_ptr<vornkit::VornSuiteTelemetryBus> m_telemetryBus;
    std::shared_ptr<TermStudioViewModel> m_model;
};

} // namespace vornterm::testing
