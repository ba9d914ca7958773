// Finds the printable text in 64-byte windows of output: which bytes start whole, valid,
// printable UTF-8 characters, for all bytes of a window at once. SSE2 everywhere, AVX-512 where
// the processor has it, picked at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm::detail {

constexpr std::size_t kTextWindow = 64;

// A window's bytes by class, bit k for byte k.
struct TextWindowBits {
    std::uint64_t continuation = 0; // 0x80–0xBF
    std::uint64_t lead2 = 0;        // 0xC0 and above: two bytes or more
    std::uint64_t lead3 = 0;        // 0xE0 and above
    std::uint64_t lead4 = 0;        // 0xF0 and above
    std::uint64_t stop = 0;         // controls, DEL and leads of no valid sequence end the text
    std::uint64_t wrong = 0;        // second bytes out of range for their lead
};

// Bit k set where byte k starts a whole, valid, printable character or ends the last of them;
// the character that starts at the highest set bit is not included.
inline std::uint64_t validStarts(const TextWindowBits& w) {
    // Where continuation bytes are expected and where they are: a difference breaks the
    // character it falls in, or the one before it when it falls on a start. Bytes of the last
    // character that run past the window drop out here; it is not included anyway.
    const std::uint64_t broken =
        ((w.lead2 << 1 | w.lead3 << 2 | w.lead4 << 3) ^ w.continuation) | w.wrong;
    // Keep the starts before the first break, and those up to the first stop.
    const std::uint64_t keep = ((broken & (0 - broken)) - 1) & (((w.stop & (0 - w.stop)) << 1) - 1);
    return ~w.continuation & keep;
}

#if defined(__SSE2__)
// The classes of the 64 bytes at `p`; the byte before `p` is read too.
inline TextWindowBits textWindowBitsSse2(const std::uint8_t* p) {
    // Compared as signed bytes: the bytes from 0x80 on are negative.
    const auto bytes = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
    TextWindowBits w;
    for (std::size_t part = 0; part < kTextWindow / 16; ++part) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        // The byte before each: the window starts after at least one byte of the block.
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part - 1));
        const __m128i high = _mm_cmplt_epi8(b, _mm_setzero_si128());
        const __m128i l2 = _mm_and_si128(high, _mm_cmpgt_epi8(b, bytes(0xBF)));
        const __m128i l3 = _mm_and_si128(high, _mm_cmpgt_epi8(b, bytes(0xDF)));
        const __m128i l4 = _mm_and_si128(high, _mm_cmpgt_epi8(b, bytes(0xEF)));
        const __m128i control = _mm_or_si128(_mm_andnot_si128(high, _mm_cmplt_epi8(b, bytes(0x20))),
                                             _mm_cmpeq_epi8(b, bytes(0x7F)));
        const __m128i badLead = _mm_or_si128(_mm_andnot_si128(_mm_cmpgt_epi8(b, bytes(0xC1)), l2),
                                             _mm_and_si128(high, _mm_cmpgt_epi8(b, bytes(0xF4))));
        // Overlong (E0 80–9F, F0 80–8F), surrogates (ED A0–BF), beyond U+10FFFF (F4 90–BF).
        const __m128i outOfRange = _mm_or_si128(
            _mm_or_si128(
                _mm_and_si128(_mm_cmpeq_epi8(before, bytes(0xE0)), _mm_cmplt_epi8(b, bytes(0xA0))),
                _mm_and_si128(_mm_cmpeq_epi8(before, bytes(0xED)), _mm_cmpgt_epi8(b, bytes(0x9F)))),
            _mm_or_si128(
                _mm_and_si128(_mm_cmpeq_epi8(before, bytes(0xF0)), _mm_cmplt_epi8(b, bytes(0x90))),
                _mm_and_si128(_mm_cmpeq_epi8(before, bytes(0xF4)),
                              _mm_cmpgt_epi8(b, bytes(0x8F)))));
        const auto bits = [&](__m128i m) {
            return std::uint64_t(std::uint16_t(_mm_movemask_epi8(m))) << (16 * part);
        };
        w.continuation |= bits(_mm_cmplt_epi8(b, bytes(0xC0)));
        w.lead2 |= bits(l2);
        w.lead3 |= bits(l3);
        w.lead4 |= bits(l4);
        w.stop |= bits(_mm_or_si128(control, badLead));
        w.wrong |= bits(outOfRange);
    }
    return w;
}

// validStarts of the window at `p` with AVX-512, where kTextScanHasAvx512 (else the SSE2 way).
std::uint64_t validCharacterStartsAvx512(const std::uint8_t* p);
extern const bool kTextScanHasAvx512;

// validStarts of the 64 bytes at `p`; the byte before `p` is read too.
inline std::uint64_t validCharacterStarts(const std::uint8_t* p) {
    if (kTextScanHasAvx512) {
        return validCharacterStartsAvx512(p);
    }
    return validStarts(textWindowBitsSse2(p));
}
#endif

} // namespace vornterm::detail
