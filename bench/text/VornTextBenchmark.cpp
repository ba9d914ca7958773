// Look-up cost of the text function for a language with a large pack (6 000 strings and
// 300 templates that share one prefix): a string look-up and a template look-up.
#include "kit/text/VornLocalizationStore.h"
#include "kit/text/VornText.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vornkit::VornLanguage;

// On first use, this copies the compressed fixture into a temporary directory for this process as
// ja.json.lzfse. It reads the uncompressed twin to collect the texts to look up, then registers
// the directory with the shared store and preloads Japanese before any timing.
struct LargePack {
    std::vector<std::string> strings;
    std::vector<std::string> templateTexts;
    fs::path directory;

    LargePack() {
        const fs::path fixtures = fs::path(VORNTERM_SOURCE_DIR) / "tests" / "fixtures" / "lzfse";
        // The process id in the name keeps directories of runs going at the same time apart.
        directory = fs::temp_directory_path() / ("vornkit-bench-text-" + std::to_string(getpid()));
        fs::create_directories(directory);
        fs::copy_file(fixtures / "ja-large.json.lzfse", directory / "ja.json.lzfse",
                      fs::copy_options::overwrite_existing);

        std::ifstream in(fixtures / "ja-large.json");
        const auto pack = nlohmann::json::parse(in);
        for (const auto& [english, translation] : pack.at("strings").items()) {
            strings.push_back(english);
        }
        // One English sentence per template, with values filled in.
        std::mt19937 random(7);
        for (const auto& [source, target] : pack.at("templates").items()) {
            std::string text = source;
            // "{0}" becomes a number below 1000 and "{1}", if present, becomes "Archive" with a
            // number below 100, so each text reads as a filled-in sentence.
            text.replace(text.find("{0}"), 3, std::to_string(random() % 1000));
            if (const auto at = text.find("{1}"); at != std::string::npos) {
                text.replace(at, 3, "Archive " + std::to_string(random() % 100));
            }
            templateTexts.push_back(text);
        }
        // Shuffling stops successive look-ups from following the pack's own order.
        std::shuffle(strings.begin(), strings.end(), random);
        std::shuffle(templateTexts.begin(), templateTexts.end(), random);

        auto& store = vornkit::VornLocalizationStore::shared();
        store.setDevelopmentDirectory(std::nullopt);
        store.registerSearchDirectory(directory);
        store.preloadIfNeeded(VornLanguage::ja);
    }

    ~LargePack() {
        std::error_code error;
        fs::remove_all(directory, error);
    }
};

// As a function-local static, the pack is built on the first call and destroyed at exit, which
// removes the temporary directory.
const LargePack& largePack() {
    static const LargePack pack;
    return pack;
}

void verifyTranslated(benchmark::State& state, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        // A result equal to the input counts as untranslated; the benchmark then stops with an
        // error instead of timing misses.
        if (vornkit::vornText(text, "", std::nullopt, VornLanguage::ja) == text) {
            state.SkipWithError(("not translated: " + text).c_str());
            return;
        }
    }
}

void BM_vornTextStringLookup(benchmark::State& state) {
    const auto& texts = largePack().strings;
    verifyTranslated(state, texts);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornkit::vornText(texts[i], "", std::nullopt, VornLanguage::ja));
        // The index wraps to 0 after the last text, so every text is looked up in turn.
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_vornTextStringLookup);

void BM_vornTextTemplateLookup(benchmark::State& state) {
    const auto& texts = largePack().templateTexts;
    verifyTranslated(state, texts);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornkit::vornText(texts[i], "", std::nullopt, VornLanguage::ja));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_vornTextTemplateLookup);

// A text that misses both the strings and every template filed under its prefix.
void BM_vornTextMiss(benchmark::State& state) {
    // This is called only so the store is set up with the pack before the missing text is timed.
    largePack();
    const std::string text = "Item 12 was not found in the archive";
    for (auto _ : state) {
        benchmark::DoNotOptimize(vornkit::vornText(text, "", std::nullopt, VornLanguage::ja));
    }
}
BENCHMARK(BM_vornTextMiss);

} // namespace

BENCHMARK_MAIN();
