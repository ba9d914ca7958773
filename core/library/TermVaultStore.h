// Finds, reads and atomically writes the vault file, and keeps each host's secret in the keyring.
#pragma once

#include "core/library/CommandSnippet.h"
#include "core/library/TermVaultPayload.h"
#include "core/ssh/TermUUID.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornterm {

// A keyring write that failed: the keyring's status code and its readable message.
class TermKeychainError : public std::runtime_error {
public:
    TermKeychainError(std::string domain, int status, const std::string& description)
        : std::runtime_error(description)
        , m_domain(std::move(domain))
        , m_status(status) {}

    const std::string& domain() const noexcept { return m_domain; }
    int status() const noexcept { return m_status; }

private:
    std::string m_domain;
    int m_status;
};

class TermVaultStore {
public:
    static constexpr const char* keychainService = "com.marowen.vornterm.ssh-secrets";
    static constexpr const char* kVaultFileName = "vault.json";

    // With no base directory, the default location: $XDG_DATA_HOME (else ~/.local/share), then
    // "Marowen/VornTerm". Touches no file.
    explicit TermVaultStore(std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    static std::filesystem::path defaultBaseDirectory();

    const std::filesystem::path& baseDirectory() const { return m_baseDirectory; }
    const std::filesystem::path& vaultFileURL() const { return m_vaultFileURL; }

    // The stored document, or the default payload when the file is missing, unreadable or does
    // not decode. Never fails. Removes temporary files left by writers that no longer run.
    TermVaultPayload load();

    // Writes the whole document: created directory, pretty-printed sorted keys, a temporary file
    // in the same directory flushed to disk and renamed over the vault, then the directory
    // flushed. A vault file that does not decode is first moved aside as
    // "vault.corrupt-<UTC time>.json", and one that reads now but could not be read at the last
    // load as "vault.unread-<UTC time>.json", so the user's data is never silently replaced. A
    // new vault is 0600 in a 0700 directory; an existing one keeps its mode. Throws
    // std::filesystem::filesystem_error (or the encoder's error); the old file then stays intact.
    void save(const TermVaultPayload& payload);

    // Line breaks at both ends are dropped (spaces and tabs stay); an empty result removes the
    // host's secret. Throws TermKeychainError when the keyring refuses the new item.
    void saveSecret(const std::string& secret, const TermUUID& hostID);
    std::optional<std::string> loadSecret(const TermUUID& hostID);
    // Removes the host's secret; reports nothing.
    void deleteSecret(const TermUUID& hostID);

    // "host-" followed by the identifier's canonical text: 41 characters.
    static std::string keychainAccount(const TermUUID& hostID);

    static std::vector<CommandSnippet> defaultStarterSnippets();

private:
    void moveAsideUnlessDecodable();

    std::filesystem::path m_baseDirectory;
    std::filesystem::path m_vaultFileURL;
    std::mutex m_lock;
    // The last load found a vault file it could not read or decode.
    bool m_unreadAtLoad = false;
};

} // namespace vornterm
