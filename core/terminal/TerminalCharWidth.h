// How many columns a character takes, counted exactly as the C library's wcwidth counts under
// C.UTF-8: programs lay out their screens with that count, so the screen model must agree.
#pragma once

#include <array>
#include <cstdint>

namespace vornterm {

namespace detail {
// Generated from the C library (TerminalCharWidthTable.cpp): a block number for every 256 code
// points, and per block two bits a code point (0 one column, 1 none, 2 two, 3 not printable).
extern const std::uint8_t kCharWidthBlockOf[0x110000 / 256];
extern const std::uint8_t kCharWidthBlocks[][64];
// Below U+40000, where nearly all text is: the cells (0, 1 or 2) of every code point, two bits
// each, as printableCharWidth counts them.
constexpr char32_t kCharCellsLimit = 0x40000;
extern const std::array<std::uint8_t, kCharCellsLimit / 4> kCharCellsBelow;

inline unsigned charWidthCode(char32_t c) {
    const std::uint8_t* block = kCharWidthBlocks[kCharWidthBlockOf[c >> 8]];
    return (block[(c & 0xFF) >> 2] >> (2 * (c & 3))) & 3u;
}
} // namespace detail

// wcwidth itself: 0, 1, 2, or -1 for what the C library does not count as printable (controls,
// surrogates, unassigned code points).
inline int systemCharWidth(char32_t c) {
    if (c > 0x10FFFF) {
        return -1;
    }
    static constexpr int kWidths[4] = {1, 0, 2, -1};
    return kWidths[detail::charWidthCode(c)];
}

// Cells a printed character takes: 0 (joins the character before it), 1 or 2. What wcwidth does
// not count as printable still takes one cell, as readline and ncurses assume.
inline int terminalCharWidth(char32_t c) {
    if (c < 0x300) {
        return 1; // no combining or wide characters below the combining diacritics
    }
    if (c > 0x10FFFF) {
        return 1;
    }
    static constexpr int kCells[4] = {1, 0, 2, 1};
    return kCells[detail::charWidthCode(c)];
}

// terminalCharWidth for a character from U+0020 on: one load below U+40000, and no branch on the
// kind of character there, which text mixing scripts would mispredict again and again. Past
// U+10FFFF it counts U+10FFFF, which is not printable either.
inline int printableCharWidth(char32_t c) {
    if (c >= detail::kCharCellsLimit) [[unlikely]] {
        constexpr unsigned kCellsByCode = 1u | 0u << 2 | 2u << 4 | 1u << 6;
        return int(kCellsByCode >> (2 * detail::charWidthCode(c < 0x10FFFF ? c : 0x10FFFF)) & 3u);
    }
    return int(detail::kCharCellsBelow[c >> 2] >> (2 * (c & 3)) & 3u);
}

} // namespace vornterm
