// The two ways of finding the characters of a window of text (SSE2, and AVX-512 where the
// processor has it) must agree on every window; the parser's tests check what they find.
#include "core/terminal/TerminalTextScan.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vornterm {
namespace {

#if defined(__SSE2__)
TEST(TerminalTextScan, bothWaysFindTheSameCharacters) {
    if (!detail::kTextScanHasAvx512) {
        GTEST_SKIP() << "no AVX-512 here: only the SSE2 way runs";
    }
    // Valid characters of every length and the bytes at the edges of validity, so that most
    // windows hold long valid stretches with faults here and there.
    const std::vector<std::string> pieces = {"a",
                                             " ",
                                             "~",
                                             "\xC2\x80",
                                             "\xDF\xBF",
                                             "\xE0\xA0\x80",
                                             "\xE4\xB8\xAD",
                                             "\xED\x9F\xBF",
                                             "\xEF\xBF\xBF",
                                             "\xF0\x90\x80\x80",
                                             "\xF4\x8F\xBF\xBF",
                                             "\xE0\x80",
                                             "\xED\xA0",
                                             "\xF0\x8F",
                                             "\xF4\x90",
                                             "\xC0",
                                             "\xC1",
                                             "\xF5",
                                             "\xFF",
                                             "\x80",
                                             "\xBF",
                                             "\r",
                                             "\n",
                                             "\x1b",
                                             "\x7F",
                                             "\x00"};
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> valid(0, 99);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        while (bytes.size() < 1 + detail::kTextWindow + 4) {
            // Four in five pieces are plain valid text.
            bytes += valid(random) < 80 ? pieces[pick(random) % 11] : pieces[pick(random)];
        }
        const auto* window = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 1;
        const std::uint64_t sse2 = detail::validStarts(detail::textWindowBitsSse2(window));
        const std::uint64_t avx512 = detail::validCharacterStartsAvx512(window);
        if (sse2 != avx512) {
            ADD_FAILURE() << "the two ways differ on " << testing::PrintToString(bytes);
            return;
        }
    }
}
#endif

} // namespace
} // namespace vornterm
