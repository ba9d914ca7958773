// Decodes the payload of one LZVN block, appending to the stream's output so far.
#include "kit/lzfse/LZVNDecoder.h"

#include <cstring>

namespace vornkit::detail {

namespace {

// One instruction: L literal bytes copied from the payload, then M bytes from D bytes back.
struct Instruction {
    // The number of opcode bytes before the literals. Literals follow directly in the payload.
    std::size_t opcodeBytes = 1;
    std::size_t literals = 0;
    std::size_t matchLength = 0;
    std::size_t distance = 0;
    // When set, distance is ignored and the last match's distance is used.
    bool usesPreviousDistance = false;
};

// nop and end consume only the opcode byte. invalid also covers an opcode whose extra bytes run
// past the payload.
enum class Step { instruction, nop, end, invalid };

// Opcode families, by the bits of the first byte:
//   LLMMMDDD DDDDDDDD           small distance      LLMMM110            previous distance
//   LLMMM111 DDDDDDDD DDDDDDDD  large distance      101LLMMM DDDDDDMM DDDDDDDD  medium distance
//   1110LLLL / 11100000 LLLLLLLL  literals only     1111MMMM / 11110000 MMMMMMMM  match only
//   0x06 end of stream, 0x0E and 0x16 no-ops; the remaining codes are undefined.
Step classify(std::span<const std::uint8_t> in, std::size_t at, Instruction& ins) {
    const std::uint8_t op = in[at];
    const std::size_t available = in.size() - at;
    auto byte = [&](std::size_t i) { return static_cast<std::size_t>(in[at + i]); };
    // The checks are ordered from the highest ranges down, so each family is tested only after the
    // ones that overlap it. Codes 0xC0 to 0xDF fall through to the small-distance family with 3
    // literals.
    if (op >= 0xF0) {
        ins.usesPreviousDistance = true;
        if (op == 0xF0) {
            if (available < 2) {
                return Step::invalid;
            }
            ins.opcodeBytes = 2;
            // The one-byte form covers lengths up to 15, so the extra byte counts from 16.
            ins.matchLength = byte(1) + 16;
        } else {
            ins.matchLength = op & 0x0F;
        }
        return Step::instruction;
    }
    if (op >= 0xE0) {
        if (op == 0xE0) {
            if (available < 2) {
                return Step::invalid;
            }
            ins.opcodeBytes = 2;
            ins.literals = byte(1) + 16;
        } else {
            ins.literals = op & 0x0F;
        }
        return Step::instruction;
    }
    // Example: 0xA5, 0x0D, 0x02 gives 0 literals, match length ((5 << 2) | 1) + 3 = 24, and
    // distance (2 << 6) | 3 = 131.
    if (op >= 0xA0 && op < 0xC0) {
        if (available < 3) {
            return Step::invalid;
        }
        ins.opcodeBytes = 3;
        ins.literals = (op >> 3) & 3;
        ins.matchLength = (((op & 7u) << 2) | (byte(1) & 3)) + 3;
        ins.distance = (byte(2) << 6) | (byte(1) >> 2);
        return Step::instruction;
    }
    if (op >= 0x70 && op < 0x80) {
        return Step::invalid;
    }
    const std::size_t low = op & 7u;
    // Only opcodes below 0x40 with these low bits are special. Higher ones with low bits 6 are
    // previous-distance instructions.
    if (op < 0x40 && low == 6) {
        if (op == 0x06) {
            return Step::end;
        }
        return (op == 0x0E || op == 0x16) ? Step::nop : Step::invalid;
    }
    ins.literals = op >> 6;
    // Example: 0x4A, 0x10 gives 1 literal, match length 1 + 3 = 4, and distance (2 << 8) | 0x10 =
    // 528.
    ins.matchLength = ((op >> 3) & 7u) + 3;
    if (low == 7) {
        if (available < 3) {
            return Step::invalid;
        }
        ins.opcodeBytes = 3;
        ins.distance = byte(1) | (byte(2) << 8);
    } else if (low == 6) {
        ins.usesPreviousDistance = true;
    } else {
        if (available < 2) {
            return Step::invalid;
        }
        ins.opcodeBytes = 2;
        ins.distance = (low << 8) | byte(1);
    }
    return Step::instruction;
}

} // namespace

// The caller must keep distance between 1 and out.size(). The pointer is taken after resize,
// because resize may move the buffer.
void appendMatch(std::vector<std::uint8_t>& out, std::size_t distance, std::size_t length) {
    const std::size_t start = out.size();
    out.resize(start + length);
    std::uint8_t* data = out.data();
    const std::size_t from = start - distance;
    // Without overlap one block copy is enough.
    if (distance >= length) {
        std::memcpy(data + start, data + from, length);
        return;
    }
    // With overlap, bytes are copied forward one at a time, so freshly written bytes are read
    // again. For distance 2 and length 5 after "ab", this appends "aba" and then "ba", giving
    // "ababa".
    for (std::size_t i = 0; i < length; ++i) {
        data[start + i] = data[from + i];
    }
}

LZFSEError decodeLZVN(std::span<const std::uint8_t> payload, std::size_t rawBytes,
                      std::vector<std::uint8_t>& out) {
    const std::size_t blockEnd = out.size() + rawBytes;
    // This is local to the block, so a previous-distance instruction before the block's first
    // match fails.
    std::size_t previousDistance = 0;
    std::size_t at = 0;
    while (true) {
        // A payload that runs out before the end opcode counts as truncated.
        if (at >= payload.size()) {
            return LZFSEError::truncated;
        }
        Instruction ins;
        switch (classify(payload, at, ins)) {
        case Step::end:
            return out.size() == blockEnd ? LZFSEError::none : LZFSEError::sizeMismatch;
        case Step::nop:
            ++at;
            continue;
        case Step::invalid:
            return LZFSEError::corruptPayload;
        case Step::instruction:
            break;
        }
        at += ins.opcodeBytes;
        // Literals must lie within the payload, and literals plus match must fit in the block's
        // announced size. The subtractions cannot wrap because at is at most payload.size() and
        // out.size() is at most blockEnd.
        if (ins.literals > payload.size() - at ||
            ins.literals + ins.matchLength > blockEnd - out.size()) {
            return LZFSEError::corruptPayload;
        }
        out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                   payload.begin() + static_cast<std::ptrdiff_t>(at + ins.literals));
        at += ins.literals;
        if (ins.matchLength == 0) {
            continue;
        }
        const std::size_t distance = ins.usesPreviousDistance ? previousDistance : ins.distance;
        if (distance == 0 || distance > out.size()) {
            return LZFSEError::corruptPayload;
        }
        // Only instructions that actually copy a match update the remembered distance.
        previousDistance = distance;
        appendMatch(out, distance, ins.matchLength);
    }
}

} // namespace vornkit::detail
