// The header of an LZFSE block in its expanded form, read from either stored form.
#pragma once

#include "kit/lzfse/LZFSEDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vornkit::detail {

inline constexpr std::size_t kLSymbols = 20;
inline constexpr std::size_t kMSymbols = 20;
inline constexpr std::size_t kDSymbols = 64;
inline constexpr std::size_t kLiteralSymbols = 256;
inline constexpr std::uint32_t kLStates = 64;
inline constexpr std::uint32_t kMStates = 64;
inline constexpr std::uint32_t kDStates = 256;
inline constexpr std::uint32_t kLiteralStates = 1024;

// The expanded form: fixed fields, then the four tables as 16-bit counts (2 bytes of padding).
inline constexpr std::size_t kV1HeaderBytes = 772;
// The compact form: magic, raw size, three packed 64-bit words, then the coded counts.
inline constexpr std::size_t kV2FixedHeaderBytes = 32;

struct LZFSEBlockHeader {
    std::uint32_t rawBytes = 0;
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    int literalBits = 0;
    std::array<std::uint16_t, 4> literalStates{};
    int lmdBits = 0;
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::array<std::uint16_t, kLSymbols> lFrequencies{};
    std::array<std::uint16_t, kMSymbols> mFrequencies{};
    std::array<std::uint16_t, kDSymbols> dFrequencies{};
    std::array<std::uint16_t, kLiteralSymbols> literalFrequencies{};
    // Bytes from the block's magic to the first payload byte.
    std::size_t headerBytes = 0;
};

// Both read `block`, which starts at the block's magic and runs to the end of the input.
LZFSEError parseV1Header(std::span<const std::uint8_t> block, LZFSEBlockHeader& header);
LZFSEError parseV2Header(std::span<const std::uint8_t> block, LZFSEBlockHeader& header);

} // namespace vornkit::detail
