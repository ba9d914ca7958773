// A studio model for the UI benchmarks: the given library saved in a vault under a folder, with
// the log and suite folders beside it, /bin/sh as the shell and English as the language.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <filesystem>
#include <memory>

namespace vornterm::bench {

class BenchStudio {
public:
    BenchStudio(const std::filesystem::path& dir, TermVaultPayload library,
                const std::filesystem::path& home);
    ~BenchStudio();
    BenchStudio(const BenchStudio&) = delete;
    BenchStudio& operator=(const BenchStudio&) = delete;

    // Ends the panes still open and lets the model go, so its folder can be removed.
    void close();

    std::shared_ptr<TermStudioViewModel> model;

private:
    std::unique_ptr<vornkit::VornSuiteCommandBus> m_commandBus;
    std::unique_ptr<vornkit::VornSuiteTelemetryBus> m_telemetryBus;
};

} // namespace vornterm::bench
