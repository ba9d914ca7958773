// Packing a row's four-byte cells into one byte each, for rows entering the scrollback.
#pragma once

#include "core/terminal/TerminalRow.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm::detail {

// Writes the low byte of `count` cells and says whether every cell fitted in it (a Latin-1
// scalar with the default rendition); when not, the bytes written are garbage. Uses the widest
// vector instructions the processor has.
bool packNarrow(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);

// The variants behind packNarrow, for comparing them with each other.
bool packNarrowPortable(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);
// Only callable when hasAvx512Packing() is true.
bool packNarrowAvx512(const PackedCell* cells, std::size_t count, std::uint8_t* bytes);
bool hasAvx512Packing();

#if defined(__SSE2__)
inline constexpr std::size_t kShortPackCells = 16;

// packNarrow for at most sixteen cells, inline: most lines entering the scrollback are short,
// and a call costs them more than the packing. Reads sixteen cells and writes sixteen bytes,
// so both must be there; only the first `count` are meaningful.
inline bool packNarrowShort(const PackedCell* cells, std::size_t count, std::uint8_t* bytes) {
    const auto* from = reinterpret_cast<const __m128i*>(cells);
    const __m128i a = _mm_loadu_si128(from);
    const __m128i b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2);
    const __m128i d = _mm_loadu_si128(from + 3);
    // A cell fits when nothing is set above its low byte.
    const auto high = [](__m128i v) { return _mm_srli_epi32(v, 8); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i fit = _mm_packs_epi16(
        _mm_packs_epi32(_mm_cmpeq_epi32(high(a), zero), _mm_cmpeq_epi32(high(b), zero)),
        _mm_packs_epi32(_mm_cmpeq_epi32(high(c), zero), _mm_cmpeq_epi32(high(d), zero)));
    const unsigned used = (1u << count) - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    return (unsigned(_mm_movemask_epi8(fit)) & used) == used;
}
#endif

} // namespace vornterm::detail
