// Block handling of the scrollback's cell storage.
#include "core/terminal/TerminalCellArena.h"

#include <algorithm>

namespace vornterm::detail {

PackedCell* TerminalCellArena::allocateInNextBlock(int count, int reach) {
    // A recycled arena may hold blocks too small for a wide row: those are skipped.
    while (m_nextBlock < m_blocks.size() && m_blocks[m_nextBlock].size < reach) {
        ++m_nextBlock;
    }
    if (m_nextBlock == m_blocks.size()) {
        const int size = std::max(reach, kBlockCells);
        m_blocks.push_back(
            Block{std::unique_ptr<PackedCell[]>(new PackedCell[std::size_t(size)]), size});
    }
    Block& block = m_blocks[m_nextBlock++];
    m_next = block.cells.get() + count;
    m_room = block.size - count;
    return block.cells.get();
}

} // namespace vornterm::detail
