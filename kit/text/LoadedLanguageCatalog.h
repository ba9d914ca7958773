// The translations of one language as read from its packs: strings and filed templates.
#pragma once

#include "kit/text/CompiledTemplate.h"
#include "kit/text/FiledTemplateList.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vornkit {

// Lets the maps be searched with a string_view without building a std::string.
struct VornTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

using VornStringMap = std::unordered_map<std::string, std::string, VornTextHash, std::equal_to<>>;
using VornTemplateIndex =
    std::unordered_map<std::string, FiledTemplateList, VornTextHash, std::equal_to<>>;

class LoadedLanguageCatalog {
public:
    LoadedLanguageCatalog() = default;
    // Compiles the templates and files each under the first (else last) 2–3 characters of its
    // source literals, heaviest first; templates with neither are dropped.
    LoadedLanguageCatalog(VornStringMap strings,
                          const std::map<std::string, std::string>& templates);

    // The one catalog that stands for a language without any pack.
    static const std::shared_ptr<const LoadedLanguageCatalog>& empty();

    std::optional<std::string> lookup(std::optional<std::string_view> key,
                                      std::string_view en) const;

    bool isEmpty() const { return m_strings.empty() && m_byPrefix.empty() && m_bySuffix.empty(); }
    const VornStringMap& strings() const { return m_strings; }
    const VornTemplateIndex& byPrefix() const { return m_byPrefix; }
    const VornTemplateIndex& bySuffix() const { return m_bySuffix; }

private:
    VornStringMap m_strings;
    VornTemplateIndex m_byPrefix;
    VornTemplateIndex m_bySuffix;
};

} // namespace vornkit
