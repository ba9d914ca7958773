// The one text function: picks the English or Turkish text, or a pack translation, by language.
#include "kit/text/VornText.h"

#include "kit/text/VornLocalizationStore.h"

namespace vornkit {

std::string vornText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     std::optional<VornLanguage> language) {
    return VornLocalizationStore::shared().resolve(key, en, tr,
                                                   language ? *language : VornLanguage::current());
}

} // namespace vornkit
