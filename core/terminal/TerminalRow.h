// One screen or scrollback row: packed 4-byte cells and a small per-row palette of renditions.
#pragma once

#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalRowView.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vornterm {

namespace detail {
class TerminalCellArena;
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
    // A row of its own holding a copy of the cells `other` looks at.
    explicit TerminalRow(TerminalRowView other) { assignCopy(other); }
    TerminalRow& operator=(const TerminalRow& other) {
        if (this != &other) {
            assignCopy(other);
        }
        return *this;
    }
    TerminalRow(TerminalRow&&) noexcept = default;
    TerminalRow& operator=(TerminalRow&&) noexcept = default;

    int size() const { return m_width; }
    TerminalRowView view() const {
        return m_narrow ? TerminalRowView(narrowCells(), m_stored, m_width)
                        : TerminalRowView(m_cells.get(), m_stored, m_width, m_palette.data(),
                                          int(m_palette.size()));
    }
    // Reading a row is reading its view: functions that only read take a TerminalRowView.
    operator TerminalRowView() const { return view(); }
    TerminalCell cell(int col) const { return view().cell(col); }
    char32_t scalar(int col) const { return view().scalar(col); }
    bool isContinuation(int col) const { return view().isContinuation(col); }
    int cellWidth(int col) const { return view().cellWidth(col); }
    std::string cluster(int col) const { return view().cluster(col); }
    const TerminalCellAttributes& attributes(int col) const { return view().attributes(col); }
    PackedCell packed(int col) const { return view().packed(col); }
    const TerminalCellAttributes& attributesForSlot(std::uint32_t slot) const {
        return view().attributesForSlot(slot);
    }
    std::string text() const { return view().text(); }
    // Cells from storedCount() up to size() are blanks.
    int storedCount() const { return m_stored; }
    int paletteSize() const { return int(m_palette.size()); }
    bool isEmptyForResize() const { return view().isEmptyForResize(); }

    bool isNarrow() const { return m_narrow; }

    // --- Storing into the scrollback, which keeps a row's cells in its own arena ---
    // A copy of a narrow row's bytes. Inline into the line feed: every plain line entering the
    // scrollback comes through.
    [[gnu::always_inline]] inline PackedCell* copyBytes(detail::TerminalCellArena& arena) const;
    // For a wide row without a palette whose cells all fit a byte: its cells as bytes. Null
    // (and nothing kept) otherwise.
    PackedCell* packBytes(detail::TerminalCellArena& arena) const;
    // True when the palette holds many more renditions than the cells can use, as a row that
    // was written over again and again may: compactPalette() first spares storing them.
    bool hasStalePalette() const {
        return m_palette.size() > kMaxStoredPalette && m_palette.size() > std::size_t(m_stored / 2);
    }

    // --- Mutation (emulator only, on an unshared row) ---
    void assignBlank(int cols);
    void assignCopy(const TerminalRow& other);
    void assignCopy(TerminalRowView other);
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
    // Blanks half a wide character left at the boundary before column `col` (a left half at
    // col - 1 whose right half is gone, or a right half at col whose left half is gone), keeping
    // its rendition. Edits call it at both ends of what they changed.
    void repairWideBoundary(int col) {
        if (m_narrow) {
            return; // narrow rows hold Latin-1 only: no wide characters
        }
        const bool continuationHere =
            col < m_stored && m_cells[std::size_t(col)].scalar() == kWideContinuation;
        // Every wide character is at or above U+1100.
        const bool wideBefore =
            col > 0 && col - 1 < m_stored && m_cells[std::size_t(col - 1)].scalar() >= 0x1100;
        if (continuationHere || wideBefore) {
            repairWideBoundarySlow(col);
        }
    }
    // repairWideBoundary at both ends of [from, to), just written with Latin-1 characters (to >
    // from): the run's own cells are no half of a wide character, so only the cell before it
    // and the one after it need looking at.
    void repairAroundNarrowRun(int from, int to) {
        if (m_narrow) {
            return;
        }
        if (from > 0 && m_cells[std::size_t(from - 1)].scalar() >= 0x1100) {
            repairWideBoundarySlow(from);
        }
        if (to < m_stored && m_cells[std::size_t(to)].scalar() == kWideContinuation) {
            repairWideBoundarySlow(to);
        }
    }
    void fitTo(int cols);
    void insertCells(int col, int count, PackedCell fillCell);
    void deleteCells(int col, int count, PackedCell fillCell);
    // Drops palette entries no cell uses any more.
    void compactPalette();

private:
    static constexpr std::size_t kMaxStoredPalette = 16;
    const std::uint8_t* narrowCells() const {
        return reinterpret_cast<const std::uint8_t*>(m_cells.get());
    }
    std::uint8_t* narrowBytes() { return reinterpret_cast<std::uint8_t*>(m_cells.get()); }
    // Bytes a narrow row may store without growing.
    int narrowCapacity() const { return m_capacity * int(sizeof(PackedCell)); }
    static bool fitsNarrow(PackedCell cell) { return cell.bits < 0x100; }
    void extendNarrow(int from, int to);
    void repairWideBoundarySlow(int col);
    std::uint8_t* writableNarrow(int from, int to);
    // Turns a narrow row's bytes into four-byte cells.
    void widen();
    // Cells, stored count, width and form of `other`; the palette is left to the caller.
    void copyCells(TerminalRowView other);
    static std::uint64_t filterBit(const TerminalCellAttributes& attributes);
    void rebuildPaletteFilter();
    void extend(int from, int to);
    void reserve(int cells);

    using CellPointer = std::unique_ptr<PackedCell[]>;

    CellPointer m_cells; // m_capacity cells (or four times as many bytes), m_stored in use
    std::vector<TerminalCellAttributes> m_palette; // slot s lives at m_palette[s - 1]
    // One bit per hash bucket of the palette's entries: a rendition whose bit is clear is new,
    // so coloured output adding a fresh colour to each word skips the scan.
    std::uint64_t m_paletteFilter = 0;
    int m_stored = 0;
    int m_capacity = 0; // cells of storage, whichever way they are used
    int m_width = 0;
    bool m_narrow = true; // one byte per cell: the scalar, default rendition
};

using TerminalRowPointer = std::shared_ptr<TerminalRow>;
using TerminalRowList = std::vector<TerminalRowPointer>;

} // namespace vornterm
