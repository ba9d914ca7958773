// Segmented, copy-on-write scrollback storage.
#include "core/terminal/TerminalScrollback.h"

#include "core/terminal/TerminalRowPool.h"
#include "core/terminal/TerminalSoleOwner.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vornterm {

namespace {

// Free slots a new table gets beyond the segments it takes over. Moving to a new table copies the
// live segment pointers, so this spaces the copies out; but segments trimmed while snapshots share
// the table reach the pool only once that table is gone, so it stays well below a scrollback's
// usual number of segments.
constexpr int kSpareSegmentSlots = 32;

} // namespace

static_assert(std::is_trivially_copyable_v<TerminalCellAttributes> &&
              alignof(TerminalCellAttributes) <= alignof(PackedCell));

int TerminalScrollback::Segment::wideLineCells(int stored, int paletteSize) {
    const std::size_t header =
        sizeof(WideLine) + std::size_t(paletteSize) * sizeof(TerminalCellAttributes);
    return int((header + sizeof(PackedCell) - 1) / sizeof(PackedCell)) + stored;
}

TerminalRowView TerminalScrollback::Segment::wideRow(const StoredLine& line) {
    const auto* wide = static_cast<const WideLine*>(line.data);
    const auto* palette = reinterpret_cast<const TerminalCellAttributes*>(wide + 1);
    const auto* cells =
        reinterpret_cast<const PackedCell*>(wide) + wideLineCells(0, wide->paletteSize);
    return TerminalRowView(cells, wide->stored, line.width, palette, wide->paletteSize);
}

void TerminalScrollback::Segment::storeWide(int index, const TerminalRow& source) {
    if (source.paletteSize() == 0) {
        // Written in four-byte cells, yet often plain after all (a line that held colour once).
        if (PackedCell* bytes = source.packBytes(m_cells)) {
            m_lines[std::size_t(index)] = {bytes, source.storedCount(), source.size()};
            return;
        }
    } else if (source.hasStalePalette()) {
        TerminalRow compacted(source);
        compacted.compactPalette();
        storeCells(index, compacted.view());
        return;
    }
    storeCells(index, source.view());
}

void TerminalScrollback::Segment::storeCells(int index, TerminalRowView line) {
    const int header = wideLineCells(0, line.paletteSize());
    PackedCell* storage = m_cells.allocate(header + line.storedCount());
    const WideLine wide{line.storedCount(), line.paletteSize()};
    std::memcpy(storage, &wide, sizeof wide);
    if (line.paletteSize() > 0) {
        std::memcpy(reinterpret_cast<unsigned char*>(storage) + sizeof wide, line.palette(),
                    std::size_t(line.paletteSize()) * sizeof(TerminalCellAttributes));
    }
    std::copy_n(line.cells(), line.storedCount(), storage + header); // a row of four-byte cells
    m_lines[std::size_t(index)] = {storage, kWideLine, line.size()};
}

TerminalScrollback::Segment::Segment(const Segment& other, int count) {
    for (int i = 0; i < count; ++i) {
        const StoredLine& line = other.m_lines[std::size_t(i)];
        const int cells = line.stored == kWideLine
                              ? wideLineCells(static_cast<const WideLine*>(line.data)->stored,
                                              static_cast<const WideLine*>(line.data)->paletteSize)
                              : (line.stored + 3) / 4;
        PackedCell* storage = m_cells.allocate(cells);
        if (cells > 0) {
            std::memcpy(storage, line.data, std::size_t(cells) * sizeof(PackedCell));
        }
        m_lines[std::size_t(i)] = {storage, line.stored, line.width};
    }
}

void TerminalScrollback::takeNewTable(int spare) {
    const int live = m_end - m_first;
    auto table = std::make_shared<SegmentList>(live + spare);
    for (int i = 0; i < live; ++i) {
        table->slots[std::size_t(i)] = m_segments->slots[std::size_t(m_first + i)];
    }
    table->writer = this;
    m_segments = std::move(table);
    m_first = 0;
    m_end = live;
}

void TerminalScrollback::appendSegment(detail::TerminalRowPool* pool) {
    if (!m_segments || m_end == m_segments->capacity) {
        takeNewTable(kSpareSegmentSlots);
    }
    // Slots past m_end were never written, and no snapshot reads past its own end.
    std::shared_ptr<Segment> segment = pool ? pool->takeSegment() : nullptr;
    m_segments->slots[std::size_t(m_end++)] =
        segment ? std::move(segment) : std::make_shared<Segment>();
}

void TerminalScrollback::pushIntoNewSegment(const TerminalRow& row, detail::TerminalRowPool* pool) {
    if (m_segments && m_segments->writer != this) {
        // A copy, or a scrollback moved since it made its table: another scrollback may append
        // to the same table, so write only into a table and a last segment of its own.
        takeNewTable(kSpareSegmentSlots);
        const int lastCount = (m_offset + m_size) % kSegmentRows;
        if (m_end > m_first && lastCount != 0) {
            auto& last = m_segments->slots[std::size_t(m_end - 1)];
            last = std::make_shared<Segment>(*last, lastCount);
        }
    }
    const int absolute = m_offset + m_size;
    if (absolute / kSegmentRows == m_end - m_first) {
        appendSegment(pool);
    }
    // A snapshot may share the partly filled last segment: it only ever reads the slots below its
    // own size, and each slot of a segment is written once, so filling the next slot in place
    // leaves its view unchanged.
    m_tail = m_segments->slots[std::size_t(m_end - 1)].get();
    m_tailIndex = absolute % kSegmentRows;
    m_tail->store(m_tailIndex++, row);
    ++m_size;
}

void TerminalScrollback::copyShared(const TerminalScrollback& other) {
    m_segments = other.m_segments;
    m_first = other.m_first;
    m_end = other.m_end;
    m_offset = other.m_offset;
    m_size = other.m_size;
    forgetTail();
}

void TerminalScrollback::moveShared(TerminalScrollback& other) {
    m_segments = std::move(other.m_segments);
    m_first = std::exchange(other.m_first, 0);
    m_end = std::exchange(other.m_end, 0);
    m_offset = std::exchange(other.m_offset, 0);
    m_size = std::exchange(other.m_size, 0);
    forgetTail();
    other.forgetTail();
}

void TerminalScrollback::trimSegments(int limit, detail::TerminalRowPool& pool) {
    limit = std::max(limit, 0);
    if (m_size <= limit) {
        return;
    }
    if (limit == 0) {
        clear(pool);
        return;
    }
    const int drop = m_size - limit;
    m_offset += drop;
    m_size = limit;
    const int whole = m_offset / kSegmentRows;
    if (whole > 0) {
        // A table nobody else holds gives its segments up; a shared one keeps them for its other
        // holders, and the pool waits until they let go.
        const bool sole = detail::isSoleOwner(m_segments);
        for (int i = m_first; i < m_first + whole; ++i) {
            auto& slot = m_segments->slots[std::size_t(i)];
            pool.retire(sole ? std::move(slot) : std::shared_ptr<Segment>(slot));
        }
        m_first += whole;
        m_offset %= kSegmentRows;
    }
}

void TerminalScrollback::clear(detail::TerminalRowPool& pool) {
    if (m_segments && detail::isSoleOwner(m_segments)) {
        for (int i = m_first; i < m_end; ++i) {
            pool.retire(std::move(m_segments->slots[std::size_t(i)]));
        }
    }
    m_segments.reset();
    forgetTail();
    m_first = 0;
    m_end = 0;
    m_offset = 0;
    m_size = 0;
}

} // namespace vornterm
