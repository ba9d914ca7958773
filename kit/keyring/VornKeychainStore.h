// Per-user secret store: one secret string per (service, account) pair in the freedesktop Secret
// Service, the desktop keyring of Linux.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace vornkit {

// A failed keyring write. `status` is the error code reported by the keyring layer (for the Secret
// Service the GError code, whose meaning depends on `domain`); `what()` is its readable message.
class VornKeychainError : public std::runtime_error {
public:
    VornKeychainError(std::string domain, int status, const std::string& description);

    const std::string& domain() const noexcept { return m_domain; }
    int status() const noexcept { return m_status; }

private:
    std::string m_domain;
    int m_status;
};

// Three stateless operations. Each call gives up after `kCallTimeout`, so a keyring daemon that
// never answers (or a prompt nobody can see) cannot freeze the caller.
namespace VornKeychainStore {

inline constexpr std::chrono::milliseconds kCallTimeout{5000};

// Error domain used for failures detected before the keyring is asked.
inline constexpr const char* kErrorDomain = "vornkit-keychain-error";
// Status in `kErrorDomain`: the secret is not valid UTF-8 text.
inline constexpr int kStatusInvalidText = 1;

// Replaces every stored item of (service, account) by one holding `secret`. Throws
// VornKeychainError when the new item cannot be added; the old item is already gone by then.
void save(const std::string& secret, const std::string& service, const std::string& account);

// The stored secret, or nothing when there is none, it is not UTF-8 text, or the keyring cannot
// be reached.
std::optional<std::string> load(const std::string& service, const std::string& account);

// Removes every item of (service, account). Failures are ignored: there is nothing to undo.
void remove(const std::string& service, const std::string& account);

} // namespace VornKeychainStore
} // namespace vornkit
