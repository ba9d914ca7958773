// The row pool: rows and segments handed back, parked while shared, and reused.
#include "core/terminal/TerminalRowPool.h"

#include "core/terminal/TerminalSoleOwner.h"

#include <algorithm>

namespace vornterm::detail {

void TerminalRowPool::keep(TerminalRowPointer&& row) {
    if (m_free.size() < kMaxFreeRows) {
        m_free.push_back(std::move(row));
    }
}

void TerminalRowPool::retire(TerminalRowPointer&& row) {
    if (!row) {
        return;
    }
    // Only a row nobody else holds can be reused at once; a shared one is parked so harvest() can
    // reclaim it once the snapshot lets go.
    if (isSoleOwner(row)) {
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
    // A sole-held segment is parked too when the free list is full; harvest() later recycles or
    // drops it.
    if (isSoleOwner(segment) && m_freeSegments.size() < kMaxFreeSegments) {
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
    // m_lowWater is the fewest rows the free list held since the last harvest, so that many went
    // unused the whole block. Rows are taken from the back, so the front holds the oldest. For
    // example, a low of 5000 erases the 904 oldest rows and leaves kSpareFreeRows.
    if (m_lowWater > kSpareFreeRows) {
        // Rows the last block never reached for are surplus: free the oldest of them.
        m_free.erase(m_free.begin(), m_free.begin() + std::ptrdiff_t(m_lowWater - kSpareFreeRows));
    }
    if (!m_parkedSegments.empty()) {
        // Compacts in place: still-shared entries move up to `out`, and the moved-from tail is
        // erased after the loop.
        auto out = m_parkedSegments.begin();
        for (auto& segment : m_parkedSegments) {
            if (!isSoleOwner(segment)) {
                *out++ = std::move(segment);
            } else if (m_freeSegments.size() < kMaxFreeSegments) {
                segment->recycle();
                m_freeSegments.push_back(std::move(segment));
            } else {
                // The free list is full and nothing else holds this segment, so resetting it frees
                // it.
                segment.reset();
            }
        }
        m_parkedSegments.erase(out, m_parkedSegments.end());
    }
    if (!m_parkedRows.empty()) {
        auto out = m_parkedRows.begin();
        for (auto& row : m_parkedRows) {
            if (isSoleOwner(row)) {
                // keep() adds it to the free list only while that list is below kMaxFreeRows.
                keep(std::move(row));
            } else {
                *out++ = std::move(row);
            }
        }
        m_parkedRows.erase(out, m_parkedRows.end());
    }
    // Starts the next block's count from the current size.
    m_lowWater = m_free.size();
}

TerminalRowPointer TerminalRowPool::take() {
    if (m_free.empty()) {
        return std::make_shared<TerminalRow>();
    }
    TerminalRowPointer row = std::move(m_free.back());
    m_free.pop_back();
    // Lowering the mark here is what lets harvest() tell how many rows the block never needed.
    m_lowWater = std::min(m_lowWater, m_free.size());
    return row;
}

std::shared_ptr<TerminalScrollback::Segment> TerminalRowPool::takeSegment() {
    if (m_freeSegments.empty()) {
        // A null result leaves it to the caller to make a segment.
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

} // namespace vornterm::detail
