// Decodes a whole LZFSE stream (raw, LZVN and LZFSE blocks up to the end marker) into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vornkit {

enum class LZFSEError {
    none,
    truncated,      // the input ends inside a block or before the end-of-stream block
    unknownBlock,   // a block begins with a magic that is not one of the five known ones
    corruptHeader,  // a block header holds values outside their ranges
    corruptPayload, // the coded data contradicts itself (bad opcode, distance, bit stream)
    sizeMismatch,   // a block decodes to another size than its header announces
    outputTooLarge, // the output would exceed the caller's limit
};

std::string_view describe(LZFSEError error);

struct LZFSEResult {
    std::vector<std::uint8_t> data;
    LZFSEError error = LZFSEError::none;

    bool ok() const { return error == LZFSEError::none; }
};

class LZFSEDecoder {
public:
    // Language packs are small; the limit keeps a forged size field from exhausting memory.
    static constexpr std::size_t kDefaultOutputLimit = std::size_t{256} << 20;

    // Decodes every block; any failure discards the partial output and names the first fault.
    static LZFSEResult decode(std::span<const std::uint8_t> input,
                              std::size_t outputLimit = kDefaultOutputLimit);
};

} // namespace vornkit
