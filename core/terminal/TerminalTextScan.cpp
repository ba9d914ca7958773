// The AVX-512 way of classifying a window of text: one compare per class for all 64 bytes,
// straight into bit masks.
#include "core/terminal/TerminalTextScan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace vornterm::detail {
namespace {

#define VORNTERM_AVX512 gnu::target("avx512f,avx512bw"), gnu::always_inline

[[VORNTERM_AVX512]] inline __m512i every(int value) {
    return _mm512_set1_epi8(static_cast<char>(value));
}
[[VORNTERM_AVX512]] inline std::uint64_t below(__m512i b, int value) {
    return _mm512_cmplt_epu8_mask(b, every(value));
}
[[VORNTERM_AVX512]] inline std::uint64_t above(__m512i b, int value) {
    return _mm512_cmpgt_epu8_mask(b, every(value));
}
[[VORNTERM_AVX512]] inline std::uint64_t equal(__m512i b, int value) {
    return _mm512_cmpeq_epi8_mask(b, every(value));
}

#undef VORNTERM_AVX512

} // namespace

[[gnu::target("avx512f,avx512bw")]] std::uint64_t
validCharacterStartsAvx512(const std::uint8_t* p) {
    const __m512i b = _mm512_loadu_si512(p);
    const __m512i before = _mm512_loadu_si512(p - 1);
    TextWindowBits w;
    w.continuation = below(b, 0xC0) & ~below(b, 0x80);
    w.lead2 = above(b, 0xBF);
    w.lead3 = above(b, 0xDF);
    w.lead4 = above(b, 0xEF);
    w.stop = below(b, 0x20) | equal(b, 0x7F) | (w.lead2 & below(b, 0xC2)) | above(b, 0xF4);
    // Overlong (E0 80–9F, F0 80–8F), surrogates (ED A0–BF), beyond U+10FFFF (F4 90–BF).
    w.wrong = (equal(before, 0xE0) & below(b, 0xA0)) | (equal(before, 0xED) & above(b, 0x9F)) |
              (equal(before, 0xF0) & below(b, 0x90)) | (equal(before, 0xF4) & above(b, 0x8F));
    return validStarts(w);
}

const bool kTextScanHasAvx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
}();

} // namespace vornterm::detail

#elif defined(__SSE2__)

namespace vornterm::detail {

std::uint64_t validCharacterStartsAvx512(const std::uint8_t* p) {
    return validStarts(textWindowBitsSse2(p));
}

const bool kTextScanHasAvx512 = false;

} // namespace vornterm::detail

#endif
