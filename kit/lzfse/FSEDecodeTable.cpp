// Finite-state-entropy decoding: the backward bit reader and the symbol and value tables.
#include "kit/lzfse/FSEDecodeTable.h"

#include <bit>

namespace vornkit::detail {

bool FSEBitReader::init(std::span<const std::uint8_t> payload, int initialBits) {
    if (initialBits > 0 || initialBits < -7) {
        return false;
    }
    const std::uint64_t total = std::uint64_t{payload.size()} * 8;
    const auto padding = static_cast<std::uint64_t>(-initialBits);
    if (total < padding) {
        return false;
    }
    m_payload = payload;
    m_bitsLeft = total - padding;
    return true;
}

bool FSEBitReader::read(unsigned n, std::uint32_t& value) {
    if (n > 32 || n > m_bitsLeft) {
        return false;
    }
    if (n == 0) {
        value = 0;
        return true;
    }
    m_bitsLeft -= n;
    const std::uint64_t start = m_bitsLeft;
    const std::size_t firstByte = static_cast<std::size_t>(start >> 3);
    const unsigned shift = static_cast<unsigned>(start & 7);
    // n + shift is at most 39 bits: five bytes, all inside the payload because the bits read
    // lie below the (already checked) end of the stream.
    const std::size_t lastByte = static_cast<std::size_t>((start + n - 1) >> 3);
    std::uint64_t window = 0;
    for (std::size_t i = lastByte + 1; i > firstByte; --i) {
        window = (window << 8) | m_payload[i - 1];
    }
    value = static_cast<std::uint32_t>((window >> shift) & ((std::uint64_t{1} << n) - 1));
    return true;
}

namespace {

// Shared layout of both tables: each symbol owns a run of `frequency` consecutive states.
// State j of a symbol with frequency f reads k or k-1 bits, where k is the shift that brings f
// into [stateCount, 2*stateCount); the first j0 states read k bits.
template <class Fill>
bool layOutStates(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount, Fill fill) {
    const int stateLeadingZeros = std::countl_zero(stateCount);
    std::uint32_t sum = 0;
    std::uint32_t position = 0;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        const std::uint32_t f = frequencies[symbol];
        if (f == 0) {
            continue;
        }
        sum += f;
        if (sum > stateCount) {
            return false;
        }
        const int k = std::countl_zero(f) - stateLeadingZeros;
        const std::uint32_t j0 = ((2 * stateCount) >> k) - f;
        for (std::uint32_t j = 0; j < f; ++j) {
            if (j < j0) {
                fill(position++, symbol, static_cast<unsigned>(k), ((f + j) << k) - stateCount);
            } else {
                fill(position++, symbol, static_cast<unsigned>(k - 1), (j - j0) << (k - 1));
            }
        }
    }
    return true;
}

} // namespace

bool buildSymbolTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                      std::vector<FSESymbolEntry>& table) {
    table.assign(stateCount, FSESymbolEntry{});
    return layOutStates(
        frequencies, stateCount,
        [&](std::uint32_t state, std::size_t symbol, unsigned bits, std::uint32_t delta) {
            table[state] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(symbol),
                            static_cast<std::uint16_t>(delta)};
        });
}

bool buildValueTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                     std::span<const std::uint8_t> extraBits,
                     std::span<const std::uint32_t> baseValues, std::vector<FSEValueEntry>& table) {
    table.assign(stateCount, FSEValueEntry{});
    return layOutStates(
        frequencies, stateCount,
        [&](std::uint32_t state, std::size_t symbol, unsigned bits, std::uint32_t delta) {
            table[state] = {static_cast<std::uint8_t>(bits + extraBits[symbol]), extraBits[symbol],
                            static_cast<std::uint16_t>(delta), baseValues[symbol]};
        });
}

} // namespace vornkit::detail
