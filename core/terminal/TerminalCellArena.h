// Storage for the cells of scrollback rows: handed out in order from a few large blocks, and
// reused whole once the rows stored in it are gone.
#pragma once

#include "core/terminal/TerminalCellPacking.h"
#include "core/terminal/TerminalRow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace vornterm::detail {

class TerminalCellArena {
public:
    // Room for `count` cells, valid until recycle(). `reach` cells (at least `count`) may be
    // written, so that whole vector stores may run past the cells handed out; what lies past
    // them is handed out next.
    PackedCell* allocate(int count, int reach) {
        if (reach <= m_room) {
            PackedCell* cells = m_next;
            m_next += count;
            m_room -= count;
            return cells;
        }
        return allocateInNextBlock(count, reach);
    }
    PackedCell* allocate(int count) { return allocate(count, count); }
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
    PackedCell* allocateInNextBlock(int count, int reach);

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

namespace detail {
// Copies a fixed number of bytes, the first `cells` cells' worth of them handed out.
template <int kBytes>
[[gnu::always_inline]] inline PackedCell* copyWhole(TerminalCellArena& arena, int cells,
                                                    const std::uint8_t* bytes) {
    PackedCell* storage = arena.allocate(cells, kBytes / int(sizeof(PackedCell)));
    std::memcpy(storage, bytes, kBytes);
    return storage;
}
} // namespace detail

// Inline here, where the arena is complete.
PackedCell* TerminalRow::copyBytes(detail::TerminalCellArena& arena) const {
    const unsigned count = unsigned(m_stored);
    const int cells = int((count + 3) >> 2); // four bytes to a cell
    const std::uint8_t* bytes = narrowCells();
    const int capacity = narrowCapacity();
    // Copies of a fixed length, chosen by the width of the screen rather than of the line, so
    // that no branch here mispredicts from one line to the next.
    PackedCell* storage;
    if (count <= 16 && capacity >= 16) {
        storage = detail::copyWhole<16>(arena, cells, bytes); // short lines, whatever the width
    } else if (m_width <= 64 && capacity >= 64) {
        storage = detail::copyWhole<64>(arena, cells, bytes);
    } else if (m_width <= 128 && capacity >= 128) {
        storage = detail::copyWhole<128>(arena, cells, bytes);
    } else {
        storage = arena.allocate(cells);
        if (count > 0) {
            std::memcpy(storage, bytes, count);
        }
    }
    return storage;
}

} // namespace vornterm
