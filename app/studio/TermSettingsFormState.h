// The settings sheet's fields, the normalised record it saves, and the live language choice.
#pragma once

#include "core/library/TermSettings.h"
#include "core/terminal/TerminalCursorStyle.h"
#include "kit/text/VornLanguage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vornterm {

class TermStudioViewModel;

struct TermSettingsFormState {
    static constexpr int kFontSliderMinimum = 10;
    static constexpr int kFontSliderMaximum = 22;
    static constexpr std::array<std::int64_t, 4> kScrollbackChoices{2000, 5000, 10000, 25000};

    std::string defaultShellPath;
    double fontSize = TermSettings::kDefaultFontSize;
    std::int64_t scrollbackLines = TermSettings::kDefaultScrollbackLines;
    TerminalCursorStyle cursorStyle = TerminalCursorStyle::block;
    bool broadcastConfirmRequired = true;
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;

    static TermSettingsFormState make(const TermSettings& settings);
    // The record to save: shell trimmed (blank falls back), font and scrollback clamped.
    TermSettings toSettings() const;
    // "Save Settings": updates the model, closes the sheet and says so.
    void save(TermStudioViewModel& model) const;

    // Applies an interface language at once, without saving the other fields; nothing follows
    // the system's languages. Cancelling the sheet afterwards keeps it.
    static void chooseLanguage(TermStudioViewModel& model,
                               std::optional<vornkit::VornLanguage> language);
};

} // namespace vornterm
