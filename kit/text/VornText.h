// The one text function: picks the English or Turkish text, or a pack translation, by language.
#pragma once

#include "kit/text/VornLanguage.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornkit {

// Without a language, the current interface language is used.
std::string vornText(std::string_view en, std::string_view tr,
                     std::optional<std::string_view> key = std::nullopt,
                     std::optional<VornLanguage> language = std::nullopt);

} // namespace vornkit
