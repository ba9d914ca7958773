// The suite's applications as far as VornTerm deals with them, and how a sibling is found, asked
// whether it runs, and started.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

enum class VornSuiteApp { vornTerm, vornFerry };

// "VornTerm"; also the application's bundle name and the stem of its bus name.
std::string_view suiteAppName(VornSuiteApp app);
// The name in lower case: "vornterm".
std::string suiteAppSlug(VornSuiteApp app);
// The vendor prefix, "." and the slug: "com.marowen.vornterm".
std::string bundleIdentifier(VornSuiteApp app);
// The well-known session-bus name the running application owns: "com.marowen.VornFerry".
std::string suiteAppBusName(VornSuiteApp app);
// Default icon symbol of the application's live tile.
std::string_view defaultSymbolName(VornSuiteApp app);
std::vector<std::string> commandLineToolNames(VornSuiteApp app);
std::optional<VornSuiteApp> suiteAppFromName(std::string_view name);

// The application's desktop entry ("vornferry.desktop") in the first XDG applications directory
// that has it: $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS.
std::optional<std::filesystem::path> installedURL(VornSuiteApp app);
bool isInstalled(VornSuiteApp app);
// Asks the installed platform port whether the application owns its bus name.
bool isRunning(VornSuiteApp app);
// Starts the application from its desktop entry's Exec line (a new process activates itself);
// false when the entry vanished, has no usable Exec, or the start failed.
bool startInstalled(VornSuiteApp app);
// Brings a running instance forward, else starts the installed one with activation.
bool launch(VornSuiteApp app);

} // namespace vornkit
