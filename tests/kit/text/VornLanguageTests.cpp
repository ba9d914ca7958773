// The interface languages: properties, tag matching, system resolution and the stored choice.
#include "TextTestEnvironment.h"
#include "kit/text/VornLanguage.h"
#include "kit/text/VornLanguageChangeCenter.h"
#include "kit/text/VornLanguagePersistenceGuard.h"
#include "kit/text/VornLanguageSelection.h"
#include "kit/text/VornPreferencesStore.h"
#include "kit/text/VornSystemLanguages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using vornkit::VornLanguage;
using vornkit::testing::ScopedEnvironment;

// allCases must hold exactly 37 languages, and each one's ordinal must equal its index.
TEST(VornLanguage, casesKeepTheirOrderCodesAndNames) {
    const auto all = VornLanguage::allCases();
    ASSERT_EQ(all.size(), 37u);
    std::string codes;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].ordinal(), i);
        codes += std::string(all[i].code()) + " ";
    }
    // The trailing space comes from the separator appended after every code, including the last.
    EXPECT_EQ(codes, "ar az bg ca cs da de el en es fa fi fr he hi hr hu id it ja ko ms nb nl pl "
                     "pt-BR pt-PT ro ru sk sv th tr uk vi zh-Hans zh-Hant ");
    EXPECT_EQ(VornLanguage(VornLanguage::nb).englishName(), "Norwegian Bokmål");
    EXPECT_EQ(VornLanguage(VornLanguage::zhHant).nativeName(), "繁體中文");
    EXPECT_EQ(VornLanguage(VornLanguage::ptBR).identifier(), "pt-BR");
}

TEST(VornLanguage, derivedProperties) {
    struct Row {
        VornLanguage language;
        const char* shortCode;
        const char* displayName;
    };
    const Row rows[] = {
        {VornLanguage::en, "EN", "English"},
        {VornLanguage::tr, "TR", "Türkçe (Turkish)"},
        {VornLanguage::de, "DE", "Deutsch (German)"},
        {VornLanguage::ptBR, "PT", "Português (Brasil) (Portuguese (Brazil))"},
        {VornLanguage::ptPT, "PT-PT", "Português (Portugal) (Portuguese (Portugal))"},
        {VornLanguage::zhHans, "ZH", "简体中文 (Chinese (Simplified))"},
        {VornLanguage::zhHant, "ZH-TW", "繁體中文 (Chinese (Traditional))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.language.code()));
        EXPECT_EQ(row.language.shortCode(), row.shortCode);
        EXPECT_EQ(row.language.displayName(), row.displayName);
    }
    // Each case is checked: only ar, fa and he are right-to-left, and only ptPT (to ptBR) and
    // zhHant (to zhHans) have a fallback parent.
    for (const VornLanguage language : VornLanguage::allCases()) {
        const bool rtl = language == VornLanguage::ar || language == VornLanguage::fa ||
                         language == VornLanguage::he;
        EXPECT_EQ(language.isRTL(), rtl) << language.code();
        const auto parent = language.fallbackParent();
        if (language == VornLanguage::ptPT) {
            EXPECT_EQ(parent, VornLanguage(VornLanguage::ptBR));
        } else if (language == VornLanguage::zhHant) {
            EXPECT_EQ(parent, VornLanguage(VornLanguage::zhHans));
        } else {
            EXPECT_FALSE(parent.has_value()) << language.code();
        }
    }
    EXPECT_STREQ(VornLanguage(VornLanguage::ptBR).locale().getCountry(), "BR");
    EXPECT_STREQ(VornLanguage(VornLanguage::zhHant).locale().getScript(), "Hant");
}

// The order follows English names rather than codes, so zh-Hans, named "Chinese (Simplified)",
// falls between Catalan and Croatian, and Vietnamese comes last.
TEST(VornLanguage, sortedCasesFollowEnglishNames) {
    const auto& sorted = VornLanguage::sortedCases();
    ASSERT_EQ(sorted.size(), 37u);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < 11; ++i) {
        first.emplace_back(sorted[i].englishName());
    }
    EXPECT_EQ(first, (std::vector<std::string>{"Arabic", "Azerbaijani", "Bulgarian", "Catalan",
                                               "Chinese (Simplified)", "Chinese (Traditional)",
                                               "Croatian", "Czech", "Danish", "Dutch", "English"}));
    EXPECT_EQ(sorted.back(), VornLanguage(VornLanguage::vi));
}

TEST(VornLanguage, matchesLanguageTags) {
    struct Row {
        const char* tag;
        std::optional<VornLanguage> expected;
    };
    // The rows show what match accepts: surrounding whitespace and letter case are ignored, "_"
    // and "-" are interchangeable, iw, in, no and nn map to he, id and nb, a Chinese region or
    // script picks zhHans or zhHant, bare pt means ptBR, and an unlisted region falls back to its
    // base language (fr-CA to fr); unsupported, blank or non-tag input gives nullopt.
    const Row rows[] = {
        {"en_US", VornLanguage::en},
        {"zh-TW", VornLanguage::zhHant},
        {"zh-Hant-HK", VornLanguage::zhHant},
        {"zh-CN", VornLanguage::zhHans},
        {"zh", VornLanguage::zhHans},
        {"zh_MO", VornLanguage::zhHant},
        {"pt", VornLanguage::ptBR},
        {"pt-PT", VornLanguage::ptPT},
        {"pt_BR", VornLanguage::ptBR},
        {"nn-NO", VornLanguage::nb},
        {"no", VornLanguage::nb},
        {"iw-IL", VornLanguage::he},
        {"in", VornLanguage::id},
        {"DE", VornLanguage::de},
        {" tr_TR \n", VornLanguage::tr},
        {"ZH-HANS", VornLanguage::zhHans},
        {"fr-CA", VornLanguage::fr},
        {"sr-Latn", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"english", std::nullopt},
        {"system", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VornLanguage::match(row.tag), row.expected) << '"' << row.tag << '"';
    }
}

TEST(VornLanguage, resolvesTheSystemLanguageFromLocaleVariables) {
    struct Row {
        std::map<std::string, std::string> variables;
        VornLanguage expected;
    };
    // LANGUAGE entries are tried in order, skipping unsupported and empty ones; otherwise LC_ALL,
    // then LC_MESSAGES, comes before LANG, with encoding and @modifier stripped; C, POSIX or
    // nothing at all resolves to English.
    const Row rows[] = {
        {{{"LANGUAGE", "sr:fr_CA"}}, VornLanguage::fr},
        {{{"LANGUAGE", "sr"}, {"LANG", "de_DE.UTF-8"}}, VornLanguage::de},
        {{{"LC_ALL", "tr_TR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, VornLanguage::tr},
        {{{"LC_MESSAGES", "pt_PT.UTF-8@euro"}, {"LANG", "de_DE"}}, VornLanguage::ptPT},
        {{{"LANGUAGE", ":zh_TW:"}}, VornLanguage::zhHant},
        {{{"LANG", "C.UTF-8"}}, VornLanguage::en},
        {{{"LANGUAGE", "sr"}, {"LANG", "POSIX"}}, VornLanguage::en},
        {{}, VornLanguage::en},
    };
    // One environment serves every row, because setLocale clears all four variables before it sets
    // a row's values.
    ScopedEnvironment environment;
    for (const Row& row : rows) {
        environment.setLocale(row.variables);
        EXPECT_EQ(VornLanguage::systemResolved(), row.expected) << row.expected.code();
    }
    // Even with LC_ALL set to C, the LANGUAGE entries are listed first, followed by LANG's tag;
    // "C" itself is left out, underscores become hyphens and ".UTF-8" is removed.
    environment.setLocale({{"LANGUAGE", "de_AT:sr"}, {"LC_ALL", "C"}, {"LANG", "tr_TR.UTF-8"}});
    EXPECT_EQ(vornkit::VornSystemLanguages::preferredLanguageTags(),
              (std::vector<std::string>{"de-AT", "sr", "tr-TR"}));
    // resolve takes the first tag in the list that matches, so "xx" is skipped and ja_JP gives
    // Japanese.
    EXPECT_EQ(VornLanguage::resolve(std::vector<std::string>{"xx", "ja_JP"}), VornLanguage::ja);
}

TEST(VornLanguage, currentReadsTheStoredPreference) {
    struct Row {
        std::optional<std::string> stored;
        VornLanguage expected;
        bool followsSystem;
    };
    // An absent, empty or unknown value, or "system" in any case and padding, follows the system,
    // which LANGUAGE resolves to French; a known code is matched like a tag.
    const Row rows[] = {
        {std::nullopt, VornLanguage::fr, true}, {"", VornLanguage::fr, true},
        {"system", VornLanguage::fr, true},     {" SYSTEM\n", VornLanguage::fr, true},
        {"de", VornLanguage::de, false},        {" pt_PT ", VornLanguage::ptPT, false},
        {"klingon", VornLanguage::fr, true},
    };
    ScopedEnvironment environment;
    environment.setLocale({{"LANGUAGE", "sr:fr-CA"}});
    // The store is shared, so each row replaces or removes the key left by the one before.
    auto& preferences = vornkit::VornPreferencesStore::shared();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(none)"));
        if (row.stored) {
            ASSERT_TRUE(preferences.setString(VornLanguage::kDefaultsKey, *row.stored));
        } else {
            preferences.remove(VornLanguage::kDefaultsKey);
        }
        EXPECT_EQ(VornLanguage::current(), row.expected);
        EXPECT_EQ(VornLanguage::isFollowingSystem(), row.followsSystem);
        EXPECT_EQ(vornkit::VornLanguageSelection::current().resolvedLanguage(), row.expected);
    }
    // A damaged preferences file reads as empty, and the next write replaces it.
    vornkit::testing::writeFile(vornkit::VornPreferencesStore::defaultFilePath(), "{\"com.mar");
    // The unreadable file counts as having no stored choice, which is reported as "system".
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(VornLanguage::current(), VornLanguage::fr);
    ASSERT_TRUE(preferences.setString(VornLanguage::kDefaultsKey, "ko"));
    EXPECT_EQ(VornLanguage::current(), VornLanguage::ko);

    // Serbian is not supported, so following the system falls back to English.
    environment.setLocale({{"LANG", "sr_RS.UTF-8"}});
    preferences.setString(VornLanguage::kDefaultsKey, "system");
    EXPECT_EQ(VornLanguage::current(), VornLanguage::en);
    EXPECT_TRUE(vornkit::VornLanguageSelection::current().isSystem());
}

std::string storedFileText() {
    std::ifstream in(vornkit::VornPreferencesStore::defaultFilePath());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VornLanguage, setCurrentStoresAndAnnounces) {
    ScopedEnvironment environment;
    environment.setLocale({{"LANG", "fr_FR.UTF-8"}});
    auto& center = vornkit::VornLanguageChangeCenter::shared();
    std::vector<std::string> announced;
    std::vector<std::string> sentOut;
    // The observer receives every announcement, but the cross-process hook receives only changes
    // made in this process.
    const auto token =
        center.addObserver([&](VornLanguage language) { announced.emplace_back(language.code()); });
    center.setCrossProcessHook(
        [&](VornLanguage language) { sentOut.emplace_back(language.code()); });

    VornLanguage::setCurrent(VornLanguage::de);
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "de");
    EXPECT_EQ(VornLanguage::current(), VornLanguage::de);
    // Other keys in the same file survive.
    vornkit::VornPreferencesStore::shared().setString("com.marowen.other", "kept");
    // Following the system announces the resolved language, French under LANG fr_FR, rather than
    // the word "system".
    VornLanguage::setFollowSystem();
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(vornkit::VornPreferencesStore::shared().string("com.marowen.other"), "kept");
    // The search text pins both the key name and the file's ": " spacing.
    EXPECT_NE(storedFileText().find("\"com.marowen.preferredLanguage\": \"system\""),
              std::string::npos);

    // A delivery from another process reaches observers but not the hook, which is why "ja"
    // appears only in announced.
    center.deliverFromOtherProcess(VornLanguage::ja);
    center.removeObserver(token);
    center.setCrossProcessHook(nullptr);
    // With the observer and the hook both removed, this change reaches neither list.
    VornLanguage::setCurrent(VornLanguage::it);

    EXPECT_EQ(announced, (std::vector<std::string>{"de", "fr", "ja"}));
    EXPECT_EQ(sentOut, (std::vector<std::string>{"de", "fr"}));
}

TEST(VornLanguage, followingTheSystemSurvivesAHandlerThatSetsTheResolvedLanguage) {
    ScopedEnvironment environment;
    environment.setLocale({{"LANG", "tr_TR.UTF-8"}});
    VornLanguage::setCurrent(VornLanguage::de);
    auto& guard = vornkit::VornLanguagePersistenceGuard::shared();
    // applyFollowSystem raises the guard while the handler runs, so the handler's setCurrent(tr)
    // is not stored; without the guard the stored code below would read "tr" instead of "system".
    VornLanguage::applyFollowSystem([&] {
        EXPECT_TRUE(guard.isSuppressed());
        VornLanguage::setCurrent(VornLanguage::systemResolved());
    });
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(guard.suppressDepth(), 0);
    // Lowering an unraised guard leaves the depth at 0, so the next setCurrent is still stored.
    guard.lower();
    EXPECT_EQ(guard.suppressDepth(), 0);
    VornLanguage::setCurrent(VornLanguage::ja);
    EXPECT_EQ(VornLanguage::storedPreferenceCode(), "ja");
}

TEST(VornLanguage, decodesJSONTolerantly) {
    ScopedEnvironment environment;
    environment.setLocale({{"LANG", "hu_HU.UTF-8"}});
    struct Row {
        const char* json;
        VornLanguage expected;
    };
    // String values are matched like tags; "system", empty or unknown strings, numbers and null
    // all decode to the system language, Hungarian here.
    const Row rows[] = {
        {R"("de")", VornLanguage::de},
        {R"(" pt-PT ")", VornLanguage::ptPT},
        {R"("zh_TW")", VornLanguage::zhHant},
        {R"("system")", VornLanguage::hu},
        {R"("")", VornLanguage::hu},
        {R"("xx")", VornLanguage::hu},
        {"42", VornLanguage::hu},
        {"null", VornLanguage::hu},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(nlohmann::json::parse(row.json).get<VornLanguage>(), row.expected) << row.json;
    }
    // Encoding writes the identifier, hyphen included, as a JSON string.
    EXPECT_EQ(nlohmann::json(VornLanguage(VornLanguage::zhHans)).dump(), R"("zh-Hans")");
}

} // namespace
