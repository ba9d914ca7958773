// The header of an LZFSE block in its expanded form, read from either stored form.
#include "kit/lzfse/LZFSEBlockHeader.h"

namespace vornkit::detail {

namespace {

// Loads little-endian values byte by byte, so the result depends neither on host byte order nor on
// alignment.
std::uint16_t load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

std::uint64_t load64(const std::uint8_t* p) {
    return std::uint64_t{load32(p)} | (std::uint64_t{load32(p + 4)} << 32);
}

// Extracts width bits starting at bit offset; the callers here use widths of at most 32.
std::uint32_t field(std::uint64_t word, unsigned offset, unsigned width) {
    return static_cast<std::uint32_t>((word >> offset) & ((std::uint64_t{1} << width) - 1));
}

// Ranges every header must respect, whichever form it came in.
bool fieldsInRange(const LZFSEBlockHeader& h) {
    // This is the same [-7, 0] range that FSEBitReader::init requires, so either bit stream can be
    // set up from these values.
    if (h.literalBits < -7 || h.literalBits > 0 || h.lmdBits < -7 || h.lmdBits > 0) {
        return false;
    }
    // Each starting state must lie below its table's state count so that decoding begins inside
    // the table.
    for (const auto state : h.literalStates) {
        if (state >= kLiteralStates) {
            return false;
        }
    }
    return h.lState < kLStates && h.mState < kMStates && h.dState < kDStates;
}

// Counts in the compact form use a prefix code read from the low bits up:
//   ..0 (2 bits): 00 → 0, 10 → 1      ..01 (3 bits): 001 → 2, 101 → 3
//   ..011 (5 bits): 4 + bits 3–4       0111 (8 bits): 8 + bits 4–7
//   1111 (14 bits): 24 + bits 4–13
bool decodeCount(std::uint32_t bits, unsigned available, std::uint16_t& value, unsigned& length) {
    // Example: bits 0b10110111 end in 0111, so the length is 8 and the value is 8 + 0b1011 = 19.
    if ((bits & 1) == 0) {
        length = 2;
        value = static_cast<std::uint16_t>((bits >> 1) & 1);
    } else if ((bits & 2) == 0) {
        length = 3;
        value = static_cast<std::uint16_t>(2 + ((bits >> 2) & 1));
    } else if ((bits & 4) == 0) {
        length = 5;
        value = static_cast<std::uint16_t>(4 + ((bits >> 3) & 3));
    } else if ((bits & 8) == 0) {
        length = 8;
        value = static_cast<std::uint16_t>(8 + ((bits >> 4) & 0xf));
    } else {
        length = 14;
        value = static_cast<std::uint16_t>(24 + ((bits >> 4) & 0x3ff));
    }
    // Bits above available are zero in the accumulator. The code is rejected when its length runs
    // past the bits that are really present.
    return length <= available;
}

} // namespace

// The first four bytes are not read here. Every count is a plain 16-bit value, stored in order
// from byte 50.
LZFSEError parseV1Header(std::span<const std::uint8_t> block, LZFSEBlockHeader& h) {
    if (block.size() < kV1HeaderBytes) {
        return LZFSEError::truncated;
    }
    const std::uint8_t* p = block.data();
    h.rawBytes = load32(p + 4);
    // p + 8 holds the payload size, which the two payload sizes below already give.
    h.literalCount = load32(p + 12);
    h.matchCount = load32(p + 16);
    h.literalPayloadBytes = load32(p + 20);
    h.lmdPayloadBytes = load32(p + 24);
    // The stored 32-bit value is reinterpreted as signed, so 0xFFFFFFFD becomes -3.
    h.literalBits = static_cast<std::int32_t>(load32(p + 28));
    for (std::size_t i = 0; i < 4; ++i) {
        h.literalStates[i] = load16(p + 32 + 2 * i);
    }
    h.lmdBits = static_cast<std::int32_t>(load32(p + 40));
    h.lState = load16(p + 44);
    h.mState = load16(p + 46);
    h.dState = load16(p + 48);
    const std::uint8_t* counts = p + 50;
    for (auto& f : h.lFrequencies) {
        f = load16(counts);
        counts += 2;
    }
    for (auto& f : h.mFrequencies) {
        f = load16(counts);
        counts += 2;
    }
    for (auto& f : h.dFrequencies) {
        f = load16(counts);
        counts += 2;
    }
    for (auto& f : h.literalFrequencies) {
        f = load16(counts);
        counts += 2;
    }
    h.headerBytes = kV1HeaderBytes;
    // Frequency sums are not checked here; building the table rejects sums above the state count.
    return fieldsInRange(h) ? LZFSEError::none : LZFSEError::corruptHeader;
}

LZFSEError parseV2Header(std::span<const std::uint8_t> block, LZFSEBlockHeader& h) {
    if (block.size() < kV2FixedHeaderBytes) {
        return LZFSEError::truncated;
    }
    const std::uint8_t* p = block.data();
    h.rawBytes = load32(p + 4);
    const std::uint64_t w0 = load64(p + 8);
    const std::uint64_t w1 = load64(p + 16);
    const std::uint64_t w2 = load64(p + 24);

    h.literalCount = field(w0, 0, 20);
    h.literalPayloadBytes = field(w0, 20, 20);
    h.matchCount = field(w0, 40, 20);
    // A 3-bit field holds 0..7, so subtracting 7 gives -7..0: a stored 4 means -3.
    h.literalBits = static_cast<int>(field(w0, 60, 3)) - 7;

    for (unsigned i = 0; i < 4; ++i) {
        // Four 10-bit starting states sit at bit offsets 0, 10, 20 and 30 of the second word.
        h.literalStates[i] = static_cast<std::uint16_t>(field(w1, 10 * i, 10));
    }
    h.lmdPayloadBytes = field(w1, 40, 20);
    h.lmdBits = static_cast<int>(field(w1, 60, 3)) - 7;

    // headerSize covers the fixed part and the packed counts, and marks where the payloads begin.
    const std::uint32_t headerSize = field(w2, 0, 32);
    h.lState = static_cast<std::uint16_t>(field(w2, 32, 10));
    h.mState = static_cast<std::uint16_t>(field(w2, 42, 10));
    h.dState = static_cast<std::uint16_t>(field(w2, 52, 10));

    // A size below the fixed part means a corrupt header; a size past the block's end means the
    // block is cut short.
    if (headerSize < kV2FixedHeaderBytes) {
        return LZFSEError::corruptHeader;
    }
    if (headerSize > block.size()) {
        return LZFSEError::truncated;
    }
    h.headerBytes = headerSize;

    // The four count tables follow one another in the order L, M, D, literals.
    std::array<std::uint16_t*, kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols> slots{};
    std::size_t n = 0;
    for (auto& f : h.lFrequencies) {
        slots[n++] = &f;
    }
    for (auto& f : h.mFrequencies) {
        slots[n++] = &f;
    }
    for (auto& f : h.dFrequencies) {
        slots[n++] = &f;
    }
    for (auto& f : h.literalFrequencies) {
        slots[n++] = &f;
    }

    std::size_t next = kV2FixedHeaderBytes;
    std::uint32_t accumulator = 0;
    unsigned accumulated = 0;
    for (auto* slot : slots) {
        // Refilling only while 24 or fewer bits are held keeps the total within 32 bits. While
        // header bytes remain, it also leaves at least 25 bits, more than the 14 bits of the
        // longest code.
        while (accumulated <= 24 && next < headerSize) {
            accumulator |= std::uint32_t{p[next++]} << accumulated;
            accumulated += 8;
        }
        unsigned length = 0;
        if (!decodeCount(accumulator, accumulated, *slot, length)) {
            return LZFSEError::corruptHeader;
        }
        // Bits left over after the last count are ignored.
        accumulator >>= length;
        accumulated -= length;
    }
    return fieldsInRange(h) ? LZFSEError::none : LZFSEError::corruptHeader;
}

} // namespace vornkit::detail
