// Decodes the payload of one LZVN block, appending to the stream's output so far.
#pragma once

#include "kit/lzfse/LZFSEDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vornkit::detail {

// Appends `length` bytes copied from `distance` bytes back; distance is 1..out.size(). The
// source may overlap the bytes being written, which repeats the last `distance` bytes.
void appendMatch(std::vector<std::uint8_t>& out, std::size_t distance, std::size_t length);

// Appends exactly rawBytes bytes to `out` or fails. Matches may reach back into earlier blocks.
LZFSEError decodeLZVN(std::span<const std::uint8_t> payload, std::size_t rawBytes,
                      std::vector<std::uint8_t>& out);

} // namespace vornkit::detail
