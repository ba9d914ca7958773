// Secret Service backend of VornKeychainStore: items of a generic-password schema addressed by the
// attributes "service" and "account", each call bounded in time by a cancelling watchdog.
#include "kit/keyring/VornKeychainStore.h"

#include <condition_variable>
#include <cstring>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <thread>

namespace vornkit {

VornKeychainError::VornKeychainError(std::string domain, int status, const std::string& description)
    : std::runtime_error(description)
    , m_domain(std::move(domain))
    , m_status(status) {}

namespace {

// Lookups match on the two attributes only, so items stay addressable if the schema is renamed.
const SecretSchema kSchema = {
    "com.marowen.GenericPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Cancels a GCancellable when the deadline passes before the guarded call returns. The blocking
// libsecret calls honour cancellation from another thread, which is what bounds them.
class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds timeout)
        : m_cancellable(g_cancellable_new())
        , m_watchdog([this, timeout] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, timeout, [this] { return m_finished; })) {
                g_cancellable_cancel(m_cancellable);
            }
        }) {}

    ~CallDeadline() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_watchdog.join();
        g_object_unref(m_cancellable);
    }

    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* cancellable() const { return m_cancellable; }
    bool expired() const { return g_cancellable_is_cancelled(m_cancellable); }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog;
};

// UTF-8 validation that accepts U+0000, which g_utf8_validate treats as the end of the text.
bool isValidUTF8(const char* bytes, std::size_t length) {
    std::size_t start = 0;
    while (start <= length) {
        const void* nul = std::memchr(bytes + start, '\0', length - start);
        const std::size_t end =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : length;
        if (!g_utf8_validate(bytes + start, static_cast<gssize>(end - start), nullptr)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void clearItems(const std::string& service, const std::string& account,
                const CallDeadline& deadline) {
    GError* raw = nullptr;
    secret_password_clear_sync(&kSchema, deadline.cancellable(), &raw, "service", service.c_str(),
                               "account", account.c_str(), nullptr);
    ErrorPtr ignored(raw);
}

} // namespace

namespace VornKeychainStore {

void save(const std::string& secret, const std::string& service, const std::string& account) {
    if (!isValidUTF8(secret.data(), secret.size())) {
        throw VornKeychainError(kErrorDomain, kStatusInvalidText,
                                "The secret is not valid UTF-8 text.");
    }
    // One deadline covers the delete and the add, so a save is bounded like every other call.
    CallDeadline deadline(kCallTimeout);
    clearItems(service, account, deadline);

    // The binary form keeps every byte, an embedded NUL included.
    ValuePtr value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const std::string label = account + " (" + service + ")";
    GError* raw = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), deadline.cancellable(),
        &raw, "service", service.c_str(), "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (!stored || error) {
        if (deadline.expired()) {
            throw VornKeychainError(g_quark_to_string(G_IO_ERROR), G_IO_ERROR_CANCELLED,
                                    "The system keyring did not answer in time.");
        }
        if (error) {
            throw VornKeychainError(g_quark_to_string(error->domain), error->code,
                                    error->message ? error->message : "");
        }
        throw VornKeychainError(kErrorDomain, 0, "The keyring did not store the secret.");
    }
}

std::optional<std::string> load(const std::string& service, const std::string& account) {
    CallDeadline deadline(kCallTimeout);
    GError* raw = nullptr;
    ValuePtr value(secret_password_lookup_binary_sync(&kSchema, deadline.cancellable(), &raw,
                                                      "service", service.c_str(), "account",
                                                      account.c_str(), nullptr));
    ErrorPtr error(raw);
    if (error || !value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!isValidUTF8(bytes, length)) {
        return std::nullopt;
    }
    return std::string(bytes, length);
}

void remove(const std::string& service, const std::string& account) {
    CallDeadline deadline(kCallTimeout);
    clearItems(service, account, deadline);
}

} // namespace VornKeychainStore
} // namespace vornkit
