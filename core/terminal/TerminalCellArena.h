// Storage for the cells of scrollback rows: handed out in order from a few large blocks, and
// reused whole once the rows stored in it are gone.
#pragma once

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
    // Returns the last `count` cells handed out.
    void giveBack(int count) {
        m_next -= count;
        m_room += count;
    }
    // Starts over from the first block; everything handed out before is given up.
    void recycle() {
        m_nextBlock = 0;
        m_next = nullptr;
        m_room = 0;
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
    int m_room = 0;
};

} // namespace vornterm::detail
