// Narrow packing of cells: a portable SSE2 version and a masked AVX-512 one picked at run time.
#include "core/terminal/TerminalCellPacking.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORNTERM_PACK_AVX512 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm::detail {

bool packNarrowPortable(const PackedCell* cells, std::size_t count, std::uint8_t* bytes) {
#if defined(__SSE2__)
    if (count >= 16) {
        // Sixteen cells per step: saturating packs are exact for values below 0x100, and
        // whether every cell is is known from the OR of them all.
        __m128i seen = _mm_setzero_si128();
        const auto packSixteen = [&](std::size_t at) {
            const auto* from = reinterpret_cast<const __m128i*>(cells + at);
            const __m128i a = _mm_loadu_si128(from);
            const __m128i b = _mm_loadu_si128(from + 1);
            const __m128i c = _mm_loadu_si128(from + 2);
            const __m128i d = _mm_loadu_si128(from + 3);
            seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), packed);
        };
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            packSixteen(i);
        }
        if (i < count) {
            packSixteen(count - 16); // the tail, overlapping cells already packed
        }
        seen = _mm_or_si128(seen, _mm_srli_si128(seen, 8));
        seen = _mm_or_si128(seen, _mm_srli_si128(seen, 4));
        return std::uint32_t(_mm_cvtsi128_si32(seen)) < 0x100;
    }
#endif
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < count; ++i) {
        any |= cells[i].bits;
        bytes[i] = std::uint8_t(cells[i].bits);
    }
    return any < 0x100;
}

#if defined(VORNTERM_PACK_AVX512)

namespace {

// Packs the cells from `at` on, at most sixteen, and says which of them do not fit a byte.
[[gnu::target("avx512f,bmi2"), gnu::always_inline]] inline __mmask16
packSixteenMasked(const PackedCell* cells, std::size_t count, std::uint8_t* bytes, std::size_t at) {
    auto left = unsigned(std::max(std::min(count, at + 16), at) - at);
    // Opaque to the optimiser, which would otherwise branch around the steps a line does not
    // reach, bringing back the mispredictions.
    __asm__("" : "+r"(left));
    const auto mask = __mmask16(_bzhi_u32(0xFFFF, left));
    // Steps past the row may point past its cells (or off no cells at all): their masks are empty,
    // so nothing there is touched, and the addresses are reckoned as integers, not pointers.
    const auto address = [at](const void* base, std::size_t size) {
        return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(base) + at * size);
    };
    const __m512i v = _mm512_maskz_loadu_epi32(mask, address(cells, sizeof(PackedCell)));
    _mm512_mask_cvtusepi32_storeu_epi8(address(bytes, 1), mask, v);
    return _mm512_mask_cmpgt_epu32_mask(mask, v, _mm512_set1_epi32(0xFF));
}

} // namespace

// Sixteen cells a step with masked loads and stores, so the tail costs nothing extra. Lines of up
// to 64 cells, most of them, take four steps whatever their length: a loop ending at a different
// step for each line would cost a mispredicted branch per line.
[[gnu::target("avx512f,bmi2")]] bool packNarrowAvx512(const PackedCell* cells, std::size_t count,
                                                      std::uint8_t* bytes) {
    unsigned wide =
        packSixteenMasked(cells, count, bytes, 0) | packSixteenMasked(cells, count, bytes, 16) |
        packSixteenMasked(cells, count, bytes, 32) | packSixteenMasked(cells, count, bytes, 48);
    for (std::size_t at = 64; at < count; at += 16) {
        wide |= packSixteenMasked(cells, count, bytes, at);
    }
    return wide == 0;
}

namespace {
const bool kHasAvx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
} // namespace

bool hasAvx512Packing() {
    return kHasAvx512;
}

bool packNarrow(const PackedCell* cells, std::size_t count, std::uint8_t* bytes) {
    if (kHasAvx512) {
        return packNarrowAvx512(cells, count, bytes);
    }
    return packNarrowPortable(cells, count, bytes);
}

#else

bool packNarrowAvx512(const PackedCell* cells, std::size_t count, std::uint8_t* bytes) {
    return packNarrowPortable(cells, count, bytes);
}

bool hasAvx512Packing() {
    return false;
}

bool packNarrow(const PackedCell* cells, std::size_t count, std::uint8_t* bytes) {
    return packNarrowPortable(cells, count, bytes);
}

#endif

} // namespace vornterm::detail
