// The suite's applications as far as VornTerm deals with them, and how a sibling is found, asked
// whether it runs, and started.
#include "kit/bus/VornSuiteApp.h"

#include "kit/bus/VornDesktopEntry.h"
#include "kit/bus/VornSuitePlatform.h"
#include "kit/log/VornAppSupportDirectory.h"
#include "kit/log/VornSharedSlot.h"

#include <cstdlib>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

// Shared prefix of both the bundle identifier and the bus name.
constexpr const char* kVendorPrefix = "com.marowen";

// Lowercases ASCII letters only, without regard to the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The user's own applications directory is searched first, then each XDG_DATA_DIRS entry in order;
// an unset or empty variable falls back to the base-directory default list.
std::vector<fs::path> applicationDirectories() {
    std::vector<fs::path> dirs{applicationSupportDirectory() / "applications"};
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        const auto colon = list.find(':');
        // For "/opt/share:rel::/usr/share" this yields /opt/share/applications and
        // /usr/share/applications.
        const std::string_view item = list.substr(0, colon);
        // Relative entries are invalid in the base-directory convention and are skipped.
        if (!item.empty() && item.front() == '/') {
            dirs.push_back(fs::path(item) / "applications");
        }
        if (colon == std::string_view::npos) {
            break;
        }
        list.remove_prefix(colon + 1);
    }
    return dirs;
}

VornSharedSlot<VornSuitePlatform>& platformSlot() {
    // Created on first use and shared by shared and setShared.
    static VornSharedSlot<VornSuitePlatform> slot;
    return slot;
}

} // namespace

// May return null when no platform was set; every caller here checks it.
std::shared_ptr<VornSuitePlatform> VornSuitePlatform::shared() {
    return platformSlot().get();
}

void VornSuitePlatform::setShared(std::shared_ptr<VornSuitePlatform> platform) {
    platformSlot().set(std::move(platform));
}

std::string_view suiteAppName(VornSuiteApp app) {
    switch (app) {
    case VornSuiteApp::vornTerm:
        return "VornTerm";
    case VornSuiteApp::vornFerry:
        return "VornFerry";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string suiteAppSlug(VornSuiteApp app) {
    return lower(suiteAppName(app));
}

std::string bundleIdentifier(VornSuiteApp app) {
    // The slug makes this all lowercase, e.g. the prefix plus ".vornterm", while the bus name
    // keeps the display name's case.
    return std::string(kVendorPrefix) + "." + suiteAppSlug(app);
}

std::string suiteAppBusName(VornSuiteApp app) {
    return std::string(kVendorPrefix) + "." + std::string(suiteAppName(app));
}

std::string_view defaultSymbolName(VornSuiteApp app) {
    switch (app) {
    case VornSuiteApp::vornTerm:
        return "terminal.fill";
    case VornSuiteApp::vornFerry:
        return "externaldrive.connected.to.line.below";
    }
    return "app";
}

std::vector<std::string> commandLineToolNames(VornSuiteApp app) {
    switch (app) {
    case VornSuiteApp::vornTerm:
        return {"vornterm"};
    case VornSuiteApp::vornFerry:
        return {};
    }
    return {};
}

std::optional<VornSuiteApp> suiteAppFromName(std::string_view name) {
    // The comparison is exact and case-sensitive, so "vornterm" finds no application.
    for (auto app : {VornSuiteApp::vornTerm, VornSuiteApp::vornFerry}) {
        if (suiteAppName(app) == name) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> installedURL(VornSuiteApp app) {
    const std::string fileName = suiteAppSlug(app) + ".desktop";
    for (const auto& dir : applicationDirectories()) {
        std::error_code ec;
        const fs::path candidate = dir / fileName;
        // The error code keeps a failed check, such as one denied by permissions, from throwing;
        // that directory is skipped and the next one is tried.
        if (fs::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool isInstalled(VornSuiteApp app) {
    return installedURL(app).has_value();
}

bool isRunning(VornSuiteApp app) {
    const auto platform = VornSuitePlatform::shared();
    // The bundle identifier and the bus name differ only in letter case; both are accepted.
    return platform && platform->ownedBusName({suiteAppBusName(app), bundleIdentifier(app)});
}

// Any failing step, such as no platform, no entry file, an unreadable entry, no Exec or a
// malformed Exec, gives false.
bool startInstalled(VornSuiteApp app) {
    const auto platform = VornSuitePlatform::shared();
    const auto entryPath = installedURL(app);
    if (!platform || !entryPath) {
        return false;
    }
    const auto entry = VornDesktopEntry::load(*entryPath);
    if (!entry) {
        return false;
    }
    const auto argv = VornDesktopEntry::splitExec(entry->exec);
    return argv && platform->startDetached(*argv);
}

bool launch(VornSuiteApp app) {
    const auto platform = VornSuitePlatform::shared();
    if (!platform) {
        return false;
    }
    // An already running instance is activated under whichever name it owns; only otherwise is the
    // installed entry started.
    if (const auto owner = platform->ownedBusName({suiteAppBusName(app), bundleIdentifier(app)})) {
        return platform->activate(*owner);
    }
    return startInstalled(app);
}

} // namespace vornkit
