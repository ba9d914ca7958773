// The 37 interface languages, their properties, tag matching and the user's stored choice.
#include "kit/text/VornLanguage.h"

#include "kit/text/VornLanguageChangeCenter.h"
#include "kit/text/VornLanguagePersistenceGuard.h"
#include "kit/text/VornLocalizationStore.h"
#include "kit/text/VornPreferencesStore.h"
#include "kit/text/VornSystemLanguages.h"
#include "kit/text/VornTextScalars.h"

#include <algorithm>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <unicode/coll.h>
#include <unicode/unistr.h>

namespace vornkit {

namespace {

struct LanguageRow {
    std::string_view code;
    std::string_view nativeName;
    std::string_view englishName;
};

// Rows are read by case index, so their order must match the enumeration and kAllCases.
constexpr std::array<LanguageRow, VornLanguage::kCaseCount> kRows = {{
    {"ar", "العربية", "Arabic"},
    {"az", "Azərbaycanca", "Azerbaijani"},
    {"bg", "Български", "Bulgarian"},
    {"ca", "Català", "Catalan"},
    {"cs", "Čeština", "Czech"},
    {"da", "Dansk", "Danish"},
    {"de", "Deutsch", "German"},
    {"el", "Ελληνικά", "Greek"},
    {"en", "English", "English"},
    {"es", "Español", "Spanish"},
    {"fa", "فارسی", "Persian"},
    {"fi", "Suomi", "Finnish"},
    {"fr", "Français", "French"},
    {"he", "עברית", "Hebrew"},
    {"hi", "हिन्दी", "Hindi"},
    {"hr", "Hrvatski", "Croatian"},
    {"hu", "Magyar", "Hungarian"},
    {"id", "Bahasa Indonesia", "Indonesian"},
    {"it", "Italiano", "Italian"},
    {"ja", "日本語", "Japanese"},
    {"ko", "한국어", "Korean"},
    {"ms", "Bahasa Melayu", "Malay"},
    {"nb", "Norsk Bokmål", "Norwegian Bokmål"},
    {"nl", "Nederlands", "Dutch"},
    {"pl", "Polski", "Polish"},
    {"pt-BR", "Português (Brasil)", "Portuguese (Brazil)"},
    {"pt-PT", "Português (Portugal)", "Portuguese (Portugal)"},
    {"ro", "Română", "Romanian"},
    {"ru", "Русский", "Russian"},
    {"sk", "Slovenčina", "Slovak"},
    {"sv", "Svenska", "Swedish"},
    {"th", "ไทย", "Thai"},
    {"tr", "Türkçe", "Turkish"},
    {"uk", "Українська", "Ukrainian"},
    {"vi", "Tiếng Việt", "Vietnamese"},
    {"zh-Hans", "简体中文", "Chinese (Simplified)"},
    {"zh-Hant", "繁體中文", "Chinese (Traditional)"},
}};

// Same order as kRows; used wherever every language must be visited.
constexpr std::array<VornLanguage, VornLanguage::kCaseCount> kAllCases = {
    VornLanguage::ar,     VornLanguage::az,    VornLanguage::bg, VornLanguage::ca, VornLanguage::cs,
    VornLanguage::da,     VornLanguage::de,    VornLanguage::el, VornLanguage::en, VornLanguage::es,
    VornLanguage::fa,     VornLanguage::fi,    VornLanguage::fr, VornLanguage::he, VornLanguage::hi,
    VornLanguage::hr,     VornLanguage::hu,    VornLanguage::id, VornLanguage::it, VornLanguage::ja,
    VornLanguage::ko,     VornLanguage::ms,    VornLanguage::nb, VornLanguage::nl, VornLanguage::pl,
    VornLanguage::ptBR,   VornLanguage::ptPT,  VornLanguage::ro, VornLanguage::ru, VornLanguage::sk,
    VornLanguage::sv,     VornLanguage::th,    VornLanguage::tr, VornLanguage::uk, VornLanguage::vi,
    VornLanguage::zhHans, VornLanguage::zhHant};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string_view VornLanguage::code() const {
    // Each name getter reads the row at the case's index, with no search.
    return kRows[m_case].code;
}

std::string_view VornLanguage::nativeName() const {
    return kRows[m_case].nativeName;
}

std::string_view VornLanguage::englishName() const {
    return kRows[m_case].englishName;
}

std::string VornLanguage::shortCode() const {
    // Four cases have fixed short codes; the rest are the code with ASCII letters uppercased, so
    // "nb" gives "NB".
    switch (m_case) {
    case ptBR:
        return "PT";
    case ptPT:
        return "PT-PT";
    case zhHans:
        return "ZH";
    case zhHant:
        return "ZH-TW";
    default: {
        std::string upper(code());
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return upper;
    }
    }
}

std::string VornLanguage::displayName() const {
    const auto native = icu::UnicodeString::fromUTF8(nativeName());
    const auto english = icu::UnicodeString::fromUTF8(englishName());
    // Compares with ICU case folding. "English" equals its English name and is shown alone, while
    // German gives "Deutsch (German)".
    if (native.caseCompare(english, U_FOLD_CASE_DEFAULT) == 0) {
        return std::string(nativeName());
    }
    return std::string(nativeName()) + " (" + std::string(englishName()) + ")";
}

bool VornLanguage::isRTL() const {
    // Only Arabic, Persian and Hebrew are right to left.
    return m_case == ar || m_case == fa || m_case == he;
}

icu::Locale VornLanguage::locale() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(std::string(code()), status);
    // A code that does not parse as a language tag is passed to the plain Locale constructor
    // instead.
    return U_SUCCESS(status) ? locale : icu::Locale(std::string(code()).c_str());
}

std::optional<VornLanguage> VornLanguage::fallbackParent() const {
    // Only the two variants have a parent: pt-PT falls back to pt-BR, and zh-Hant to zh-Hans.
    switch (m_case) {
    case ptPT:
        return VornLanguage(ptBR);
    case zhHant:
        return VornLanguage(zhHans);
    default:
        return std::nullopt;
    }
}

std::span<const VornLanguage> VornLanguage::allCases() {
    return kAllCases;
}

const std::vector<VornLanguage>& VornLanguage::sortedCases() {
    // The list is built once, on the first call, using the ICU default locale of that moment;
    // later locale changes do not re-sort it.
    static const std::vector<VornLanguage> sorted = [] {
        std::vector<VornLanguage> cases(kAllCases.begin(), kAllCases.end());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(
            icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_SUCCESS(status) && collator) {
            // Secondary strength: accents count, letter case does not.
            collator->setStrength(icu::Collator::SECONDARY);
            // The stable sort keeps kAllCases order for names the collator treats as equal.
            std::stable_sort(cases.begin(), cases.end(), [&](VornLanguage a, VornLanguage b) {
                UErrorCode compareStatus = U_ZERO_ERROR;
                return collator->compareUTF8(a.englishName(), b.englishName(), compareStatus) ==
                       UCOL_LESS;
            });
        } else {
            // Used when no collator can be created; it compares the ASCII-lowercased English
            // names.
            std::stable_sort(cases.begin(), cases.end(), [](VornLanguage a, VornLanguage b) {
                return detail::asciiLowercased(a.englishName()) <
                       detail::asciiLowercased(b.englishName());
            });
        }
        return cases;
    }();
    return sorted;
}

// An exact, case-sensitive comparison with the code; match is the lenient form.
std::optional<VornLanguage> VornLanguage::fromCode(std::string_view code) {
    for (const VornLanguage language : kAllCases) {
        if (language.code() == code) {
            return language;
        }
    }
    return std::nullopt;
}

std::optional<VornLanguage> VornLanguage::match(std::string_view rawTag) {
    std::string tag = detail::trimWhitespaceAndNewlines(rawTag);
    // Lets "pt_BR" be read like "pt-BR".
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty()) {
        return std::nullopt;
    }
    // Exact codes come first, ignoring ASCII case, so "ZH-hant" picks zh-Hant directly.
    for (const VornLanguage language : kAllCases) {
        if (detail::equalsIgnoringASCIICase(tag, language.code())) {
            return language;
        }
    }
    const std::string lower = detail::asciiLowercased(tag);
    // For other Chinese tags, the script Hant or the region TW, HK or MO gives Traditional, as in
    // "zh-TW". Everything else, including bare "zh" and "zh-CN", gives Simplified.
    if (lower == "zh" || startsWith(lower, "zh-")) {
        const bool traditional =
            lower.find("hant") != std::string::npos || lower.find("-tw") != std::string::npos ||
            lower.find("-hk") != std::string::npos || lower.find("-mo") != std::string::npos;
        return traditional ? zhHant : zhHans;
    }
    if (lower == "pt" || startsWith(lower, "pt-")) {
        // "pt-PT" gives Portugal; bare "pt" and other regions, such as "pt-AO", give Brazil.
        return startsWith(lower, "pt-pt") ? ptPT : ptBR;
    }
    // "no", "nb" and "nn", with or without a region, all map to Bokmål.
    for (const std::string_view norwegian : {"no", "nb", "nn"}) {
        if (lower == norwegian || startsWith(lower, std::string(norwegian) + "-")) {
            return nb;
        }
    }
    // Takes the primary subtag; a tag without a hyphen is used whole.
    const std::string base = lower.substr(0, lower.find('-'));
    // "iw" and "in" are the legacy forms of "he" and "id".
    if (base == "iw") {
        return he;
    }
    if (base == "in") {
        return id;
    }
    // Only single-part codes can equal a base, so "de-AT" gives German and "fr-CA" gives French.
    for (const VornLanguage language : kAllCases) {
        if (base == detail::asciiLowercased(language.code())) {
            return language;
        }
    }
    return std::nullopt;
}

VornLanguage VornLanguage::resolve(std::span<const std::string> tags) {
    // Tags are tried in preference order; the first one that matches any language wins, and
    // English is returned when none does.
    for (const std::string& tag : tags) {
        if (const auto language = match(tag)) {
            return *language;
        }
    }
    return en;
}

VornLanguage VornLanguage::systemResolved() {
    const std::vector<std::string> tags = VornSystemLanguages::preferredLanguageTags();
    return resolve(tags);
}

std::string VornLanguage::storedPreferenceCode() {
    const auto stored = VornPreferencesStore::shared().string(kDefaultsKey);
    std::string trimmed = stored ? detail::trimWhitespaceAndNewlines(*stored) : std::string();
    // A missing or blank stored value reads as the system code.
    return trimmed.empty() ? std::string(kSystemPreferenceCode) : trimmed;
}

VornLanguage VornLanguage::current() {
    const std::string stored = storedPreferenceCode();
    // A stored code that matches no language also falls back to the system's language.
    if (!detail::equalsIgnoringASCIICase(stored, kSystemPreferenceCode)) {
        if (const auto language = match(stored)) {
            return *language;
        }
    }
    return systemResolved();
}

bool VornLanguage::isFollowingSystem() {
    const std::string stored = storedPreferenceCode();
    // Also true for a stored value that matches nothing, which keeps it in step with current().
    return detail::equalsIgnoringASCIICase(stored, kSystemPreferenceCode) || !match(stored);
}

void VornLanguage::setCurrent(VornLanguage language) {
    // While persistence is suppressed, the language is loaded and announced but not stored.
    if (!VornLanguagePersistenceGuard::shared().isSuppressed()) {
        VornPreferencesStore::shared().setString(kDefaultsKey, language.code());
    }
    VornLocalizationStore::shared().preloadIfNeeded(language);
    VornLanguageChangeCenter::shared().post(language);
}

void VornLanguage::setFollowSystem() {
    // Writes without consulting the persistence guard.
    VornPreferencesStore::shared().setString(kDefaultsKey, kSystemPreferenceCode);
    const VornLanguage resolved = systemResolved();
    VornLocalizationStore::shared().preloadIfNeeded(resolved);
    VornLanguageChangeCenter::shared().post(resolved);
}

void VornLanguage::applyFollowSystem(const std::function<void()>& body) {
    // The system preference is written before the Suppression object exists; body then runs while
    // that object is alive, which lasts until this function returns.
    setFollowSystem();
    VornLanguagePersistenceGuard::Suppression suppression(VornLanguagePersistenceGuard::shared());
    if (body) {
        body();
    }
}

VornLanguage VornLanguage::fromJSON(const nlohmann::json& value) {
    // A value that is not a string is read as empty, so it resolves to the system language.
    const std::string text = detail::trimWhitespaceAndNewlines(
        value.is_string() ? value.get_ref<const std::string&>() : std::string());
    if (text.empty() || detail::equalsIgnoringASCIICase(text, kSystemPreferenceCode)) {
        return systemResolved();
    }
    // An exact code is tried first, then the lenient match; a value neither recognizes resolves to
    // the system language, not to English.
    if (const auto exact = fromCode(text)) {
        return *exact;
    }
    if (const auto matched = match(text)) {
        return *matched;
    }
    return systemResolved();
}

} // namespace vornkit

namespace nlohmann {

vornkit::VornLanguage adl_serializer<vornkit::VornLanguage>::from_json(const json& value) {
    return vornkit::VornLanguage::fromJSON(value);
}

void adl_serializer<vornkit::VornLanguage>::to_json(json& value,
                                                    const vornkit::VornLanguage& language) {
    // Writes the code, such as "pt-BR", which fromJSON maps back to the same language by exact
    // match.
    value = std::string(language.code());
}

} // namespace nlohmann
