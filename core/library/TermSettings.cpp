// Construction, sheet normalisation and the strict JSON form of the settings record.
#include "core/library/TermSettings.h"

#include "core/library/TermTextTrimming.h"
#include "core/ssh/TermDecodingError.h"
#include "core/ssh/TermJSONReader.h"

#include <cmath>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vornterm {

namespace {

// True only for a non-empty path that stat resolves to a regular file the process may execute, so
// a directory with its execute bit set or a dangling link is rejected.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The fallback for a blank shell path: the login shell from the password database when it is
// an executable file, else the POSIX shell.
std::string fallbackShellPath() {
    // A 16 KiB buffer for the password entry's strings; an entry that needs more makes getpwuid_r
    // fail (ERANGE), and the function falls back to "/bin/sh".
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found still null when the user has no entry, so found is tested as
    // well; an empty pw_shell is rejected by isExecutableFile.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_shell && isExecutableFile(found->pw_shell)) {
        return found->pw_shell;
    }
    return "/bin/sh";
}

} // namespace

// Scrollback is clamped to its range, bounds included. For example, 100 becomes 500, 60000 becomes
// 50000 and 5000 stays. A font size of +infinity becomes 24, so this constructor never produces a
// non-finite size.
TermSettings::TermSettings(std::string defaultShellPath_, double fontSize_,
                           std::int64_t scrollbackLines_, TerminalCursorStyle cursorStyle_,
                           bool broadcastConfirmRequired_, bool hideDockIcon_,
                           bool startInMenuBarOnly_)
    : defaultShellPath(std::move(defaultShellPath_))
    // std::fmax is IEEE maxNum: a NaN argument yields the other one.
    , fontSize(std::fmin(std::fmax(fontSize_, kMinimumFontSize), kMaximumFontSize))
    , scrollbackLines(scrollbackLines_ <= kMinimumScrollbackLines   ? kMinimumScrollbackLines
                      : scrollbackLines_ >= kMaximumScrollbackLines ? kMaximumScrollbackLines
                                                                    : scrollbackLines_)
    , cursorStyle(cursorStyle_)
    , broadcastConfirmRequired(broadcastConfirmRequired_)
    , hideDockIcon(hideDockIcon_)
    , startInMenuBarOnly(startInMenuBarOnly_) {}

TermSettings TermSettings::fromEditedValues(const std::string& shellPathText, double fontSize_,
                                            std::int64_t scrollbackLines_,
                                            TerminalCursorStyle cursorStyle_,
                                            bool broadcastConfirmRequired_, bool hideDockIcon_,
                                            bool startInMenuBarOnly_) {
    // "  /bin/bash\n" becomes "/bin/bash", and a text of only spaces becomes empty and takes the
    // fallback; a non-empty path is kept without checking that it exists.
    std::string path = detail::trimWhitespaceAndNewlines(shellPathText);
    if (path.empty()) {
        path = fallbackShellPath();
    }
    return TermSettings(std::move(path), fontSize_, scrollbackLines_, cursorStyle_,
                        broadcastConfirmRequired_, hideDockIcon_, startInMenuBarOnly_);
}

nlohmann::json TermSettings::toJSON() const {
    // JSON has no NaN or infinity: a writer would put null there and the document would no
    // longer decode, so refuse to encode instead.
    if (!std::isfinite(fontSize)) {
        // The normalising constructor never yields a non-finite size, so this throws only for a
        // value assigned to the field afterwards or read by fromJSON.
        throw std::domain_error("The settings' font size is not a finite number.");
    }
    return {
        {"defaultShellPath", defaultShellPath},
        {"fontSize", fontSize},
        {"scrollbackLines", scrollbackLines},
        {"cursorStyle", std::string(rawValue(cursorStyle))},
        {"broadcastConfirmRequired", broadcastConfirmRequired},
        {"hideDockIcon", hideDockIcon},
        {"startInMenuBarOnly", startInMenuBarOnly},
    };
}

// Starts from the default record and overwrites all seven fields. Nothing is clamped, so a stored
// font size of 40 or a scrollback of 10 reads back unchanged.
TermSettings TermSettings::fromJSON(const nlohmann::json& json) {
    const TermJSONReader reader(json);
    TermSettings settings;
    settings.defaultShellPath = reader.string("defaultShellPath");
    const auto& size = reader.value("fontSize");
    // Any JSON number passes, integer or floating: 14 is read as 14.0.
    if (!size.is_number()) {
        throw TermDecodingError::wrongType("fontSize", "number");
    }
    settings.fontSize = size.get<double>();
    settings.scrollbackLines = reader.int64("scrollbackLines");
    const std::string style = reader.string("cursorStyle");
    const auto parsedStyle = terminalCursorStyleFromRaw(style);
    // An unknown raw style is reported together with the text that was read.
    if (!parsedStyle) {
        throw TermDecodingError::invalidValue("cursorStyle", style);
    }
    settings.cursorStyle = *parsedStyle;
    settings.broadcastConfirmRequired = reader.boolean("broadcastConfirmRequired");
    settings.hideDockIcon = reader.boolean("hideDockIcon");
    settings.startInMenuBarOnly = reader.boolean("startInMenuBarOnly");
    return settings;
}

} // namespace vornterm
