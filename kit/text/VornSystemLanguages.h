// The system's ordered list of preferred language tags, read from the locale variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

class VornSystemLanguages {
public:
    // LANGUAGE (colon separated), then LC_ALL, LC_MESSAGES and LANG, each as a tag
    // ("tr_TR.UTF-8" → "tr-TR"); the C and POSIX locales name no language and are left out.
    static std::vector<std::string> preferredLanguageTags();

    // "de_AT.UTF-8@euro" → "de-AT"; nothing for an empty value, "C" or "POSIX".
    static std::optional<std::string> tagFromLocaleName(std::string_view name);
};

} // namespace vornkit
