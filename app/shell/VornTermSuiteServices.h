// The suite services inside the running program: the kit's D-Bus ports, the version the log and
// the feedback page carry, the directory of shipped language packs and the language hook that
// tells the suite's other processes of a change and hears theirs.
#pragma once

#include "kit/bus/VornSuitePlatform.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vornterm {

struct VornTermBuildInfo {
    static std::string version();
    static std::string buildNumber();
};

class VornTermSuiteServices {
public:
    static constexpr const char* kLanguageNotificationName = "com.marowen.languageDidChange";

    // Needs the QApplication. Installs everything; keeps the language subscription while alive.
    VornTermSuiteServices();
    ~VornTermSuiteServices();
    VornTermSuiteServices(const VornTermSuiteServices&) = delete;
    VornTermSuiteServices& operator=(const VornTermSuiteServices&) = delete;

    // <prefix>/share/vornterm for a program installed as <prefix>/bin/vornterm.
    static std::filesystem::path installedResourcesDirectory();

private:
    std::unique_ptr<vornkit::VornSuitePlatform::Subscription> m_languageSubscription;
};

} // namespace vornterm
