// Segmented, copy-on-write scrollback storage and the row pool that recycles its rows.
#include "core/terminal/TerminalScrollback.h"

#include "core/terminal/TerminalRowPool.h"

#include <algorithm>

namespace vornterm {

TerminalScrollback::SegmentList& TerminalScrollback::mutableSegments() {
    if (m_segments.use_count() != 1) {
        m_segments = std::make_shared<SegmentList>(*m_segments);
    }
    return *m_segments;
}

void TerminalScrollback::push(TerminalRowPointer row) {
    SegmentList& segments = mutableSegments();
    const int absolute = m_offset + m_size;
    const auto segmentIndex = std::size_t(absolute / kSegmentRows);
    if (segmentIndex == segments.size()) {
        segments.push_back(std::make_shared<Segment>());
    } else if (segments.back().use_count() != 1) {
        // A snapshot holds the partly filled last segment: copy it so the snapshot's view of it
        // never changes.
        segments.back() = std::make_shared<Segment>(*segments.back());
    }
    segments.back()->rows[std::size_t(absolute % kSegmentRows)] = std::move(row);
    ++m_size;
}

void TerminalScrollback::trimTo(int limit, detail::TerminalRowPool& pool) {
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
    const auto whole = std::size_t(m_offset / kSegmentRows);
    if (whole > 0) {
        SegmentList& segments = mutableSegments();
        for (std::size_t i = 0; i < whole; ++i) {
            pool.retire(std::move(segments[i]));
        }
        segments.erase(segments.begin(), segments.begin() + std::ptrdiff_t(whole));
        m_offset %= kSegmentRows;
    }
}

void TerminalScrollback::clear(detail::TerminalRowPool& pool) {
    if (m_segments.use_count() == 1) {
        for (auto& segment : *m_segments) {
            pool.retire(std::move(segment));
        }
        m_segments->clear();
    } else {
        m_segments = std::make_shared<SegmentList>();
    }
    m_offset = 0;
    m_size = 0;
}

namespace detail {
namespace {

// The row object sits right after its reference counts in the same allocation.
void prefetchObject(const TerminalRow* row) {
    const char* p = reinterpret_cast<const char*>(row);
    __builtin_prefetch(p - 16, 1);
    __builtin_prefetch(p + 48, 1);
}

} // namespace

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
    if (m_parkedSegments.size() < kMaxParkedSegments) {
        m_parkedSegments.push_back(std::move(segment));
    } else {
        // Segments some long-lived snapshot still holds must not crowd out fresh ones.
        m_parkedSegments[m_nextSegmentEviction++ % kMaxParkedSegments] = std::move(segment);
    }
}

void TerminalRowPool::harvest() {
    if (!m_parkedSegments.empty()) {
        auto out = m_parkedSegments.begin();
        for (auto& segment : m_parkedSegments) {
            if (segment.use_count() != 1) {
                *out++ = std::move(segment);
                continue;
            }
            // Newest first, so that rows are handed out again oldest first, in the order they
            // were first allocated: neighbouring rows then tend to sit next to each other.
            auto& rows = segment->rows;
            for (std::size_t i = rows.size(); i-- > 0;) {
                // The reference counts of old rows are cold: start loading a few ahead.
                if (i >= 8 && rows[i - 8]) {
                    prefetchObject(rows[i - 8].get());
                }
                TerminalRowPointer& row = rows[i];
                if (row && row.use_count() == 1 && m_free.size() < kMaxFreeRows) {
                    m_free.push_back(std::move(row));
                }
            }
            segment.reset();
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
}

TerminalRowPointer TerminalRowPool::take() {
    if (m_free.empty()) {
        return std::make_shared<TerminalRow>();
    }
    TerminalRowPointer row = std::move(m_free.back());
    m_free.pop_back();
    // Warm up the rows handed out next: the object two ahead, the cells of the next one.
    const std::size_t left = m_free.size();
    if (left >= 3) {
        prefetchObject(m_free[left - 3].get());
    }
    if (left >= 1) {
        m_free[left - 1]->prefetchCells();
    }
    return row;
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
    m_parkedRows.clear();
    m_parkedSegments.clear();
}

} // namespace detail
} // namespace vornterm
