// The text function and the translation store: overrides, packs on disk, fallbacks, templates.
#include "TextTestEnvironment.h"
#include "kit/text/CompiledTemplate.h"
#include "kit/text/LoadedLanguageCatalog.h"
#include "kit/text/VornLocalizationStore.h"
#include "kit/text/VornPreferencesStore.h"
#include "kit/text/VornText.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vornkit::CompiledTemplate;
using vornkit::LoadedLanguageCatalog;
using vornkit::VornLanguage;
using vornkit::VornLocalizationError;
using vornkit::VornLocalizationStore;
using vornkit::testing::copyFixture;
using vornkit::testing::ScopedEnvironment;
using vornkit::testing::writeFile;

// A store that sees only the test's own directories.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() { store.setDevelopmentDirectory(std::nullopt); }

    std::string text(const char* en, const char* tr, VornLanguage language) {
        return store.resolve(std::nullopt, en, tr, language);
    }

    // Members are built in declaration order, so the environment's XDG variables are already set
    // when the store is constructed.
    ScopedEnvironment environment;
    VornLocalizationStore store;
};

// English and Turkish come straight from the call, and Turkish falls back to English when empty;
// any other language with no pack reads English and has the empty catalog.
TEST_F(StoreTest, englishAndTurkishComeFromTheCall) {
    EXPECT_EQ(text("Cancel", "İptal", VornLanguage::tr), "İptal");
    EXPECT_EQ(text("Cancel", "", VornLanguage::tr), "Cancel");
    EXPECT_EQ(text("Cancel", "İptal", VornLanguage::en), "Cancel");
    // No pack anywhere: every other language reads English.
    EXPECT_EQ(text("Cancel", "İptal", VornLanguage::de), "Cancel");
    EXPECT_EQ(store.catalog(VornLanguage::de), LoadedLanguageCatalog::empty());
}

TEST_F(StoreTest, customOverridesWinForEveryLanguage) {
    const fs::path pack = environment.root() / "override.json";
    writeFile(pack, R"({"Cancel": "Abort!", "Hosts": ""})");
    store.loadJSONPack(pack);
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr, VornLanguage::de}) {
        EXPECT_EQ(text("Cancel", "İptal", language), "Abort!") << language.code();
        // An empty override is ignored.
        EXPECT_EQ(text("Hosts", "Sunucular", language),
                  language == VornLanguage::tr ? "Sunucular" : "Hosts");
    }
    // The override is found through the explicit key "Cancel", even though the English text is
    // "Close".
    EXPECT_EQ(store.resolve("Cancel", "Close", "Kapat", VornLanguage::tr), "Abort!");
    // Clearing the custom pack removes every override, so the English from the call returns.
    store.clearCustomPack();
    EXPECT_EQ(text("Cancel", "İptal", VornLanguage::en), "Cancel");
}

TEST_F(StoreTest, loadJSONPackAcceptsFlatStructuredAndCompressedPacks) {
    const fs::path dir = environment.root() / "packs";
    writeFile(dir / "structured.json", R"({"code": "x", "strings": {"Hosts": "Rechner"}})");
    // The upper-case ".LZFSE" extension is still decompressed, so the extension check ignores
    // letter case.
    copyFixture("fr-flat.json.lzfse", dir / "flat.json.LZFSE");
    copyFixture("bad-flipped.lzfse", dir / "broken.json.lzfse");
    writeFile(dir / "notjson.json", "{\"Hosts\": ");
    writeFile(dir / "list.json", R"(["Hosts", "Rechner"])");

    // In the structured form only the "strings" object supplies entries; "code" adds none.
    store.loadJSONPack(dir / "structured.json");
    EXPECT_EQ(text("Hosts", "", VornLanguage::en), "Rechner");
    // After this later load, its value is the one returned for "Hosts".
    store.loadJSONPack(dir / "flat.json.LZFSE");
    EXPECT_EQ(text("Hosts", "", VornLanguage::en), "Hôtes");

    // A missing file fails to read, a corrupt compressed file fails to decompress, and both
    // malformed JSON and a top-level array fail to decode.
    const struct {
        const char* name;
        VornLocalizationError::Kind kind;
    } failures[] = {
        {"missing.json", VornLocalizationError::Kind::readFailed},
        {"broken.json.lzfse", VornLocalizationError::Kind::decompressionFailed},
        {"notjson.json", VornLocalizationError::Kind::decodingFailed},
        {"list.json", VornLocalizationError::Kind::decodingFailed},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        try {
            store.loadJSONPack(dir / failure.name);
            ADD_FAILURE() << "no error thrown";
        } catch (const VornLocalizationError& error) {
            EXPECT_EQ(error.kind(), failure.kind);
        }
        // The overrides stay as they were.
        EXPECT_EQ(text("Hosts", "", VornLanguage::en), "Hôtes");
    }
}

// Packs are found by language code inside registered directories, as plain ".json" or compressed
// ".json.lzfse".
TEST_F(StoreTest, packsFromFixtureDirectories) {
    const fs::path plain = environment.root() / "plain";
    const fs::path compressed = environment.root() / "compressed";
    copyFixture("de.json", plain / "de.json");
    copyFixture("fr-flat.json.lzfse", compressed / "fr.json.lzfse");
    copyFixture("ja-large.json.lzfse", compressed / "ja.json.lzfse");
    store.registerSearchDirectory(plain);
    store.registerSearchDirectory(compressed);

    EXPECT_EQ(text("Settings saved", "", VornLanguage::de), "Einstellungen gespeichert");
    EXPECT_EQ(text("Settings saved", "", VornLanguage::fr), "Paramètres enregistrés");
    EXPECT_EQ(text("Saved tunnel 'db'", "", VornLanguage::de), "Tunnel „db“ gespeichert");
    EXPECT_EQ(text("Broadcast 'ls -l' to 3 pane(s)", "", VornLanguage::de),
              "„ls -l“ an 3 Bereich(e) gesendet");
    EXPECT_EQ(text("Broadcast broadcast #1409", "", VornLanguage::ja),
              "しゃゐおぺぢちざざょかま（1409）");
    EXPECT_EQ(text("Item 7 of group 12 moved to Archive", "", VornLanguage::ja),
              "項目7はグループ12からArchiveへ移動しました");
    // A string that no pack contains falls back to the English text from the call.
    EXPECT_EQ(text("Not in any pack", "", VornLanguage::ja), "Not in any pack");
    // The Japanese pack holds 6000 strings, so a large compressed pack is read completely.
    EXPECT_EQ(store.catalog(VornLanguage::ja)->strings().size(), 6000u);
}

TEST_F(StoreTest, higherPriorityDirectoriesOverwriteEntries) {
    // Suite directory (low) < custom directory < registered directories (newest first).
    writeFile(VornLocalizationStore::sharedSuiteLocalizationsDirectory() / "de.json",
              R"({"A": "suite", "B": "suite", "C": "suite", "D": "suite"})");
    writeFile(VornLocalizationStore::customLanguagePacksDirectory() / "de.json",
              R"({"B": "custom", "C": "custom", "D": "custom"})");
    const fs::path older = environment.root() / "older";
    const fs::path newer = environment.root() / "newer";
    writeFile(older / "de.json", R"({"strings": {"C": "older", "D": "older"}})");
    writeFile(newer / "de.json", R"({"D": "newer", "": "ignored"})");
    // In one directory the compressed name is tried first; a damaged one falls back to .json.
    copyFixture("bad-truncated.lzfse", newer / "de.json.lzfse");
    store.registerSearchDirectory(older);
    store.registerSearchDirectory(newer);
    // Registering a directory again does not move it, so the newest registration stays in front.
    store.registerSearchDirectory(older); // already present: keeps its place

    EXPECT_EQ(store.candidateDirectories().front(), newer);
    // A exists only in the suite, B is overwritten by custom, C by the older directory, and D by
    // the newer one, whose damaged compressed file gives way to its de.json.
    EXPECT_EQ(text("A", "", VornLanguage::de), "suite");
    EXPECT_EQ(text("B", "", VornLanguage::de), "custom");
    EXPECT_EQ(text("C", "", VornLanguage::de), "older");
    EXPECT_EQ(text("D", "", VornLanguage::de), "newer");
    // The empty key in the newer pack is dropped when the catalog is loaded.
    EXPECT_FALSE(store.catalog(VornLanguage::de)->strings().contains(""));
}

TEST_F(StoreTest, catalogsAreCachedUntilReloaded) {
    const fs::path dir = environment.root() / "packs";
    writeFile(dir / "de.json", R"({"Hosts": "Rechner"})");
    store.registerSearchDirectory(dir);
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "Rechner");
    writeFile(dir / "de.json", R"({"Hosts": "Server"})");
    // A catalog loaded once is kept, so later edits to the file go unseen until a reload.
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "Rechner");
    store.reloadCatalogs();
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "Server");
    writeFile(dir / "de.json", R"({"Hosts": "Maschinen"})");
    // Registering a directory, even one with no packs, drops the cached catalogs, so the edit now
    // shows.
    store.registerSearchDirectory(environment.root() / "elsewhere");
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "Maschinen");
}

// ptPT falls back to pt-BR and zhHant to zh-Hans, but never to another language: es holds
// "Tunnels" yet ptPT gets English, and de, with no pack, gets English too.
TEST_F(StoreTest, regionalVariantsFallBackToTheirParentOnly) {
    const fs::path dir = environment.root() / "packs";
    writeFile(dir / "pt-BR.json", R"({"Hosts": "Servidores", "Cancel": "Cancelar"})");
    writeFile(dir / "pt-PT.json", R"({"Cancel": "Anular"})");
    writeFile(dir / "zh-Hans.json", R"({"Hosts": "主机"})");
    writeFile(dir / "es.json", R"({"Tunnels": "Túneles"})");
    store.registerSearchDirectory(dir);
    EXPECT_EQ(text("Cancel", "", VornLanguage::ptPT), "Anular");
    EXPECT_EQ(text("Hosts", "", VornLanguage::ptPT), "Servidores");
    EXPECT_EQ(text("Hosts", "", VornLanguage::zhHant), "主机");
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "Hosts");
    EXPECT_EQ(text("Tunnels", "", VornLanguage::ptPT), "Tunnels");
}

TEST_F(StoreTest, emptyTranslationsInAPackAreReturnedAsTheyAre) {
    const fs::path dir = environment.root() / "packs";
    writeFile(dir / "de.json", R"({"Hosts": ""})");
    store.registerSearchDirectory(dir);
    EXPECT_EQ(text("Hosts", "", VornLanguage::de), "");
}

TEST_F(StoreTest, vornTextUsesTheCurrentLanguage) {
    auto& shared = VornLocalizationStore::shared();
    shared.setDevelopmentDirectory(std::nullopt);
    const fs::path dir = environment.root() / "packs";
    copyFixture("de.json", dir / "de.json");
    shared.registerSearchDirectory(dir);
    // With "system" the de_DE locale selects the German fixture, a stored "tr" returns the Turkish
    // from the call, and an explicit language argument wins over the current one.
    environment.setLocale({{"LANG", "de_DE.UTF-8"}});
    vornkit::VornPreferencesStore::shared().setString(VornLanguage::kDefaultsKey, "system");
    EXPECT_EQ(vornkit::vornText("Cancel", "İptal"), "Abbrechen");
    vornkit::VornPreferencesStore::shared().setString(VornLanguage::kDefaultsKey, "tr");
    EXPECT_EQ(vornkit::vornText("Cancel", "İptal"), "İptal");
    EXPECT_EQ(vornkit::vornText("Cancel", "İptal", std::nullopt, VornLanguage::en), "Cancel");
}

TEST(CompiledTemplate, matchesOnlyWhatFitsThePattern) {
    struct Row {
        const char* source;
        const char* target;
        const char* text;
        std::optional<std::string> expected;
    };
    // A placeholder must capture non-empty text and literals must match exactly; in "Copied 3 of 4
    // of 5" the first " of " ends {0}, so {1} gets "4 of 5"; adjacent placeholders cannot be split
    // apart, and the target may reorder or repeat placeholders.
    const Row rows[] = {
        {"Saved {0}", "{0} gespeichert", "Saved web-1", "web-1 gespeichert"},
        {"Saved {0}", "{0} gespeichert", "Saved ", std::nullopt},
        {"Saved {0}", "{0} gespeichert", "Save web-1", std::nullopt},
        {"Copied {0} of {1}", "{1}: {0} kopiert", "Copied 3 of 4 of 5", "4 of 5: 3 kopiert"},
        {"{0} of {1} done", "{0}/{1}", "2 of 9 done", "2/9"},
        {"{0} of {1} done", "{0}/{1}", " of 9 done", std::nullopt},
        {"{0}{1} saved", "{0}{1}", "ab saved", std::nullopt},
        {"{0} and {0}", "x", "a and b", std::nullopt}, // only {0}: literal " and {0}"
        {"ab{0}ba", "{0}", "aba", std::nullopt},       // literals would overlap
        {"Größe {0}", "{0} groß", "Größe 3", "3 groß"},
        {"{0}: {1}", "{1} ← {0} ← {0}", "k: v", "v ← k ← k"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " / " + row.text);
        const auto compiled = CompiledTemplate::compile(row.source, row.target);
        ASSERT_TRUE(compiled.has_value());
        EXPECT_EQ(compiled->apply(row.text), row.expected);
    }
    const auto saved = CompiledTemplate::compile("Saved {0}", "{0} gespeichert");
    // The literals are the text around placeholders, including the empty one after the final {0};
    // the weight is the 6 bytes of "Saved ".
    EXPECT_EQ(saved->sourceLiterals(), (std::vector<std::string>{"Saved ", ""}));
    EXPECT_EQ(saved->literalWeight(), 6u);
    EXPECT_EQ(saved->placeholderCount(), 1u);
    // Each is rejected: no placeholder, numbering that does not start at {0}, no literal text, or
    // a single leading character, including é, which is two bytes but one character.
    for (const char* uncompilable : {"Saved", "{1} only", "{0}", "a{0}", "{0}{1}", "é{0}"}) {
        EXPECT_FALSE(CompiledTemplate::compile(uncompilable, "x").has_value()) << uncompilable;
    }
}

TEST(LoadedLanguageCatalog, filesTemplatesByPrefixOrSuffixAndTriesHeaviestFirst) {
    const LoadedLanguageCatalog catalog({{"Saved web-1", "exact"}},
                                        {{"Saved {0}", "{0} gespeichert"},
                                         {"Saved {0} to {1}", "{0} nach {1} gespeichert"},
                                         {"{0} deleted", "{0} gelöscht"},
                                         {"{0} ok", "{0} in Ordnung"},
                                         {"Xy{0}", "zwei {0}"},
                                         {"{0}!", ""},
                                         {"x{0}y", "dropped"}});
    // "Saved {0}" and "Saved {0} to {1}" share the key "Sav", and the heavier one comes first:
    // "Saved " plus " to " weighs 6 + 4 = 10.
    EXPECT_EQ(catalog.byPrefix().at("Sav").size(), 2u);
    EXPECT_EQ(catalog.byPrefix().at("Sav").front().literalWeight(), 10u);
    EXPECT_TRUE(catalog.byPrefix().contains("Xy"));
    EXPECT_TRUE(catalog.bySuffix().contains("ted"));
    EXPECT_TRUE(catalog.bySuffix().contains(" ok"));
    // Of the seven templates, four are filed under four keys; "{0}!" with its empty target and
    // "x{0}y" are filed under none.
    EXPECT_EQ(catalog.byPrefix().size() + catalog.bySuffix().size(), 4u);

    struct Row {
        const char* en;
        std::optional<std::string> expected;
    };
    // An exact entry beats every template, "Saved a to b" is taken by the heavier template before
    // "Saved {0}" can claim it, and "Xy" fails because nothing is left to capture.
    const Row rows[] = {
        {"Saved web-1", "exact"},       {"Saved a to b", "a nach b gespeichert"},
        {"Saved db", "db gespeichert"}, {"host deleted", "host gelöscht"},
        {"all ok", "all in Ordnung"},   {"Xyz", "zwei z"},
        {"Xy", std::nullopt},           {"Nothing here", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(catalog.lookup(std::nullopt, row.en), row.expected) << row.en;
    }
    // An explicit key finds its exact entry even when the English text would match a template.
    EXPECT_EQ(catalog.lookup("Saved web-1", "Saved db"), "exact");
}

TEST_F(StoreTest, lookupsFromManyThreadsWhileCatalogsReload) {
    const fs::path dir = environment.root() / "packs";
    copyFixture("de.json", dir / "de.json");
    store.registerSearchDirectory(dir);
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                if (text("Cancel", "", VornLanguage::de) != "Abbrechen" ||
                    text("Deleted host 'a'", "", VornLanguage::de) != "Host „a“ gelöscht") {
                    ++wrong;
                }
            }
        });
    }
    // Readers keep looking up while catalogs reload 40 times; any answer other than the German
    // translation counts as wrong, so a reload must never show readers an empty or half-built
    // catalog.
    for (int i = 0; i < 40; ++i) {
        store.reloadCatalogs();
        std::this_thread::yield();
    }
    // The flag must be set before the joins, or the reader loops would never end.
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
