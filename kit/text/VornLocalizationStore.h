// The process-wide translation store: custom overrides, language packs found on disk and the
// per-language catalogs built from them.
#pragma once

#include "kit/text/LoadedLanguageCatalog.h"
#include "kit/text/VornLanguage.h"

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

// Thrown by loadJSONPack; stays inside the kit's text layer.
class VornLocalizationError : public std::runtime_error {
public:
    enum class Kind { readFailed, decompressionFailed, decodingFailed };

    explicit VornLocalizationError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class VornLocalizationStore {
public:
    static VornLocalizationStore& shared();

    // A store of its own, e.g. for tests; the program uses shared().
    VornLocalizationStore();

    // The text function: override, English, Turkish, the language's catalog, its parent's.
    std::string resolve(std::optional<std::string_view> key, std::string_view en,
                        std::string_view tr, VornLanguage language);
    std::string string(std::optional<std::string_view> key, std::string_view en,
                       std::string_view tr, VornLanguage language) {
        return resolve(key, en, tr, language);
    }

    void preloadIfNeeded(VornLanguage language);
    // Most recently registered first; drops every cached catalog.
    void registerSearchDirectory(const std::filesystem::path& directory);
    // Replaces the custom overrides with the pack's strings, or throws and leaves them alone.
    void loadJSONPack(const std::filesystem::path& file);
    void clearCustomPack();
    void reloadCatalogs();

    // Application support + "Marowen/Localizations", and its "Custom" subdirectory.
    static std::filesystem::path sharedSuiteLocalizationsDirectory();
    static std::filesystem::path customLanguagePacksDirectory();

    // The installed program's resource directory (its "Localizations" subdirectory is searched).
    void setApplicationResourcesDirectory(std::optional<std::filesystem::path> directory);
    // The packs beside the kit's sources; only present on a developer's machine.
    void setDevelopmentDirectory(std::optional<std::filesystem::path> directory);

    // Highest priority first.
    std::vector<std::filesystem::path> candidateDirectories() const;

    // The cached catalog, built from disk on first use.
    std::shared_ptr<const LoadedLanguageCatalog> catalog(VornLanguage language);

    // Merges the packs for `code` from the directories, lowest priority (last) first.
    static std::shared_ptr<const LoadedLanguageCatalog>
    loadCatalogFromDisk(std::string_view code,
                        const std::vector<std::filesystem::path>& directoriesByPriority);

private:
    mutable std::mutex m_lock;
    VornStringMap m_customOverrides;
    std::array<std::shared_ptr<const LoadedLanguageCatalog>, VornLanguage::kCaseCount>
        m_loadedCatalogs;
    std::vector<std::filesystem::path> m_extraSearchDirectories;
    std::optional<std::filesystem::path> m_applicationResourcesDirectory;
    std::optional<std::filesystem::path> m_developmentDirectory;
};

} // namespace vornkit
