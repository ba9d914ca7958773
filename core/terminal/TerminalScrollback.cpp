// Segmented, copy-on-write scrollback storage and the row pool that recycles its rows.
#include "core/terminal/TerminalScrollback.h"

#include "core/terminal/TerminalRowPool.h"

#include <algorithm>

namespace vornterm {

namespace {

// Free slots a new table gets beyond the segments it takes over. Moving to a new table copies the
// live segment pointers, so this spaces the copies out; but segments trimmed while snapshots share
// the table reach the pool only once that table is gone, so it is kept small.
constexpr int kSpareSegmentSlots = 8;

} // namespace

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
        if (m_end > m_first && (m_offset + m_size) % kSegmentRows != 0) {
            auto& last = m_segments->slots[std::size_t(m_end - 1)];
            last = std::make_shared<Segment>(*last);
        }
    }
    const int absolute = m_offset + m_size;
    if (absolute / kSegmentRows == m_end - m_first) {
        appendSegment(pool);
    }
    // A snapshot may share the partly filled last segment: it only ever reads the slots below its
    // own size, and each slot of a segment is written once, so filling the next slot in place
    // leaves its view unchanged.
    m_segments->slots[std::size_t(m_end - 1)]->store(absolute % kSegmentRows, row);
    ++m_size;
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
        const bool sole = m_segments.use_count() == 1;
        for (int i = m_first; i < m_first + whole; ++i) {
            auto& slot = m_segments->slots[std::size_t(i)];
            pool.retire(sole ? std::move(slot) : std::shared_ptr<Segment>(slot));
        }
        m_first += whole;
        m_offset %= kSegmentRows;
    }
}

void TerminalScrollback::clear(detail::TerminalRowPool& pool) {
    if (m_segments && m_segments.use_count() == 1) {
        for (int i = m_first; i < m_end; ++i) {
            pool.retire(std::move(m_segments->slots[std::size_t(i)]));
        }
    }
    m_segments.reset();
    m_first = 0;
    m_end = 0;
    m_offset = 0;
    m_size = 0;
}

namespace detail {

void TerminalRowPool::keep(TerminalRowPointer&& row) {
    if (m_free.size() < kMaxFreeRows) {
        m_free.push_back(std::move(row));
    }
}

void TerminalRowPool::retire(TerminalRowPointer&& row) {
    if (!row) {
        return;
    }
    if (row.use_count() == 1) {
        keep(std::move(row));
    } else if (m_parkedRows.size() < kMaxParkedRows) {
        m_parkedRows.push_back(std::move(row));
    } else {
        // Full of rows some snapshot still holds: replace one in turn rather than keep the old.
        m_parkedRows[m_nextEviction++ % kMaxParkedRows] = std::move(row);
    }
}

void TerminalRowPool::retire(std::shared_ptr<TerminalScrollback::Segment>&& segment) {
    if (!segment) {
        return;
    }
    if (segment.use_count() == 1 && m_freeSegments.size() < kMaxFreeSegments) {
        segment->recycle();
        m_freeSegments.push_back(std::move(segment));
    } else if (m_parkedSegments.size() < kMaxParkedSegments) {
        m_parkedSegments.push_back(std::move(segment));
    } else {
        // Segments some long-lived snapshot still holds must not crowd out fresh ones.
        m_parkedSegments[m_nextSegmentEviction++ % kMaxParkedSegments] = std::move(segment);
    }
}

void TerminalRowPool::harvest() {
    if (m_lowWater > kSpareFreeRows) {
        // Rows the last block never reached for are surplus: free the oldest of them.
        m_free.erase(m_free.begin(), m_free.begin() + std::ptrdiff_t(m_lowWater - kSpareFreeRows));
    }
    if (!m_parkedSegments.empty()) {
        auto out = m_parkedSegments.begin();
        for (auto& segment : m_parkedSegments) {
            if (segment.use_count() != 1) {
                *out++ = std::move(segment);
            } else if (m_freeSegments.size() < kMaxFreeSegments) {
                segment->recycle();
                m_freeSegments.push_back(std::move(segment));
            } else {
                segment.reset();
            }
        }
        m_parkedSegments.erase(out, m_parkedSegments.end());
    }
    if (!m_parkedRows.empty()) {
        auto out = m_parkedRows.begin();
        for (auto& row : m_parkedRows) {
            if (row.use_count() == 1) {
                keep(std::move(row));
            } else {
                *out++ = std::move(row);
            }
        }
        m_parkedRows.erase(out, m_parkedRows.end());
    }
    m_lowWater = m_free.size();
}

TerminalRowPointer TerminalRowPool::take() {
    if (m_free.empty()) {
        return std::make_shared<TerminalRow>();
    }
    TerminalRowPointer row = std::move(m_free.back());
    m_free.pop_back();
    m_lowWater = std::min(m_lowWater, m_free.size());
    return row;
}

std::shared_ptr<TerminalScrollback::Segment> TerminalRowPool::takeSegment() {
    if (m_freeSegments.empty()) {
        return nullptr;
    }
    std::shared_ptr<TerminalScrollback::Segment> segment = std::move(m_freeSegments.back());
    m_freeSegments.pop_back();
    return segment;
}

TerminalRowPointer TerminalRowPool::clone(const TerminalRow& source) {
    TerminalRowPointer row = take();
    row->assignCopy(source);
    return row;
}

TerminalRowPointer TerminalRowPool::blank(int cols) {
    TerminalRowPointer row = take();
    row->assignBlank(cols);
    return row;
}

void TerminalRowPool::clear() {
    m_free.clear();
    m_lowWater = 0;
    m_parkedRows.clear();
    m_parkedSegments.clear();
    m_freeSegments.clear();
}

} // namespace detail
} // namespace vornterm
