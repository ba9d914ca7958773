// One screen or scrollback row: packed 4-byte cells and a small per-row palette of renditions.
#pragma once

#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalCellAttributes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vornterm {

// A Unicode scalar in the low 21 bits and a slot of the row's palette in the high 11 bits.
// Slot 0 is the default rendition and is stored nowhere.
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

namespace detail {
class TerminalCellArena;

// Deletes a row's cells unless they live in storage someone else owns (frozen rows).
struct CellRelease {
    bool owned = true;
    void operator()(PackedCell* cells) const {
        if (owned) {
            delete[] cells;
        }
    }
};
} // namespace detail

// Rows are shared between the emulator and its snapshots. Readers only ever see a const row; the
// emulator calls the mutating members only on a row it holds the sole reference to.
//
// Only a prefix of the cells is stored: every cell past it is a blank (a space with the default
// rendition). Most lines are shorter than the screen, so this saves both memory in the scrollback
// and the cost of writing a full row for every new line.
//
// A row is narrow while every stored cell is a Latin-1 scalar with the default rendition: its
// cells are then one byte each. Plain output is written as bytes and a plain line enters the
// scrollback as one block copy; the first other write widens the row to four-byte cells.
class TerminalRow {
public:
    TerminalRow() = default;
    explicit TerminalRow(int cols)
        : m_width(cols < 0 ? 0 : cols) {}
    TerminalRow(const TerminalRow& other) { assignCopy(other); }
    TerminalRow& operator=(const TerminalRow& other) {
        if (this != &other) {
            assignCopy(other);
        }
        return *this;
    }
    TerminalRow(TerminalRow&&) noexcept = default;
    TerminalRow& operator=(TerminalRow&&) noexcept = default;

    int size() const { return m_width; }
    TerminalCell cell(int col) const { return TerminalCell(scalar(col), attributes(col)); }
    char32_t scalar(int col) const { return packed(col).scalar(); }
    const TerminalCellAttributes& attributes(int col) const {
        return attributesForSlot(packed(col).slot());
    }
    PackedCell packed(int col) const {
        if (col >= m_stored) {
            return kBlankPackedCell;
        }
        return m_narrow ? PackedCell{narrowCells()[col]} : m_cells[std::size_t(col)];
    }
    const TerminalCellAttributes& attributesForSlot(std::uint32_t slot) const;
    // The characters in order with trailing U+0020 removed.
    std::string text() const;
    // Cells from storedCount() up to size() are blanks.
    int storedCount() const { return m_stored; }
    int paletteSize() const { return int(m_palette.size()); }

    // True when every cell is a space on the default background: such a row counts as empty
    // when a shrinking screen gives up its bottom rows.
    bool isEmptyForResize() const;

    bool isNarrow() const { return m_narrow; }

    // --- Mutation (emulator only, on an unshared row) ---
    // Becomes a copy of `source` whose cells live in `arena`: scrollback rows are packed this
    // way, and only read from then on. Rows of default-rendition Latin-1 text, most of any
    // scrollback, take one byte per cell.
    [[gnu::always_inline]] inline void freeze(const TerminalRow& source,
                                              detail::TerminalCellArena& arena);
    void assignBlank(int cols);
    void assignCopy(const TerminalRow& other);
    // The palette slot for a rendition, adding it when new. Adding may compact the palette, which
    // renumbers slots, so callers ask for the slot before writing a run of cells.
    std::uint32_t slotFor(const TerminalCellAttributes& attributes);
    // Cells [from, to) ready to be overwritten: the caller writes every one of them, so cells new
    // to the stored prefix are not filled first. Returns the cell at `from`.
    PackedCell* overwrite(int from, int to) {
        if (m_narrow) {
            if (m_stored == 0) {
                m_narrow = false; // nothing to convert, as for a line that starts in colour
            } else {
                widen();
            }
        }
        if (to > m_stored) {
            if (from == m_stored && to <= m_capacity) {
                m_stored = to; // appending within the cells already there: the usual print
            } else {
                extend(from, to);
            }
        }
        return m_cells.get() + from;
    }
    // overwrite() for a narrow row written with Latin-1 scalars of the default rendition: the
    // cells as bytes, and the row stays narrow.
    std::uint8_t* overwriteNarrow(int from, int to) {
        if (to > m_stored) {
            if (from == m_stored && to <= narrowCapacity()) {
                m_stored = to;
            } else {
                extendNarrow(from, to);
            }
        }
        return narrowBytes() + from;
    }
    // Cells [from, to) writable with their present contents (blanks past the stored prefix).
    PackedCell* writable(int from, int to);
    void set(int col, PackedCell cell) {
        if (m_narrow && fitsNarrow(cell)) {
            *overwriteNarrow(col, col + 1) = std::uint8_t(cell.bits);
        } else {
            *overwrite(col, col + 1) = cell;
        }
    }
    void fill(int from, int to, PackedCell cell);
    void fitTo(int cols);
    void insertCells(int col, int count, PackedCell fillCell);
    void deleteCells(int col, int count, PackedCell fillCell);
    // Drops palette entries no cell uses any more.
    void compactPalette();

private:
    static constexpr std::size_t kMaxStoredPalette = 16;
    // Drops unused palette entries of a row that accumulated many more than its cells can use,
    // as it enters the scrollback.
    void trimForStorage() {
        if (m_palette.size() > kMaxStoredPalette && m_palette.size() > std::size_t(m_stored / 2)) {
            compactPalette();
        }
    }
    const std::uint8_t* narrowCells() const {
        return reinterpret_cast<const std::uint8_t*>(m_cells.get());
    }
    std::uint8_t* narrowBytes() { return reinterpret_cast<std::uint8_t*>(m_cells.get()); }
    // Bytes a narrow row may store without growing (none in borrowed storage).
    int narrowCapacity() const { return m_capacity * int(sizeof(PackedCell)); }
    static bool fitsNarrow(PackedCell cell) { return cell.bits < 0x100; }
    void extendNarrow(int from, int to);
    std::uint8_t* writableNarrow(int from, int to);
    // Turns a narrow row's bytes into four-byte cells.
    void widen();
    void copyWide(PackedCell* storage) const;
    [[gnu::always_inline]] inline void freezeBytes(const TerminalRow& source,
                                                   detail::TerminalCellArena& arena);
    inline bool freezeNarrow(const TerminalRow& source, detail::TerminalCellArena& arena);
    void freezeWide(const TerminalRow& source, detail::TerminalCellArena& arena);
    static std::uint64_t filterBit(const TerminalCellAttributes& attributes);
    void rebuildPaletteFilter();
    void extend(int from, int to);
    void reserve(int cells);

    using CellPointer = std::unique_ptr<PackedCell[], detail::CellRelease>;

    CellPointer m_cells; // m_capacity cells (or four times as many bytes), m_stored in use
    std::vector<TerminalCellAttributes> m_palette; // slot s lives at m_palette[s - 1]
    // One bit per hash bucket of the palette's entries: a rendition whose bit is clear is new,
    // so coloured output adding a fresh colour to each word skips the scan.
    std::uint64_t m_paletteFilter = 0;
    int m_stored = 0;
    int m_capacity = 0; // cells of owned storage, whichever way they are used
    int m_width = 0;
    bool m_narrow = true; // one byte per cell: the scalar, default rendition
};

using TerminalRowPointer = std::shared_ptr<TerminalRow>;
using TerminalRowList = std::vector<TerminalRowPointer>;

} // namespace vornterm
