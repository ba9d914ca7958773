// Fuzzes language pack files, plain or LZFSE-compressed: decoding never fails loudly, never
// allocates without bound, and a decoded pack holds only what the file held.
#include "fuzz/FuzzSupport.h"
#include "kit/lzfse/LZFSEDecoder.h"
#include "kit/text/VornLocalizationPack.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

using vornkit::LZFSEDecoder;
using vornkit::VornLocalizationPack;
using vornterm::fuzz::require;

namespace {

// Far above any real pack, far below what the fuzzer's memory limit allows.
constexpr std::size_t kOutputLimit = std::size_t{8} << 20;

void decodePack(std::span<const std::uint8_t> bytes) {
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) {
        return;
    }
    if (const auto flat = VornLocalizationPack::decodeFlat(document)) {
        require(document.is_object() && flat->size() == document.size(),
                "a flat pack that is not every member of an object");
    }
    if (const auto pack = VornLocalizationPack::decode(document)) {
        require(document.is_object(), "a pack from something other than an object");
        require(pack->strings.size() + pack->templates.size() <= bytes.size(),
                "more translations than bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    decodePack(input);
    const auto decompressed = LZFSEDecoder::decode(input, kOutputLimit);
    if (decompressed.ok()) {
        require(decompressed.data.size() <= kOutputLimit, "output beyond the limit");
        decodePack(decompressed.data);
    } else {
        require(decompressed.data.empty(), "a failed decode kept partial output");
        require(!vornkit::describe(decompressed.error).empty(), "an error without a text");
    }
    return 0;
}
