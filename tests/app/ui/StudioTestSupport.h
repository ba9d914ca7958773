// A studio model on the Qt event loop, with its vault, log and suite folders in a temporary
// directory and /bin/sh as the shell, and a helper that pumps events until a condition holds.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "app/ui/TermQtClipboard.h"
#include "app/ui/TermQtUIPort.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace vornterm::testing {

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class StudioModelFixture : public ::testing::Test {
protected:
    void SetUp() override { m_model = TermStudioViewModel::create(makeDependencies()); }

    // A fresh temporary directory with its vault, log and suite folders, and what a model made
    // on them talks to.
    TermStudioDependencies makeDependencies() {
        m_dir = std::filesystem::temp_directory_path() /
                ("vornterm-ui-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "home");
        auto vault = std::make_shared<TermVaultStore>(m_dir / "vault");
        auto payload = TermVaultPayload::defaultPayload();
        payload.settings.defaultShellPath = "/bin/sh";
        payload.settings.broadcastConfirmRequired = false;
        vault->save(payload);
        auto logger =
            std::make_shared<vornkit::VornAppLogger>("VornTerm", m_dir / "logs", 1 << 20, 1);
        logger->setSystemLog(nullptr);
        m_commandBus = std::make_unique<vornkit::VornSuiteCommandBus>(m_dir / "suite/Commands");
        m_telemetryBus = std::make_unique<vornkit::VornSuiteTelemetryBus>(m_dir / "suite");
        TermStudioDependencies deps;
        deps.vaultStore = vault;
        deps.tunnelSupervisor = std::make_shared<SSHTunnelSupervisor>(m_supervisorOptions);
        deps.logger = logger;
        deps.uiPort = std::make_shared<TermQtUIPort>(QApplication::instance());
        deps.clipboard = std::make_shared<TermQtClipboard>();
        deps.commandBus = m_commandBus.get();
        deps.telemetryBus = m_telemetryBus.get();
        deps.homeDirectory = (m_dir / "home").string();
        deps.language = vornkit::VornLanguage::en;
        adjustDependencies(deps);
        return deps;
    }

    void TearDown() override {
        if (m_model) {
            for (const auto& pane : m_model->allOpenPanes()) {
                pane->controller().terminate();
            }
            m_model.reset();
        }
        std::filesystem::remove_all(m_dir);
    }

    // Lets a test change what the model talks to before it is created.
    virtual void adjustDependencies(TermStudioDependencies&) {}

    bool allPanesRunning() {
        return pumpUntil(
            [this] { return m_model->runningSessionCount() == m_model->allOpenPanes().size(); });
    }

    // Set before SetUp to run tunnels through another ssh (a test server's wrapper).
    SSHTunnelSupervisor::Options m_supervisorOptions;
    inline static int s_counter = 0;
    std::filesystem::path m_dir;
    std::unique_ptr<vornkit::VornSuiteCommandBus> m_commandBus;
    std::unique_ptr<vornkit::VornSuiteTelemetryBus> m_telemetryBus;
    std::shared_ptr<TermStudioViewModel> m_model;
};

} // namespace vornterm::testing
