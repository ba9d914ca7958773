// Storage for the cells of scrollback rows: handed out in order from a few large blocks, and
// reused whole once the rows stored in it are gone.
#pragma once

#include "core/terminal/TerminalCellPacking.h"
#include "core/terminal/TerminalRow.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vornterm::detail {

class TerminalCellArena {
public:
    // Room for `count` cells, valid until recycle().
    PackedCell* allocate(int count) {
        if (count <= m_room) {
            PackedCell* cells = m_next;
            m_next += count;
            m_room -= count;
            return cells;
        }
        return allocateInNextBlock(count);
    }
    // Every block has this many cells more than it hands out, so that whole vector stores may
    // run past the end of the last cells handed out.
    static constexpr int kSlackCells = 4;
    // Returns the last `count` cells handed out.
    void giveBack(int count) {
        m_next -= count;
        m_room += count;
    }
    // Starts over from the first block; everything handed out before is given up.
    void recycle() {
        m_nextBlock = 0;
        m_next = nullptr;
        m_room = kNoBlock;
    }

private:
    static constexpr int kBlockCells = 8192;
    struct Block {
        std::unique_ptr<PackedCell[]> cells;
        int size = 0;
    };
    PackedCell* allocateInNextBlock(int count);

    std::vector<Block> m_blocks;
    std::size_t m_nextBlock = 0;
    PackedCell* m_next = nullptr;
    // Before the first block even an empty allocation goes the long way: it gets a pointer that
    // vector stores may write through.
    static constexpr int kNoBlock = -1;
    int m_room = kNoBlock;
};

} // namespace vornterm::detail

namespace vornterm {

// Inline here, where the arena is complete: every line entering the scrollback comes through.
void TerminalRow::freeze(const TerminalRow& source, detail::TerminalCellArena& arena) {
    if (source.m_palette.empty() && !source.m_narrow && freezeNarrow(source, arena)) {
        return;
    }
    freezeWide(source, arena);
}

bool TerminalRow::freezeNarrow(const TerminalRow& source, detail::TerminalCellArena& arena) {
    const int count = source.m_stored;
    const int narrowCount = int((unsigned(count) + 3) >> 2); // four bytes to a cell
    PackedCell* storage = arena.allocate(narrowCount);
    auto* bytes = reinterpret_cast<std::uint8_t*>(storage);
#if defined(__SSE2__)
    static_assert(detail::kShortPackCells <= 4 * detail::TerminalCellArena::kSlackCells);
    const bool fits =
        count <= int(detail::kShortPackCells) && source.m_capacity >= int(detail::kShortPackCells)
            ? detail::packNarrowShort(source.m_cells.get(), std::size_t(count), bytes)
            : detail::packNarrow(source.m_cells.get(), std::size_t(count), bytes);
#else
    const bool fits = detail::packNarrow(source.m_cells.get(), std::size_t(count), bytes);
#endif
    if (!fits) {
        arena.giveBack(narrowCount);
        return false;
    }
    m_cells = CellPointer(storage, detail::CellRelease{false});
    m_narrow = true;
    m_stored = count;
    m_capacity = 0;
    m_width = source.m_width;
    m_palette.clear();
    m_paletteFilter = 0;
    return true;
}

} // namespace vornterm
