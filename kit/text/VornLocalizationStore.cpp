// The process-wide translation store: custom overrides, language packs found on disk and the
// per-language catalogs built from them.
#include "kit/text/VornLocalizationStore.h"

#include "kit/lzfse/LZFSEDecoder.h"
#include "kit/text/VornLocalizationPack.h"
#include "kit/text/VornPreferencesStore.h"
#include "kit/text/VornTextScalars.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace vornkit {

namespace fs = std::filesystem;

namespace {

// Supplies the runtime_error message. The return after the switch covers a Kind value outside the
// three listed.
std::string_view describe(VornLocalizationError::Kind kind) {
    switch (kind) {
    case VornLocalizationError::Kind::readFailed:
        return "The language pack could not be read.";
    case VornLocalizationError::Kind::decompressionFailed:
        return "The language pack could not be decompressed.";
    case VornLocalizationError::Kind::decodingFailed:
        return "The language pack is not a valid JSON string table.";
    }
    return "The language pack could not be loaded.";
}

// Only the last extension is compared, and case is ignored. So "de.json.lzfse" and "de.json.LZFSE"
// count as compressed, but "de.lzfse.json" does not.
bool isCompressed(const fs::path& file) {
    return detail::equalsIgnoringASCIICase(file.extension().string(), ".lzfse");
}

// The file's JSON text, decompressed when its last extension says so.
std::optional<std::string> readPackText(const fs::path& file,
                                        VornLocalizationError::Kind& failure) {
    // failure is an out-parameter and is only written on a failing path. On success it keeps
    // whatever the caller set.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        failure = VornLocalizationError::Kind::readFailed;
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only bad() signals a real I/O error here. Reaching the end of the stream is the normal way
    // this read finishes.
    if (in.bad()) {
        failure = VornLocalizationError::Kind::readFailed;
        return std::nullopt;
    }
    if (!isCompressed(file)) {
        return bytes;
    }
    // The bytes of the std::string are viewed as unsigned bytes for the decoder, without copying
    // them.
    const auto decoded = LZFSEDecoder::decode(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!decoded.ok()) {
        failure = VornLocalizationError::Kind::decompressionFailed;
        return std::nullopt;
    }
    return std::string(decoded.data.begin(), decoded.data.end());
}

// For a repeated key, the later call overwrites the earlier value. Empty keys are dropped, while
// empty values are kept.
void copyNonEmptyKeys(const std::map<std::string, std::string>& from,
                      std::map<std::string, std::string>& into) {
    for (const auto& [key, value] : from) {
        if (!key.empty()) {
            into[key] = value;
        }
    }
}

} // namespace

// The kind is stored so callers can branch on it without parsing the message.
VornLocalizationError::VornLocalizationError(Kind kind)
    : std::runtime_error(std::string(describe(kind)))
    , m_kind(kind) {}

VornLocalizationStore& VornLocalizationStore::shared() {
    static VornLocalizationStore instance;
    return instance;
}

// The development path comes from the VORNKIT_TEXT_DEVELOPMENT_LOCALIZATIONS macro. The directory
// does not have to exist, because loadCatalogFromDisk skips files it cannot find.
VornLocalizationStore::VornLocalizationStore()
    : m_developmentDirectory(fs::path(VORNKIT_TEXT_DEVELOPMENT_LOCALIZATIONS)) {}

fs::path VornLocalizationStore::sharedSuiteLocalizationsDirectory() {
    return VornPreferencesStore::applicationSupportDirectory() / "Marowen" / "Localizations";
}

fs::path VornLocalizationStore::customLanguagePacksDirectory() {
    return sharedSuiteLocalizationsDirectory() / "Custom";
}

void VornLocalizationStore::setApplicationResourcesDirectory(std::optional<fs::path> directory) {
    std::lock_guard lock(m_lock);
    m_applicationResourcesDirectory = std::move(directory);
    // Cached catalogs were merged from the old directory list, so they are dropped and rebuilt the
    // next time catalog() is called.
    m_loadedCatalogs = {};
}

void VornLocalizationStore::setDevelopmentDirectory(std::optional<fs::path> directory) {
    std::lock_guard lock(m_lock);
    m_developmentDirectory = std::move(directory);
    m_loadedCatalogs = {};
}

// Priority order: registered extras (newest first), then the Custom packs, the application's
// Localizations, the shared suite directory and the development directory. For example, with
// nothing registered and no application directory, the result is [Custom, suite, development].
std::vector<fs::path> VornLocalizationStore::candidateDirectories() const {
    std::lock_guard lock(m_lock);
    std::vector<fs::path> directories = m_extraSearchDirectories;
    directories.push_back(customLanguagePacksDirectory());
    if (m_applicationResourcesDirectory) {
        directories.push_back(*m_applicationResourcesDirectory / "Localizations");
    }
    directories.push_back(sharedSuiteLocalizationsDirectory());
    if (m_developmentDirectory) {
        directories.push_back(*m_developmentDirectory);
    }
    return directories;
}

std::string VornLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, VornLanguage language) {
    {
        std::lock_guard lock(m_lock);
        // Overrides apply to every language, English included. The key is tried before the English
        // text, and an empty override value counts as absent, so the search goes on.
        if (!m_customOverrides.empty()) {
            if (key) {
                if (const auto found = m_customOverrides.find(*key);
                    found != m_customOverrides.end() && !found->second.empty()) {
                    return found->second;
                }
            }
            if (const auto found = m_customOverrides.find(en);
                found != m_customOverrides.end() && !found->second.empty()) {
                return found->second;
            }
        }
    }
    // English and Turkish never touch a catalog. English returns en, and Turkish returns the tr
    // passed in, or en when tr is empty.
    if (language == VornLanguage::en) {
        return std::string(en);
    }
    if (language == VornLanguage::tr) {
        return std::string(tr.empty() ? en : tr);
    }
    // After the overrides, the language's own catalog is tried, then its fallbackParent's catalog,
    // then the English text.
    if (auto found = catalog(language)->lookup(key, en)) {
        return std::move(*found);
    }
    if (const auto parent = language.fallbackParent()) {
        if (auto found = catalog(*parent)->lookup(key, en)) {
            return std::move(*found);
        }
    }
    return std::string(en);
}

std::shared_ptr<const LoadedLanguageCatalog> VornLocalizationStore::catalog(VornLanguage language) {
    std::vector<fs::path> directories;
    {
        std::lock_guard lock(m_lock);
        // Entries are indexed by ordinal. A null pointer means no catalog has been built yet since
        // the last reset.
        if (const auto& cached = m_loadedCatalogs[language.ordinal()]) {
            return cached;
        }
    }
    // Files are read without the lock; two threads may build the same catalog and the later
    // one is kept.
    auto built = loadCatalogFromDisk(language.code(), candidateDirectories());
    std::lock_guard lock(m_lock);
    m_loadedCatalogs[language.ordinal()] = built;
    return built;
}

void VornLocalizationStore::preloadIfNeeded(VornLanguage language) {
    // en and tr are resolved without catalogs, so there is nothing to preload for them.
    if (language != VornLanguage::en && language != VornLanguage::tr) {
        catalog(language);
    }
}

void VornLocalizationStore::registerSearchDirectory(const fs::path& directory) {
    std::lock_guard lock(m_lock);
    // A directory that is already registered keeps its position, so registering it again does not
    // raise its priority. The cache is still cleared either way.
    if (std::find(m_extraSearchDirectories.begin(), m_extraSearchDirectories.end(), directory) ==
        m_extraSearchDirectories.end()) {
        m_extraSearchDirectories.insert(m_extraSearchDirectories.begin(), directory);
    }
    m_loadedCatalogs = {};
}

void VornLocalizationStore::reloadCatalogs() {
    std::lock_guard lock(m_lock);
    m_loadedCatalogs = {};
}

void VornLocalizationStore::clearCustomPack() {
    std::lock_guard lock(m_lock);
    m_customOverrides.clear();
}

void VornLocalizationStore::loadJSONPack(const fs::path& file) {
    // This starting kind is overwritten by readPackText whenever it fails.
    auto failure = VornLocalizationError::Kind::readFailed;
    const auto text = readPackText(file, failure);
    if (!text) {
        throw VornLocalizationError(failure);
    }
    // With exceptions disabled, bad JSON parses to a discarded value, which is not an object. Both
    // decoders then reject it, and decodingFailed is thrown.
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    // The flat form is tried first and succeeds only when every value is a string. A structured
    // pack, for example one with a boolean isRTL, falls through to decode, and only its strings
    // are kept; its templates are not used as overrides.
    auto strings = VornLocalizationPack::decodeFlat(document);
    if (!strings) {
        if (auto pack = VornLocalizationPack::decode(document)) {
            strings = std::move(pack->strings);
        }
    }
    if (!strings) {
        throw VornLocalizationError(VornLocalizationError::Kind::decodingFailed);
    }
    // The map is built before the lock is taken, so copying runs unlocked and the swap under the
    // lock replaces all overrides at once.
    VornStringMap overrides(strings->begin(), strings->end());
    std::lock_guard lock(m_lock);
    m_customOverrides = std::move(overrides);
}

std::shared_ptr<const LoadedLanguageCatalog>
VornLocalizationStore::loadCatalogFromDisk(std::string_view code,
                                           const std::vector<fs::path>& directoriesByPriority) {
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;
    // Within each directory the compressed name is tried first. The break below means at most one
    // file per directory contributes; for example, if de.json.lzfse decodes, a de.json beside it
    // is ignored.
    const std::string names[] = {std::string(code) + ".json.lzfse", std::string(code) + ".json"};
    // Lowest priority first, so entries of a higher-priority directory overwrite.
    for (auto directory = directoriesByPriority.rbegin(); directory != directoriesByPriority.rend();
         ++directory) {
        for (const std::string& name : names) {
            const fs::path file = *directory / name;
            std::error_code error;
            // The error_code overload makes an unreadable path count as missing instead of
            // throwing.
            if (!fs::exists(file, error)) {
                continue;
            }
            auto failure = VornLocalizationError::Kind::readFailed;
            const auto text = readPackText(file, failure);
            if (!text) {
                // A file that cannot be read or decompressed is skipped, so the next name or
                // directory can still supply entries.
                continue;
            }
            const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
            // A structured pack counts only if it has strings or templates. Otherwise the same
            // document is retried as a flat map.
            if (const auto pack = VornLocalizationPack::decode(document);
                pack && (!pack->strings.empty() || !pack->templates.empty())) {
                copyNonEmptyKeys(pack->strings, strings);
                copyNonEmptyKeys(pack->templates, templates);
                break;
            }
            if (const auto flat = VornLocalizationPack::decodeFlat(document)) {
                copyNonEmptyKeys(*flat, strings);
                break;
            }
        }
    }
    // If nothing was found in any directory, the shared empty catalog is returned.
    if (strings.empty() && templates.empty()) {
        return LoadedLanguageCatalog::empty();
    }
    return std::make_shared<const LoadedLanguageCatalog>(
        VornStringMap(strings.begin(), strings.end()), templates);
}

} // namespace vornkit
