// Decodes a whole LZFSE stream (raw, LZVN and LZFSE blocks up to the end marker) into memory.
#include "kit/lzfse/LZFSEDecoder.h"

#include "kit/lzfse/FSEDecodeTable.h"
#include "kit/lzfse/LZFSEBlockHeader.h"
#include "kit/lzfse/LZVNDecoder.h"

#include <algorithm>
#include <array>

namespace vornkit {

// Drives the decoding of a whole stream. decodeStream reads one block magic at a time and hands
// raw, LZVN and LZFSE blocks to their decoders. Each decoder appends exactly the block's announced
// size to one shared output vector, so later matches can reach back into earlier blocks. decode()
// clears that vector on any failure.
std::string_view describe(LZFSEError error) {
    switch (error) {
    case LZFSEError::none:
        return "No error";
    case LZFSEError::truncated:
        return "The compressed data ends too early";
    case LZFSEError::unknownBlock:
        return "The compressed data contains an unknown block type";
    case LZFSEError::corruptHeader:
        return "A compressed block has an invalid header";
    case LZFSEError::corruptPayload:
        return "A compressed block has invalid contents";
    case LZFSEError::sizeMismatch:
        return "A compressed block does not decode to its announced size";
    case LZFSEError::outputTooLarge:
        return "The decompressed data would be too large";
    }
    return "Unknown error";
}

namespace {

using detail::LZFSEBlockHeader;

// Packs the four characters lowest byte first, so each constant equals what load32 reads from the
// same four bytes in the input.
constexpr std::uint32_t magic(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

constexpr std::uint32_t kEndOfStream = magic('b', 'v', 'x', '$');
constexpr std::uint32_t kRawBlock = magic('b', 'v', 'x', '-');
constexpr std::uint32_t kLZVNBlock = magic('b', 'v', 'x', 'n');
constexpr std::uint32_t kLZFSEv1Block = magic('b', 'v', 'x', '1');
constexpr std::uint32_t kLZFSEv2Block = magic('b', 'v', 'x', '2');

// The encoder never puts more than these into one block; larger counts are forged.
constexpr std::uint32_t kMaxLiteralsPerBlock = 40000;
constexpr std::uint32_t kMaxMatchesPerBlock = 10000;

// Extra bits and base values of the literal-length (L), match-length (M) and distance (D)
// symbols: symbol s stands for base[s] plus the value of its extra bits.
constexpr std::array<std::uint8_t, detail::kLSymbols> kLExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                     0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
// For example, L symbol 18 has base 28 and 5 extra bits, so it covers 28 to 59, and symbol 19
// starts at 60.
constexpr std::array<std::uint32_t, detail::kLSymbols> kLBase = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr std::array<std::uint8_t, detail::kMSymbols> kMExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                     0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
// The last M symbol covers 312 plus up to 11 extra bits, which is 312 to 2359.
constexpr std::array<std::uint32_t, detail::kMSymbols> kMBase = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};

// Distances: four symbols per extra-bit count from 0 to 15, each base following on the last.
constexpr std::array<std::uint8_t, detail::kDSymbols> makeDExtraBits() {
    std::array<std::uint8_t, detail::kDSymbols> bits{};
    for (std::size_t i = 0; i < bits.size(); ++i) {
        // Symbols 0 to 3 get 0 bits, 4 to 7 get 1 bit, and so on, up to 15 bits for symbols 60 to
        // 63.
        bits[i] = static_cast<std::uint8_t>(i / 4);
    }
    return bits;
}
constexpr std::array<std::uint8_t, detail::kDSymbols> kDExtraBits = makeDExtraBits();

constexpr std::array<std::uint32_t, detail::kDSymbols> makeDBase() {
    std::array<std::uint32_t, detail::kDSymbols> base{};
    // Each base is the previous base plus the span its extra bits can cover. Bases 0 to 3 step by
    // 1, then 4, 6, 8, 10 step by 2, then 12 follows.
    for (std::size_t i = 1; i < base.size(); ++i) {
        base[i] = base[i - 1] + (std::uint32_t{1} << kDExtraBits[i - 1]);
    }
    return base;
}
constexpr std::array<std::uint32_t, detail::kDSymbols> kDBase = makeDBase();
// Checks at compile time that the generated tables end where the format expects.
static_assert(kDBase[63] == 229372);

// Reads the entry's totalBits in one go. The low valueBits go to the value and the rest pick the
// next state. For example, with totalBits 5, valueBits 2 and bits 0b10111, the state becomes delta
// + 5 and the value becomes base + 3. Returns false when the reader runs out.
bool decodeValue(std::uint32_t& state, const std::vector<detail::FSEValueEntry>& table,
                 detail::FSEBitReader& reader, std::uint32_t& value) {
    const detail::FSEValueEntry& e = table[state];
    std::uint32_t bits = 0;
    if (!reader.read(e.totalBits, bits)) {
        return false;
    }
    state = e.delta + (bits >> e.valueBits);
    value = e.base + (bits & ((std::uint32_t{1} << e.valueBits) - 1));
    return true;
}

LZFSEError decodeLZFSEBlock(const LZFSEBlockHeader& h, std::span<const std::uint8_t> payload,
                            std::vector<std::uint8_t>& out) {
    // Bounds the literal buffer and the loop count before anything is allocated from the header's
    // counts.
    if (h.literalCount > kMaxLiteralsPerBlock || h.matchCount > kMaxMatchesPerBlock) {
        return LZFSEError::corruptHeader;
    }

    // Literals come in groups of four, one per interleaved state, so the count is rounded up.
    std::vector<detail::FSESymbolEntry> literalTable;
    if (!detail::buildSymbolTable(h.literalFrequencies, detail::kLiteralStates, literalTable)) {
        return LZFSEError::corruptHeader;
    }
    detail::FSEBitReader literalReader;
    if (!literalReader.init(payload.subspan(0, h.literalPayloadBytes), h.literalBits)) {
        return LZFSEError::corruptPayload;
    }
    // A count of 5 becomes 8, so every one of the four states decodes the same number of literals.
    std::vector<std::uint8_t> literals((std::size_t{h.literalCount} + 3) & ~std::size_t{3});
    std::array<std::uint32_t, 4> states = {h.literalStates[0], h.literalStates[1],
                                           h.literalStates[2], h.literalStates[3]};
    for (std::size_t i = 0; i < literals.size(); ++i) {
        // The four states take turns: literal i always uses state i mod 4.
        std::uint32_t& state = states[i & 3];
        const detail::FSESymbolEntry& e = literalTable[state];
        std::uint32_t bits = 0;
        if (!literalReader.read(e.bits, bits)) {
            return LZFSEError::corruptPayload;
        }
        literals[i] = e.symbol;
        // The state's entry gives the symbol directly. The bits just read only move the state on.
        state = e.delta + bits;
    }

    std::vector<detail::FSEValueEntry> lTable;
    std::vector<detail::FSEValueEntry> mTable;
    std::vector<detail::FSEValueEntry> dTable;
    if (!detail::buildValueTable(h.lFrequencies, detail::kLStates, kLExtraBits, kLBase, lTable) ||
        !detail::buildValueTable(h.mFrequencies, detail::kMStates, kMExtraBits, kMBase, mTable) ||
        !detail::buildValueTable(h.dFrequencies, detail::kDStates, kDExtraBits, kDBase, dTable)) {
        return LZFSEError::corruptHeader;
    }
    detail::FSEBitReader lmdReader;
    if (!lmdReader.init(payload.subspan(h.literalPayloadBytes, h.lmdPayloadBytes), h.lmdBits)) {
        return LZFSEError::corruptPayload;
    }

    // This is an absolute position in the whole output, so earlier blocks' bytes stay below it.
    const std::size_t blockEnd = out.size() + h.rawBytes;
    std::uint32_t lState = h.lState;
    std::uint32_t mState = h.mState;
    std::uint32_t dState = h.dState;
    std::size_t nextLiteral = 0;
    std::size_t distance = 0;
    for (std::uint32_t i = 0; i < h.matchCount; ++i) {
        std::uint32_t l = 0;
        std::uint32_t m = 0;
        std::uint32_t d = 0;
        // The three values are read in the order L, M, D for each match, all from the same bit
        // stream.
        if (!decodeValue(lState, lTable, lmdReader, l) ||
            !decodeValue(mState, mTable, lmdReader, m) ||
            !decodeValue(dState, dTable, lmdReader, d)) {
            return LZFSEError::corruptPayload;
        }
        // A distance of 0 repeats the previous one.
        if (d != 0) {
            distance = d;
        }
        // Both checks are written as subtractions from what remains, so a large l or m cannot
        // overflow a sum. out.size() never passes blockEnd, because every append is checked first.
        if (l > literals.size() - nextLiteral || std::size_t{l} + m > blockEnd - out.size()) {
            return LZFSEError::corruptPayload;
        }
        out.insert(out.end(), literals.begin() + static_cast<std::ptrdiff_t>(nextLiteral),
                   literals.begin() + static_cast<std::ptrdiff_t>(nextLiteral + l));
        nextLiteral += l;
        // A match with no match length only emits literals and leaves the distance untouched.
        if (m == 0) {
            continue;
        }
        // Distance is still 0 only if no match so far set one. It may point into earlier blocks
        // but not before the start of the output.
        if (distance == 0 || distance > out.size()) {
            return LZFSEError::corruptPayload;
        }
        detail::appendMatch(out, distance, m);
    }
    // Any literals left over are ignored, but falling short of rawBytes is an error.
    return out.size() == blockEnd ? LZFSEError::none : LZFSEError::sizeMismatch;
}

// Little-endian. Callers check that four bytes are available at `at`.
std::uint32_t load32(std::span<const std::uint8_t> in, std::size_t at) {
    return std::uint32_t{in[at]} | (std::uint32_t{in[at + 1]} << 8) |
           (std::uint32_t{in[at + 2]} << 16) | (std::uint32_t{in[at + 3]} << 24);
}

LZFSEError decodeStream(std::span<const std::uint8_t> in, std::size_t limit,
                        std::vector<std::uint8_t>& out) {
    std::size_t at = 0;
    while (true) {
        // at never passes in.size(), because each block's length was checked against the bytes
        // left before at moved on.
        if (in.size() - at < 4) {
            return LZFSEError::truncated;
        }
        const std::uint32_t blockMagic = load32(in, at);
        if (blockMagic == kEndOfStream) {
            // Bytes after the end marker are not looked at.
            return LZFSEError::none;
        }
        const std::span<const std::uint8_t> block = in.subspan(at);
        LZFSEError error = LZFSEError::none;
        std::size_t blockBytes = 0;
        std::size_t rawBytes = 0;
        switch (blockMagic) {
        case kRawBlock: {
            if (block.size() < 8) {
                return LZFSEError::truncated;
            }
            rawBytes = load32(block, 4);
            // The size limit is checked before truncation, so a forged size reports outputTooLarge
            // even when the input is short. out.size() stays at or below limit, so the subtraction
            // cannot wrap.
            if (rawBytes > limit - out.size()) {
                return LZFSEError::outputTooLarge;
            }
            if (rawBytes > block.size() - 8) {
                return LZFSEError::truncated;
            }
            out.insert(out.end(), block.begin() + 8,
                       block.begin() + 8 + static_cast<std::ptrdiff_t>(rawBytes));
            // The next block starts right after the stored bytes: 8 header bytes plus rawBytes.
            blockBytes = 8 + rawBytes;
            break;
        }
        case kLZVNBlock: {
            if (block.size() < 12) {
                return LZFSEError::truncated;
            }
            rawBytes = load32(block, 4);
            // A zero-length payload is allowed here; decodeLZVN then reports it as truncated.
            const std::size_t payloadBytes = load32(block, 8);
            if (rawBytes > limit - out.size()) {
                return LZFSEError::outputTooLarge;
            }
            if (payloadBytes > block.size() - 12) {
                return LZFSEError::truncated;
            }
            error = detail::decodeLZVN(block.subspan(12, payloadBytes), rawBytes, out);
            blockBytes = 12 + payloadBytes;
            break;
        }
        case kLZFSEv1Block:
        case kLZFSEv2Block: {
            LZFSEBlockHeader header;
            error = blockMagic == kLZFSEv1Block ? detail::parseV1Header(block, header)
                                                : detail::parseV2Header(block, header);
            if (error != LZFSEError::none) {
                return error;
            }
            rawBytes = header.rawBytes;
            if (rawBytes > limit - out.size()) {
                return LZFSEError::outputTooLarge;
            }
            // Summed in size_t so that two 32-bit sizes cannot overflow.
            const std::size_t payloadBytes =
                std::size_t{header.literalPayloadBytes} + header.lmdPayloadBytes;
            if (payloadBytes > block.size() - header.headerBytes) {
                return LZFSEError::truncated;
            }
            // The payload holds exactly the literal stream followed by the L/M/D stream, and
            // decodeLZFSEBlock splits it at literalPayloadBytes.
            error = decodeLZFSEBlock(header, block.subspan(header.headerBytes, payloadBytes), out);
            blockBytes = header.headerBytes + payloadBytes;
            break;
        }
        default:
            return LZFSEError::unknownBlock;
        }
        // Covers errors from both decoders, including sizeMismatch.
        if (error != LZFSEError::none) {
            return error;
        }
        at += blockBytes;
    }
}

} // namespace

LZFSEResult LZFSEDecoder::decode(std::span<const std::uint8_t> input, std::size_t outputLimit) {
    LZFSEResult result;
    // Decoding appends straight into the result's vector, so no copy is made on success.
    result.error = decodeStream(input, outputLimit, result.data);
    if (!result.ok()) {
        // Partial output is dropped and its memory released, so a failed result always has empty
        // data.
        result.data.clear();
        result.data.shrink_to_fit();
    }
    return result;
}

} // namespace vornkit
