// Finite-state-entropy decoding: the backward bit reader and the symbol and value tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vornkit::detail {

// Reads an FSE bit stream from its end towards its start. The payload is one little-endian
// integer whose top (-initialBits) bits are padding; each read takes the highest unread bits.
class FSEBitReader {
public:
    // Fails unless initialBits is in [-7, 0] and leaves a non-negative number of bits.
    bool init(std::span<const std::uint8_t> payload, int initialBits);

    // Takes n (0..32) bits; false when fewer than n remain.
    bool read(unsigned n, std::uint32_t& value);

private:
    std::span<const std::uint8_t> m_payload;
    std::uint64_t m_bitsLeft = 0;
};

struct FSESymbolEntry {
    std::uint8_t bits = 0;
    std::uint8_t symbol = 0;
    std::uint16_t delta = 0;
};

struct FSEValueEntry {
    std::uint8_t totalBits = 0;
    std::uint8_t valueBits = 0;
    std::uint16_t delta = 0;
    std::uint32_t base = 0;
};

// Builds the decoding table for stateCount states (a power of two) from symbol frequencies.
// Fails when the frequencies add up to more than stateCount. States past the sum stay as
// zero entries, so a forged state can only produce wrong bytes, never leave the table.
bool buildSymbolTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                      std::vector<FSESymbolEntry>& table);

bool buildValueTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                     std::span<const std::uint8_t> extraBits,
                     std::span<const std::uint32_t> baseValues, std::vector<FSEValueEntry>& table);

} // namespace vornkit::detail
