// The application's short version and build number, as the running application declares them.
#pragma once

#include <string>

namespace vornkit {

struct VornAppVersion {
    static constexpr const char* kFallbackShortVersion = "1.0.0";
    static constexpr const char* kFallbackBuildNumber = "100";

    std::string shortVersion = kFallbackShortVersion;
    std::string buildNumber = kFallbackBuildNumber;

    // The metadata the application registered at start-up; each missing or empty value falls back
    // to "1.0.0" and "100".
    static VornAppVersion current();
    // Called once by the application (from its build configuration) before anything logs.
    static void registerBundleMetadata(std::string shortVersion, std::string buildNumber);
};

} // namespace vornkit
