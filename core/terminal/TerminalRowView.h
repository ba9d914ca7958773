// A read-only look at one row's cells, wherever they are kept.
#pragma once

#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalCharWidth.h"
#include "core/terminal/TerminalClusters.h"

#include <cstdint>
#include <string>

namespace vornterm {

// A Unicode scalar in the low 21 bits and a slot of the row's palette in the high 11 bits.
// Slot 0 is the default rendition and is stored nowhere. The values above U+10FFFF mark the right
// half of a wide character and name interned clusters (TerminalClusters.h).
struct PackedCell {
    static constexpr std::uint32_t kScalarBits = 21;
    static constexpr std::uint32_t kScalarMask = (1u << kScalarBits) - 1;
    static constexpr std::uint32_t kMaxSlot = (1u << (32 - kScalarBits)) - 1;

    std::uint32_t bits; // left uninitialised on purpose: rows allocate their cells unfilled

    static constexpr PackedCell make(char32_t scalar, std::uint32_t slot) {
        return PackedCell{(std::uint32_t(scalar) & kScalarMask) | (slot << kScalarBits)};
    }
    constexpr char32_t scalar() const { return char32_t(bits & kScalarMask); }
    constexpr std::uint32_t slot() const { return bits >> kScalarBits; }
    friend constexpr bool operator==(PackedCell, PackedCell) = default;
};

static_assert(sizeof(PackedCell) == 4);

inline constexpr PackedCell kBlankPackedCell = PackedCell::make(U' ', 0);

// The cells of a screen row, or of a line the scrollback keeps. Valid while what it looks at
// is: the row, or the snapshot or emulator it came from.
//
// Only a prefix of the cells is stored: every cell past it is a blank (a space with the default
// rendition). A narrow row's cells are one byte each: Latin-1 scalars with the default
// rendition.
class TerminalRowView {
public:
    TerminalRowView() = default;
    // Narrow cells.
    TerminalRowView(const std::uint8_t* bytes, int stored, int width)
        : m_cells(bytes)
        , m_stored(stored)
        , m_width(width) {}
    // Four-byte cells; slot s of a cell names palette[s - 1].
    TerminalRowView(const PackedCell* cells, int stored, int width,
                    const TerminalCellAttributes* palette, int paletteSize)
        : m_cells(cells)
        , m_palette(palette)
        , m_stored(stored)
        , m_width(width)
        , m_paletteSize(paletteSize)
        , m_narrow(false) {}

    int size() const { return m_width; }
    // Cells from storedCount() up to size() are blanks.
    int storedCount() const { return m_stored; }
    bool isNarrow() const { return m_narrow; }
    int paletteSize() const { return m_paletteSize; }
    PackedCell packed(int col) const {
        if (col >= m_stored) {
            return kBlankPackedCell;
        }
        return m_narrow ? PackedCell{bytes()[col]} : cells()[col];
    }
    // The first scalar of the cell's character; U+0020 for the right half of a wide character.
    char32_t scalar(int col) const {
        const char32_t value = packed(col).scalar();
        return value < kWideContinuation ? value : TerminalClusters::base(value);
    }
    // The right half of a wide character: drawn by the cell before it, selected and searched
    // with it.
    bool isContinuation(int col) const { return packed(col).scalar() == kWideContinuation; }
    // Columns the cell's character takes: 2 for the left cell of a wide character, 0 for its
    // right half, else 1.
    int cellWidth(int col) const {
        const char32_t value = packed(col).scalar();
        if (value == kWideContinuation) {
            return 0;
        }
        return terminalCharWidth(TerminalClusters::base(value)) == 2 ? 2 : 1;
    }
    // The cell's whole character as UTF-8: its base and any combining marks, variation selectors
    // or joined characters; empty for the right half of a wide character.
    std::string cluster(int col) const {
        std::string out;
        TerminalClusters::appendUtf8(out, packed(col).scalar());
        return out;
    }
    const TerminalCellAttributes& attributes(int col) const {
        return attributesForSlot(packed(col).slot());
    }
    TerminalCell cell(int col) const;
    const TerminalCellAttributes& attributesForSlot(std::uint32_t slot) const;
    // The characters in order (a wide character once, with its marks) with trailing U+0020
    // removed.
    std::string text() const;
    // True when every cell is a space on the default background: such a row counts as empty
    // when a shrinking screen gives up its bottom rows.
    bool isEmptyForResize() const;

    // The stored cells: bytes when narrow, else four-byte cells.
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(m_cells); }
    const PackedCell* cells() const { return static_cast<const PackedCell*>(m_cells); }
    const TerminalCellAttributes* palette() const { return m_palette; }

private:
    const void* m_cells = nullptr;
    const TerminalCellAttributes* m_palette = nullptr;
    int m_stored = 0;
    int m_width = 0;
    int m_paletteSize = 0;
    bool m_narrow = true;
};

} // namespace vornterm
