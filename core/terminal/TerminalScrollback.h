// The bounded list of rows that left the top of the primary screen, stored in shared segments so
// that a snapshot copies one pointer and trimming the oldest rows only moves an offset.
//
// Segments and the table listing them are only ever appended to, by one writer: a slot, once
// written, never changes while anyone else can see it. So a snapshot shares both with the
// emulator, which keeps writing past the snapshot's end, and nothing is copied per snapshot. Any
// other copy that is pushed to first takes its own table and last segment.
//
// A segment keeps a small record per line and the lines' cells packed one after another in a
// few large blocks: a line entering the scrollback is one sequential copy, the screen row it
// came from is free again at once, and segments trimmed away are refilled rather than freed.
#pragma once

#include "core/terminal/TerminalCellArena.h"
#include "core/terminal/TerminalRow.h"

#include <array>
#include <memory>
#include <vector>

namespace vornterm {

namespace detail {
class TerminalRowPool;
}

class TerminalScrollback {
public:
    static constexpr int kSegmentRows = 256;

    class Segment {
    public:
        Segment() = default;
        // A copy of the first `count` lines of `other` in storage of its own.
        Segment(const Segment& other, int count);
        Segment(const Segment&) = delete;
        Segment& operator=(const Segment&) = delete;

        TerminalRowView row(int index) const {
            const StoredLine& line = m_lines[std::size_t(index)];
            if (line.stored == kWideLine) {
                return wideRow(line);
            }
            return TerminalRowView(static_cast<const std::uint8_t*>(line.data), line.stored,
                                   line.width);
        }
        // Fills slot `index` with a copy of `source`; slots are filled in order.
        void store(int index, const TerminalRow& source) {
            if (source.isNarrow()) {
                m_lines[std::size_t(index)] = {source.copyBytes(m_cells), source.storedCount(),
                                               source.size()};
            } else {
                storeWide(index, source);
            }
        }
        // Ready to be filled again from slot 0, keeping its storage.
        void recycle() { m_cells.recycle(); }

    private:
        // A line is a few bytes here and its cells in m_cells, one after another: storing a
        // plain line writes sixteen bytes and its text.
        struct StoredLine {
            const void* data;    // the bytes of a narrow line, or a WideLine
            std::int32_t stored; // kWideLine: `data` is a WideLine
            std::int32_t width;
        };
        static constexpr std::int32_t kWideLine = -1;
        // A line of four-byte cells, followed in m_cells by its palette and then its cells.
        struct WideLine {
            std::int32_t stored;
            std::int32_t paletteSize;
        };
        static TerminalRowView wideRow(const StoredLine& line);
        void storeWide(int index, const TerminalRow& source);
        // Stores the four-byte cells and the palette of a row that is not plain.
        void storeCells(int index, TerminalRowView line);
        // Room for a WideLine with its palette and cells.
        static int wideLineCells(int stored, int paletteSize);

        std::array<StoredLine, kSegmentRows> m_lines;
        detail::TerminalCellArena m_cells;
    };
    // A fixed number of segment slots; the owners track which range they use.
    struct SegmentList {
        explicit SegmentList(int slotCount)
            : slots(std::make_unique<std::shared_ptr<Segment>[]>(std::size_t(slotCount)))
            , capacity(slotCount) {}
        std::unique_ptr<std::shared_ptr<Segment>[]> slots;
        int capacity;
        const TerminalScrollback* writer = nullptr; // the one scrollback that may append
    };

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Valid while this scrollback, or any copy sharing its segments, is.
    TerminalRowView operator[](int index) const {
        const Located at = locate(index);
        return at.segment->row(at.row);
    }

    TerminalScrollback() = default;
    // A copy or a moved-to scrollback shares the table it came with: its first push takes a
    // table of its own, so it never appends through the other's tail.
    TerminalScrollback(const TerminalScrollback& other) { copyShared(other); }
    TerminalScrollback& operator=(const TerminalScrollback& other) {
        copyShared(other);
        return *this;
    }
    TerminalScrollback(TerminalScrollback&& other) noexcept { moveShared(other); }
    TerminalScrollback& operator=(TerminalScrollback&& other) noexcept {
        moveShared(other);
        return *this;
    }

    // --- Mutation (emulator only). Shared segments and segment lists are copied first. ---
    // Appends a copy of `row`; new segments come from `pool` when it has one to spare.
    void push(const TerminalRow& row, detail::TerminalRowPool* pool = nullptr) {
        if (m_tailIndex < kSegmentRows) {
            // The usual case: the next slot of this scrollback's own last segment.
            m_tail->store(m_tailIndex++, row);
            ++m_size;
            return;
        }
        pushIntoNewSegment(row, pool);
    }
    // Appends a copy of `row`, first dropping the oldest rows so that at most `limit` remain.
    // Inline into the line feed that calls it: a call costs a short line more than the storing.
    [[gnu::always_inline]] void pushBounded(const TerminalRow& row, int limit,
                                            detail::TerminalRowPool& pool) {
        if (m_size >= limit) {
            // A full scrollback drops one row per new line: usually that only moves the offset.
            // Both indices below kSegmentRows, a power of two, in one test.
            static_assert((kSegmentRows & (kSegmentRows - 1)) == 0);
            if (m_size == limit && limit > 0 && ((m_offset + 1) | m_tailIndex) < kSegmentRows) {
                ++m_offset;
                m_tail->store(m_tailIndex++, row);
                return;
            }
            trimTo(limit - 1, pool);
        }
        push(row, &pool);
    }
    // Removes the oldest rows until at most `limit` remain; whole segments that fall out go to the
    // pool, which reuses their rows once nobody else holds them.
    void trimTo(int limit, detail::TerminalRowPool& pool) {
        if (m_size > limit && limit > 0 && m_offset + (m_size - limit) < kSegmentRows) {
            m_offset += m_size - limit;
            m_size = limit;
            return;
        }
        trimSegments(limit, pool);
    }
    void clear(detail::TerminalRowPool& pool);

private:
    struct Located {
        const std::shared_ptr<Segment>& segment;
        int row;
    };
    Located locate(int index) const {
        const int absolute = m_offset + index;
        return {m_segments->slots[std::size_t(m_first + absolute / kSegmentRows)],
                absolute % kSegmentRows};
    }
    void trimSegments(int limit, detail::TerminalRowPool& pool);
    // Moves the live segments to a new table this scrollback writes, with `spare` free slots.
    void takeNewTable(int spare);
    // Appends a fresh segment, moving to a new table when this one has no free slot left.
    void appendSegment(detail::TerminalRowPool* pool);
    void pushIntoNewSegment(const TerminalRow& row, detail::TerminalRowPool* pool);
    void copyShared(const TerminalScrollback& other);
    void moveShared(TerminalScrollback& other);
    void forgetTail() {
        m_tail = nullptr;
        m_tailIndex = kSegmentRows;
    }

    std::shared_ptr<SegmentList> m_segments;
    int m_first = 0;  // slot of the first segment in use
    int m_end = 0;    // one past the slot of the last segment in use
    int m_offset = 0; // rows of the first segment already trimmed away
    int m_size = 0;
    // The last segment and its next free slot while this scrollback may append to it in place
    // (kSegmentRows when the next push must go the long way).
    Segment* m_tail = nullptr;
    int m_tailIndex = kSegmentRows;
};

} // namespace vornterm
