// The benchmarks' studio model.
#include "bench/ui/BenchStudio.h"

#include "app/ui/TermQtClipboard.h"
#include "app/ui/TermQtUIPort.h"

#include <QApplication>

namespace vornterm::bench {

BenchStudio::BenchStudio(const std::filesystem::path& dir, TermVaultPayload library,
                         const std::filesystem::path& home) {
    auto vault = std::make_shared<TermVaultStore>(dir / "vault");
    // /bin/sh is written into the library's settings before saving, so every model built from this
    // vault uses it as the default shell.
    library.settings.defaultShellPath = "/bin/sh";
    // The library is saved before the model is created, so the vault already holds it when the
    // model is built.
    vault->save(library);
    auto logger = std::make_shared<vornkit::VornAppLogger>("VornTerm", dir / "logs", 1 << 20, 1);
    logger->setSystemLog(nullptr);
    m_commandBus = std::make_unique<vornkit::VornSuiteCommandBus>(dir / "suite/Commands");
    m_telemetryBus = std::make_unique<vornkit::VornSuiteTelemetryBus>(dir / "suite");
    TermStudioDependencies deps;
    deps.vaultStore = vault;
    deps.tunnelSupervisor = std::make_shared<SSHTunnelSupervisor>();
    deps.logger = logger;
    deps.uiPort = std::make_shared<TermQtUIPort>(QApplication::instance());
    deps.clipboard = std::make_shared<TermQtClipboard>();
    // The buses are owned here and lent as raw pointers, so they must outlive the model.
    deps.commandBus = m_commandBus.get();
    deps.telemetryBus = m_telemetryBus.get();
    deps.homeDirectory = home.string();
    deps.language = vornkit::VornLanguage::en;
    model = TermStudioViewModel::create(std::move(deps));
}

BenchStudio::~BenchStudio() {
    // Closing here drops the model before the members are destroyed, so the buses the model points
    // at are still alive while it goes.
    close();
}

void BenchStudio::close() {
    // A second call, such as the destructor after an explicit close, finds no model and does
    // nothing.
    if (!model) {
        return;
    }
    for (const auto& pane : model->allOpenPanes()) {
        // Each open pane's controller is terminated before the model is released.
        pane->controller().terminate();
    }
    model.reset();
}

} // namespace vornterm::bench
