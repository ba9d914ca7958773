// The user's choice of interface language: follow the system, or one fixed language.
#pragma once

#include "kit/text/VornLanguage.h"

#include <optional>

namespace vornkit {

class VornLanguageSelection {
public:
    static VornLanguageSelection system() { return VornLanguageSelection(std::nullopt); }
    static VornLanguageSelection explicitLanguage(VornLanguage language) {
        return VornLanguageSelection(language);
    }
    // From the stored preference.
    static VornLanguageSelection current();

    bool isSystem() const { return !m_language.has_value(); }
    std::optional<VornLanguage> language() const { return m_language; }
    VornLanguage resolvedLanguage() const;

    friend bool operator==(const VornLanguageSelection&, const VornLanguageSelection&) = default;

private:
    explicit VornLanguageSelection(std::optional<VornLanguage> language)
        : m_language(language) {}

    std::optional<VornLanguage> m_language;
};

} // namespace vornkit
