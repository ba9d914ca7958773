// The application's short version and build number, as the running application declares them.
#include "kit/log/VornAppVersion.h"

#include <mutex>

namespace vornkit {

namespace {

std::mutex& metadataMutex() {
    static std::mutex mutex;
    return mutex;
}

VornAppVersion& registeredMetadata() {
    // Starts with empty strings, so current() returns both fallbacks until something is
    // registered.
    static VornAppVersion metadata{"", ""};
    return metadata;
}

} // namespace

// The copy is taken under the lock, and each empty stored field keeps the member's fallback:
// registering "2.1" and "" yields {"2.1", "100"}.
VornAppVersion VornAppVersion::current() {
    std::lock_guard lock(metadataMutex());
    const VornAppVersion& stored = registeredMetadata();
    VornAppVersion result;
    if (!stored.shortVersion.empty()) {
        result.shortVersion = stored.shortVersion;
    }
    if (!stored.buildNumber.empty()) {
        result.buildNumber = stored.buildNumber;
    }
    return result;
}

// A later call replaces both stored values at once.
void VornAppVersion::registerBundleMetadata(std::string shortVersion, std::string buildNumber) {
    std::lock_guard lock(metadataMutex());
    registeredMetadata() = VornAppVersion{std::move(shortVersion), std::move(buildNumber)};
}

} // namespace vornkit
