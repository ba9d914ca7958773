// The translations of one language as read from its packs: strings and filed templates.
#include "kit/text/LoadedLanguageCatalog.h"

#include "kit/text/VornTextScalars.h"

#include <algorithm>

namespace vornkit {

namespace {

// The first (or last) 3 characters of a literal, or 2 when it has exactly 2; nothing below 2.
std::optional<std::string_view> filingKey(std::string_view literal, bool fromFront) {
    // The length is counted with detail::scalarCount, not in bytes. For example, the literal
    // "Delete " gives the front key "Del" and the back key "te ", "OK" gives "OK", and "A" gives
    // nothing.
    const std::size_t characters = detail::scalarCount(literal);
    if (characters < 2) {
        return std::nullopt;
    }
    const std::size_t count = characters >= 3 ? 3 : 2;
    if (fromFront) {
        return literal.substr(0, detail::prefixBytes(literal, count));
    }
    const std::size_t bytes = detail::suffixBytes(literal, count);
    return literal.substr(literal.size() - bytes);
}

// Tries the templates filed under each key in turn; the first that fits wins.
std::optional<std::string> tryFiled(const VornTemplateIndex& index,
                                    std::initializer_list<std::string_view> keys,
                                    std::string_view en, std::size_t characters) {
    for (const std::string_view key : keys) {
        // Keys are tried in the order given; a key with no list, or whose list yields nothing,
        // passes to the next key.
        const auto found = index.find(key);
        if (found == index.end()) {
            continue;
        }
        if (auto result = found->second.applyFirst(en, characters)) {
            return result;
        }
    }
    return std::nullopt;
}

} // namespace

LoadedLanguageCatalog::LoadedLanguageCatalog(VornStringMap strings,
                                             const std::map<std::string, std::string>& templates)
    : m_strings(std::move(strings)) {
    for (const auto& [source, target] : templates) {
        // Empty targets are skipped, so an untranslated template never replaces the English.
        if (target.empty()) {
            continue;
        }
        auto compiled = CompiledTemplate::compile(source, target);
        if (!compiled) {
            continue;
        }
        // For example, "{0} files deleted" has an empty leading literal, so it is filed under the
        // suffix key "ted".
        if (const auto key = filingKey(compiled->sourceLiterals().front(), true)) {
            m_byPrefix[std::string(*key)].add(std::move(*compiled));
        } else if (const auto suffixKey = filingKey(compiled->sourceLiterals().back(), false)) {
            m_bySuffix[std::string(*suffixKey)].add(std::move(*compiled));
        }
    }
    // finish runs once per list after every add. Because the source map iterates in sorted key
    // order, templates of equal weight keep that order.
    for (auto* index : {&m_byPrefix, &m_bySuffix}) {
        for (auto& [key, list] : *index) {
            list.finish();
        }
    }
}

const std::shared_ptr<const LoadedLanguageCatalog>& LoadedLanguageCatalog::empty() {
    static const std::shared_ptr<const LoadedLanguageCatalog> instance =
        std::make_shared<const LoadedLanguageCatalog>();
    return instance;
}

std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key,
                                                         std::string_view en) const {
    // An explicit key is tried before the English text itself is looked up.
    if (key) {
        if (const auto found = m_strings.find(*key); found != m_strings.end()) {
            return found->second;
        }
    }
    if (const auto found = m_strings.find(en); found != m_strings.end()) {
        return found->second;
    }
    if (m_byPrefix.empty() && m_bySuffix.empty()) {
        return std::nullopt;
    }
    const std::size_t characters = detail::scalarCount(en);
    // A template needs at least 2 literal characters plus one character for each non-empty value,
    // so a text of 2 characters or fewer cannot fit any template.
    if (characters <= 2) {
        return std::nullopt;
    }
    if (!m_byPrefix.empty()) {
        const std::size_t prefix3 = detail::prefixBytes(en, 3);
        const std::size_t prefix2 = detail::prefixBytes(en, 2);
        // The 3-character key comes first; templates whose leading literal has exactly 2
        // characters sit under the 2-character key. For example, "Delete 3 files?" tries "Del" and
        // then "De".
        if (auto result = tryFiled(m_byPrefix, {en.substr(0, prefix3), en.substr(0, prefix2)}, en,
                                   characters)) {
            return result;
        }
    }
    // Suffix-filed templates are tried only when no prefix-filed template fits.
    if (!m_bySuffix.empty()) {
        const std::size_t suffix3 = detail::suffixBytes(en, 3);
        const std::size_t suffix2 = detail::suffixBytes(en, 2);
        if (auto result = tryFiled(m_bySuffix,
                                   {en.substr(en.size() - suffix3), en.substr(en.size() - suffix2)},
                                   en, characters)) {
            return result;
        }
    }
    return std::nullopt;
}

} // namespace vornkit
