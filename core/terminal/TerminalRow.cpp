// Packed row storage: the stored prefix, palette lookup and compaction, and the cell edits the
// emulator needs.
#include "core/terminal/TerminalRow.h"

#include "core/terminal/TerminalCellArena.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm {
namespace {

constexpr TerminalCellAttributes kDefaultAttributes{};

// Compact well before the hard slot limit, so stale renditions of overwritten cells never pile
// up: after a compaction at most `cols` slots remain, so the next one is at least that far away.
std::size_t compactionThreshold(std::size_t cols) {
    return std::min<std::size_t>(PackedCell::kMaxSlot, std::max<std::size_t>(2 * cols, 64));
}

// A coloured line rarely needs more renditions than this: one allocation instead of several.
constexpr std::size_t kInitialPaletteCapacity = 16;

} // namespace

void TerminalRow::reserve(int cells) {
    if (cells <= m_capacity) {
        return;
    }
    CellPointer grown(new PackedCell[std::size_t(cells)]);
    if (m_narrow) {
        if (m_stored > 0) {
            std::memcpy(grown.get(), narrowCells(), std::size_t(m_stored));
        }
    } else {
        std::copy_n(m_cells.get(), m_stored, grown.get());
    }
    m_cells = std::move(grown);
    m_capacity = cells;
}

void TerminalRow::extend(int from, int to) {
    // Grow once to the full width rather than run by run.
    reserve(std::max(to, m_width));
    if (from > m_stored) {
        std::fill(m_cells.get() + m_stored, m_cells.get() + from, kBlankPackedCell);
    }
    m_stored = to;
}

void TerminalRow::extendNarrow(int from, int to) {
    if (to > narrowCapacity()) {
        // As many cells as a wide row would take, so that widening later happens in place.
        reserve(std::max(to, m_width));
    }
    if (from > m_stored) {
        std::memset(narrowBytes() + m_stored, ' ', std::size_t(from - m_stored));
    }
    m_stored = to;
}

void TerminalRow::widen() {
    if (m_capacity < m_stored) {
        reserve(std::max(m_stored, m_width)); // too small: the bytes move first
    }
    m_narrow = false;
    // In place, last cell first: cell i takes bytes 4i to 4i + 3, none of them still unread.
    const std::uint8_t* bytes = narrowBytes();
    PackedCell* cells = m_cells.get();
    int i = m_stored;
    for (; i % 4 != 0; --i) {
        cells[i - 1] = PackedCell{bytes[i - 1]};
    }
#if defined(__SSE2__)
    // Four at a time: the group at i reads bytes i to i + 3 and writes 4i to 4i + 15, past every
    // byte a group before it still has to read.
    const __m128i zero = _mm_setzero_si128();
    for (i -= 4; i >= 0; i -= 4) {
        std::uint32_t four;
        std::memcpy(&four, bytes + i, sizeof four);
        const __m128i wide =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), wide);
    }
#else
    for (--i; i >= 0; --i) {
        cells[i] = PackedCell{bytes[i]};
    }
#endif
}

std::uint8_t* TerminalRow::writableNarrow(int from, int to) {
    if (to > m_stored) {
        const int oldStored = m_stored;
        extendNarrow(from, to);
        const int blankFrom = std::max(oldStored, from);
        std::memset(narrowBytes() + blankFrom, ' ', std::size_t(to - blankFrom));
    }
    return narrowBytes() + from;
}

PackedCell* TerminalRow::writable(int from, int to) {
    if (m_narrow) {
        widen();
    }
    if (to > m_stored) {
        const int oldStored = m_stored;
        extend(from, to);
        const int blankFrom = std::max(oldStored, from);
        std::fill(m_cells.get() + blankFrom, m_cells.get() + to, kBlankPackedCell);
    }
    return m_cells.get() + from;
}

std::uint64_t TerminalRow::filterBit(const TerminalCellAttributes& attributes) {
    // The colours alone pick the bucket.
    const std::uint64_t colours = detail::loadPieces(attributes).colours;
    const std::uint64_t mixed = std::rotl(colours, 32) * 0x9E3779B97F4A7C15ull;
    return std::uint64_t(1) << (mixed >> 58);
}

void TerminalRow::rebuildPaletteFilter() {
    m_paletteFilter = 0;
    for (const TerminalCellAttributes& entry : m_palette) {
        m_paletteFilter |= filterBit(entry);
    }
}

PackedCell* TerminalRow::packBytes(detail::TerminalCellArena& arena) const {
    const int count = m_stored;
    const int narrowCount = int((unsigned(count) + 3) >> 2); // four bytes to a cell
    constexpr int kShortPackReach = 4;                       // packNarrowShort writes sixteen bytes
    PackedCell* storage = arena.allocate(narrowCount, std::max(narrowCount, kShortPackReach));
    auto* bytes = reinterpret_cast<std::uint8_t*>(storage);
#if defined(__SSE2__)
    static_assert(detail::kShortPackCells == 4 * kShortPackReach);
    const bool fits =
        count <= int(detail::kShortPackCells) && m_capacity >= int(detail::kShortPackCells)
            ? detail::packNarrowShort(m_cells.get(), std::size_t(count), bytes)
            : detail::packNarrow(m_cells.get(), std::size_t(count), bytes);
#else
    const bool fits = detail::packNarrow(m_cells.get(), std::size_t(count), bytes);
#endif
    if (!fits) {
        arena.giveBack(narrowCount);
        return nullptr;
    }
    return storage;
}

void TerminalRow::assignBlank(int cols) {
    m_stored = 0;
    // A row that held colour is likely to hold colour again: it starts wide, sparing a widening.
    m_narrow = m_palette.empty();
    m_palette.clear();
    m_paletteFilter = 0;
    m_width = std::max(cols, 0);
}

void TerminalRow::copyCells(TerminalRowView other) {
    m_width = other.size();
    m_stored = 0;
    m_narrow = other.isNarrow();
    const int stored = other.storedCount();
    if (m_narrow) {
        if (stored > narrowCapacity()) {
            reserve(std::max(stored, m_width));
        }
        if (stored > 0) {
            std::memcpy(narrowBytes(), other.bytes(), std::size_t(stored));
        }
    } else {
        reserve(stored);
        std::copy_n(other.cells(), stored, m_cells.get());
    }
    m_stored = stored;
}

void TerminalRow::assignCopy(const TerminalRow& other) {
    copyCells(other.view());
    m_palette.assign(other.m_palette.begin(), other.m_palette.end());
    m_paletteFilter = other.m_paletteFilter;
}

void TerminalRow::assignCopy(TerminalRowView other) {
    copyCells(other);
    m_palette.assign(other.palette(), other.palette() + other.paletteSize());
    rebuildPaletteFilter();
}

std::uint32_t TerminalRow::slotFor(const TerminalCellAttributes& attributes) {
    if (attributes == kDefaultAttributes) {
        return 0;
    }
    const std::uint64_t bit = filterBit(attributes);
    if ((m_paletteFilter & bit) != 0) {
        // Newest entries first: the rendition in use is usually the one added last.
        for (std::size_t i = m_palette.size(); i > 0; --i) {
            if (m_palette[i - 1] == attributes) {
                return std::uint32_t(i);
            }
        }
    }
    if (m_palette.size() >= compactionThreshold(std::size_t(m_width))) {
        compactPalette();
    }
    if (m_palette.size() >= PackedCell::kMaxSlot) {
        // Only possible in rows wider than the slot space with every slot in use: the cell is
        // drawn with the default rendition rather than corrupting another cell's.
        return 0;
    }
    if (m_palette.capacity() == 0) {
        m_palette.reserve(kInitialPaletteCapacity);
    }
    // Copied in the pieces it was written in: see detail::loadPieces.
    detail::storePieces(m_palette.emplace_back(), detail::loadPieces(attributes));
    m_paletteFilter |= bit;
    return std::uint32_t(m_palette.size());
}

void TerminalRow::fill(int from, int to, PackedCell cell) {
    from = std::max(from, 0);
    to = std::min(to, size());
    if (from >= to) {
        return;
    }
    if (cell == kBlankPackedCell && to >= m_stored) {
        // Blanking the tail only shortens the stored prefix.
        m_stored = std::min(m_stored, from);
        return;
    }
    if (m_narrow && fitsNarrow(cell)) {
        std::memset(overwriteNarrow(from, to), int(cell.bits), std::size_t(to - from));
        return;
    }
    PackedCell* cells = overwrite(from, to);
    std::fill(cells, cells + (to - from), cell);
}

void TerminalRow::repairWideBoundarySlow(int col) {
    const auto isWideLeft = [](PackedCell cell) {
        const char32_t value = cell.scalar();
        return value != kWideContinuation && terminalCharWidth(TerminalClusters::base(value)) == 2;
    };
    const auto blank = [this](int at) {
        m_cells[std::size_t(at)] = PackedCell::make(U' ', m_cells[std::size_t(at)].slot());
    };
    const bool leftIsWide =
        col > 0 && col - 1 < m_stored && isWideLeft(m_cells[std::size_t(col - 1)]);
    const bool hereIsContinuation =
        col < m_stored && m_cells[std::size_t(col)].scalar() == kWideContinuation;
    if (leftIsWide && !hereIsContinuation) {
        blank(col - 1);
    } else if (hereIsContinuation && !leftIsWide) {
        blank(col);
    }
}

void TerminalRow::fitTo(int cols) {
    m_width = std::max(cols, 0);
    m_stored = std::min(m_stored, m_width);
    repairWideBoundary(m_width); // a wide character cut in half at the new edge
}

void TerminalRow::insertCells(int col, int count, PackedCell fillCell) {
    const int n = size();
    if (col < 0 || col >= n || count < 1) {
        return;
    }
    count = std::min(count, n - col);
    const auto insert = [&](auto* cells, auto fill) {
        std::move_backward(cells + col, cells + n - count, cells + n);
        std::fill(cells + col, cells + col + count, fill);
    };
    if (m_narrow && fitsNarrow(fillCell)) {
        insert(writableNarrow(0, n), std::uint8_t(fillCell.bits));
    } else {
        insert(writable(0, n), fillCell);
    }
}

void TerminalRow::deleteCells(int col, int count, PackedCell fillCell) {
    const int n = size();
    if (col < 0 || col >= n || count < 1) {
        return;
    }
    count = std::min(count, n - col);
    const auto remove = [&](auto* cells, auto fill) {
        std::move(cells + col + count, cells + n, cells + col);
        std::fill(cells + n - count, cells + n, fill);
    };
    if (m_narrow && fitsNarrow(fillCell)) {
        remove(writableNarrow(0, n), std::uint8_t(fillCell.bits));
    } else {
        remove(writable(0, n), fillCell);
    }
}

void TerminalRow::compactPalette() {
    if (m_palette.empty()) {
        return;
    }
    if (m_narrow) {
        // No narrow cell uses a slot.
        m_palette.clear();
        m_paletteFilter = 0;
        return;
    }
    // Rows retired with many renditions compact here: keep the usual palette sizes off the heap.
    std::array<std::uint32_t, 256> small;
    std::vector<std::uint32_t> large;
    const std::size_t slots = m_palette.size() + 1;
    std::span<std::uint32_t> remap;
    if (slots <= small.size()) {
        remap = std::span(small.data(), slots);
    } else {
        large.resize(slots);
        remap = large;
    }
    std::fill(remap.begin(), remap.end(), 0u);
    for (int i = 0; i < m_stored; ++i) {
        const std::uint32_t slot = m_cells[std::size_t(i)].slot();
        if (slot != 0 && slot < remap.size()) {
            remap[slot] = 1;
        }
    }
    std::uint32_t next = 0;
    for (std::size_t slot = 1; slot < remap.size(); ++slot) {
        if (remap[slot] != 0) {
            m_palette[next] = m_palette[slot - 1];
            remap[slot] = ++next;
        }
    }
    m_palette.resize(next);
    rebuildPaletteFilter();
    for (int i = 0; i < m_stored; ++i) {
        PackedCell& cell = m_cells[std::size_t(i)];
        if (cell.slot() != 0) {
            cell = PackedCell::make(cell.scalar(),
                                    cell.slot() < remap.size() ? remap[cell.slot()] : 0);
        }
    }
}

} // namespace vornterm
