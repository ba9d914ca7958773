// The user's preferences: shell, font size, scrollback, cursor shape and presentation switches.
#pragma once

#include "core/terminal/TerminalCursorStyle.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace vornterm {

struct TermSettings {
    static constexpr const char* kDefaultShellPath = "/bin/zsh";
    static constexpr double kDefaultFontSize = 13.0;
    static constexpr double kMinimumFontSize = 10.0;
    static constexpr double kMaximumFontSize = 24.0;
    static constexpr std::int64_t kDefaultScrollbackLines = 5000;
    static constexpr std::int64_t kMinimumScrollbackLines = 500;
    static constexpr std::int64_t kMaximumScrollbackLines = 50000;

    // The default record.
    TermSettings() = default;

    // The normalising constructor: the font size is clamped to 10…24 (a NaN becomes 10) and the
    // scrollback to 500…50000; every other value is stored unchanged.
    TermSettings(std::string defaultShellPath, double fontSize, std::int64_t scrollbackLines,
                 TerminalCursorStyle cursorStyle, bool broadcastConfirmRequired, bool hideDockIcon,
                 bool startInMenuBarOnly);

    // What the settings sheet hands over on save: the shell path is trimmed, a blank one replaced
    // by the user's login shell (else "/bin/sh"), and the record built through the normalising
    // constructor.
    static TermSettings fromEditedValues(const std::string& shellPathText, double fontSize,
                                         std::int64_t scrollbackLines,
                                         TerminalCursorStyle cursorStyle,
                                         bool broadcastConfirmRequired, bool hideDockIcon,
                                         bool startInMenuBarOnly);

    // The seven keys, the cursor style by its raw value. Throws std::domain_error when the font
    // size is not finite (JSON cannot hold it).
    nlohmann::json toJSON() const;
    // Strict: all seven keys with their exact JSON types, values kept as read (not clamped).
    // Throws TermDecodingError naming the key.
    static TermSettings fromJSON(const nlohmann::json& json);

    std::string defaultShellPath = kDefaultShellPath;
    double fontSize = kDefaultFontSize;
    std::int64_t scrollbackLines = kDefaultScrollbackLines;
    TerminalCursorStyle cursorStyle = TerminalCursorStyle::block;
    bool broadcastConfirmRequired = true;
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;

    friend bool operator==(const TermSettings&, const TermSettings&) = default;
};

} // namespace vornterm

template <>
struct nlohmann::adl_serializer<vornterm::TermSettings> {
    static vornterm::TermSettings from_json(const nlohmann::json& json) {
        return vornterm::TermSettings::fromJSON(json);
    }
    static void to_json(nlohmann::json& json, const vornterm::TermSettings& settings) {
        json = settings.toJSON();
    }
};
