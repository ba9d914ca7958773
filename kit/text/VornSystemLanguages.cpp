// The system's ordered list of preferred language tags, read from the locale variables.
#include "kit/text/VornSystemLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace vornkit {

std::optional<std::string> VornSystemLanguages::tagFromLocaleName(std::string_view name) {
    // Cuts at the first '.' or '@', so both the codeset and the modifier go; a name with neither
    // keeps its full length, because find_first_of returns npos and substr(0, npos) takes
    // everything.
    std::string tag(name.substr(0, name.find_first_of(".@")));
    if (tag.empty() || tag == "C" || tag == "POSIX") {
        return std::nullopt;
    }
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// Nothing is de-duplicated: LANGUAGE=de_DE with LANG=de_DE.UTF-8 yields "de-DE" twice, with the
// LANGUAGE entries first in their listed order.
std::vector<std::string> VornSystemLanguages::preferredLanguageTags() {
    std::vector<std::string> tags;
    if (const char* languageList = std::getenv("LANGUAGE")) {
        std::string_view rest(languageList);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (auto tag = tagFromLocaleName(rest.substr(0, colon))) {
                tags.push_back(std::move(*tag));
            }
            // The last entry has no colon, so npos empties rest and ends the loop; an empty entry
            // from "::" passes through tagFromLocaleName and adds nothing.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable)) {
            if (auto tag = tagFromLocaleName(value)) {
                tags.push_back(std::move(*tag));
            }
        }
    }
    return tags;
}

} // namespace vornkit
