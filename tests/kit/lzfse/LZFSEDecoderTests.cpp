// Decoding of the LZFSE test data, and clean failures on damaged, cut or forged streams.
#include "kit/lzfse/LZFSEBlockHeader.h"
#include "kit/lzfse/LZFSEDecoder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using vornkit::LZFSEDecoder;
using vornkit::LZFSEError;

// The path is built from the VORNTERM_SOURCE_DIR definition. A file that cannot be opened records
// a non-fatal failure, and the iterators then yield an empty vector, so the calling test continues
// with no bytes.
std::vector<std::uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(VORNTERM_SOURCE_DIR) + "/tests/fixtures/lzfse/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LZFSEDecoder, decodesEveryFixtureByteForByte) {
    for (const char* name :
         {"tiny.txt", "de.json", "fr-flat.json", "repeat.txt", "random.bin", "ja-large.json"}) {
        SCOPED_TRACE(name);
        const auto expected = readFixture(name);
        // Each compressed fixture is decoded and compared byte for byte with its uncompressed twin
        // of the same base name.
        const auto result = LZFSEDecoder::decode(readFixture(std::string(name) + ".lzfse"));
        // describe turns the error value into readable text for the failure message.
        ASSERT_TRUE(result.ok()) << vornkit::describe(result.error);
        EXPECT_EQ(result.data, expected);
    }
}

TEST(LZFSEDecoder, damagedFixturesFailCleanly) {
    // A wrong magic must give the specific unknownBlock error. For the truncated file, any failure
    // is enough.
    EXPECT_EQ(LZFSEDecoder::decode(readFixture("bad-magic.lzfse")).error, LZFSEError::unknownBlock);
    EXPECT_FALSE(LZFSEDecoder::decode(readFixture("bad-truncated.lzfse")).ok());
    // Two flipped bytes may still decode, but never to the original and never out of bounds.
    const auto flipped = LZFSEDecoder::decode(readFixture("bad-flipped.lzfse"));
    // Both outcomes are allowed here, but a failure must not leave partial output behind.
    if (flipped.ok()) {
        EXPECT_NE(flipped.data, readFixture("ja-large.json"));
    } else {
        EXPECT_TRUE(flipped.data.empty());
    }
}

TEST(LZFSEDecoder, everyCutOfAStreamFails) {
    for (const char* name : {"tiny.txt.lzfse", "fr-flat.json.lzfse", "repeat.txt.lzfse"}) {
        SCOPED_TRACE(name);
        const auto stream = readFixture(name);
        // Every prefix shorter than the full stream is tried, from zero bytes up to one byte
        // short. Each must fail with empty data, so the decoder never hands back output from an
        // unfinished stream.
        for (std::size_t length = 0; length < stream.size(); ++length) {
            const auto result =
                LZFSEDecoder::decode(std::span<const std::uint8_t>(stream.data(), length));
            ASSERT_FALSE(result.ok()) << "prefix of " << length << " bytes";
            EXPECT_TRUE(result.data.empty());
        }
    }
}

// Every single-byte change to each kind of block must end in an error value or other bytes;
// the sanitizer build turns any stray access into a failure.
TEST(LZFSEDecoder, everyDamagedByteIsHandled) {
    for (const char* name : {"fr-flat.json.lzfse", "de.json.lzfse", "repeat.txt.lzfse"}) {
        SCOPED_TRACE(name);
        const auto original = readFixture(name);
        // The masks cycle by position: byte 0 is XORed with 0x01, byte 1 with 0x10, byte 2 with
        // 0xFF, byte 3 with 0x01 again, and so on. Only one byte differs from the original in each
        // decode.
        const std::uint8_t masks[] = {0x01, 0x10, 0xFF};
        for (std::size_t at = 0; at < original.size(); ++at) {
            auto damaged = original;
            damaged[at] ^= masks[at % 3];
            const auto result = LZFSEDecoder::decode(damaged);
            // A successful decode of damaged input is accepted. Only failures are checked, and
            // they must return no data.
            if (!result.ok()) {
                EXPECT_TRUE(result.data.empty());
            }
        }
    }
}

TEST(LZFSEDecoder, forgedSizesAreRefused) {
    // A raw block announcing 4 GiB with six bytes behind it.
    std::vector<std::uint8_t> raw = {'b', 'v', 'x', '-', 0xFF, 0xFF, 0xFF, 0xFF, 'h',
                                     'e', 'l', 'l', 'o', '\n', 'b',  'v',  'x',  '$'};
    // The default output limit refuses the announced size before any payload is read.
    EXPECT_EQ(LZFSEDecoder::decode(raw).error, LZFSEError::outputTooLarge);
    // With the limit raised, the size check passes, and the decoder then runs out of input. This
    // shows the size limit is checked before the payload length.
    EXPECT_EQ(LZFSEDecoder::decode(raw, std::size_t{1} << 40).error, LZFSEError::truncated);

    auto repeat = readFixture("repeat.txt.lzfse");
    // The caller's limit applies to real fixtures too: a 1000-byte limit is below what this stream
    // announces.
    EXPECT_EQ(LZFSEDecoder::decode(repeat, 1000).error, LZFSEError::outputTooLarge);

    // An LZVN stream announcing one byte less than it produces.
    auto lzvn = readFixture("fr-flat.json.lzfse");
    lzvn[4] -= 1;
    EXPECT_FALSE(LZFSEDecoder::decode(lzvn).ok());
}

TEST(LZFSEDecoder, lzvnMatchBeforeTheStartIsRefused) {
    // Small-distance match of 3 bytes, 5 bytes back, with no output yet.
    const std::vector<std::uint8_t> stream = {'b', 'v', 'x', 'n',  3,    0,    0,   0,  10,
                                              0,   0,   0,   0x00, 0x05, 0x06, 0,   0,  0,
                                              0,   0,   0,   0,    'b',  'v',  'x', '$'};
    // A match reaching before the start of the output must give an error value, not a read before
    // the buffer.
    EXPECT_EQ(LZFSEDecoder::decode(stream).error, LZFSEError::corruptPayload);
}

// Re-frames the coded-table blocks of a fixture in the expanded header form, so the second
// header form is checked against real encoder output.
std::vector<std::uint8_t> reframeAsV1(const std::vector<std::uint8_t>& v2Stream) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    // Both writers store little-endian values, low byte first, into bytes that already exist. They
    // only work after the resize below has made room for the header.
    auto put32 = [&](std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    auto put16 = [&](std::size_t offset, std::uint16_t v) {
        out[offset] = static_cast<std::uint8_t>(v);
        out[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Only blocks with the "bvx2" magic are re-framed. The first other block and everything after
    // it are copied unchanged after the loop.
    while (std::memcmp(v2Stream.data() + at, "bvx2", 4) == 0) {
        vornkit::detail::LZFSEBlockHeader h;
        EXPECT_EQ(
            vornkit::detail::parseV2Header(std::span<const std::uint8_t>(v2Stream).subspan(at), h),
            LZFSEError::none);
        const std::size_t base = out.size();
        out.resize(base + vornkit::detail::kV1HeaderBytes);
        std::memcpy(out.data() + base, "bvx1", 4);
        // The total of both payload sizes is also exactly the number of bytes copied after the
        // header, since the compressed payload itself is unchanged.
        const std::uint32_t payload = h.literalPayloadBytes + h.lmdPayloadBytes;
        put32(base + 4, h.rawBytes);
        put32(base + 8, payload);
        put32(base + 12, h.literalCount);
        put32(base + 16, h.matchCount);
        put32(base + 20, h.literalPayloadBytes);
        put32(base + 24, h.lmdPayloadBytes);
        put32(base + 28, static_cast<std::uint32_t>(h.literalBits));
        // The four literal states take four 16-bit slots starting at offset 32. lmdBits follows
        // them at offset 40.
        for (std::size_t i = 0; i < 4; ++i) {
            put16(base + 32 + 2 * i, h.literalStates[i]);
        }
        put32(base + 40, static_cast<std::uint32_t>(h.lmdBits));
        put16(base + 44, h.lState);
        put16(base + 46, h.mState);
        put16(base + 48, h.dState);
        // The frequency tables follow from offset 50 in the order L, M, D, literal, each entry 16
        // bits.
        std::size_t counts = base + 50;
        for (auto f : h.lFrequencies) {
            put16(counts, f), counts += 2;
        }
        for (auto f : h.mFrequencies) {
            put16(counts, f), counts += 2;
        }
        for (auto f : h.dFrequencies) {
            put16(counts, f), counts += 2;
        }
        for (auto f : h.literalFrequencies) {
            put16(counts, f), counts += 2;
        }
        // In the source stream the payload starts after the block's own header length, so the next
        // block begins at headerBytes plus payload.
        const auto first = v2Stream.begin() + static_cast<std::ptrdiff_t>(at + h.headerBytes);
        out.insert(out.end(), first, first + payload);
        at += h.headerBytes + payload;
    }
    out.insert(out.end(), v2Stream.begin() + static_cast<std::ptrdiff_t>(at), v2Stream.end());
    return out;
}

TEST(LZFSEDecoder, decodesBlocksWithUncodedTables) {
    const auto v1 = reframeAsV1(readFixture("ja-large.json.lzfse"));
    // This check confirms the fixture starts with a coded-table block, so the decode below really
    // exercises the expanded header form.
    ASSERT_EQ(std::memcmp(v1.data(), "bvx1", 4), 0);
    const auto result = LZFSEDecoder::decode(v1);
    ASSERT_TRUE(result.ok()) << vornkit::describe(result.error);
    EXPECT_EQ(result.data, readFixture("ja-large.json"));
}

} // namespace
