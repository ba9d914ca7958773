// Fuzzes the vault document: any bytes either fail to decode (the store then shows defaults and
// keeps the file) or decode to a payload that survives encoding, and a save then a load through
// the real store, unchanged.
#include "core/library/TermVaultPayload.h"
#include "core/library/TermVaultStore.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unistd.h>

using vornterm::TermVaultPayload;
using vornterm::TermVaultStore;
using vornterm::fuzz::require;

namespace {

std::optional<TermVaultPayload> decode(const std::string& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    try {
        return TermVaultPayload::fromJSON(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One store per fuzzing process, in memory-backed storage where there is some: saves flush.
TermVaultStore& store() {
    static TermVaultStore* instance = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        const auto directory = base / ("vornterm-fuzz-vault-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(store().baseDirectory(), ignored);
        });
        return new TermVaultStore(directory);
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto payload = decode(bytes);
    if (!payload) {
        return 0;
    }
    const std::string encoded = payload->toJSON().dump(2);
    const auto again = decode(encoded);
    require(again.has_value(), "an encoded payload does not decode");
    require(*again == *payload, "encoding then decoding changed the payload");
    require(again->toJSON().dump(2) == encoded, "encoding is not stable");

    store().save(*payload);
    require(store().load() == *payload, "save then load changed the payload");
    return 0;
}
