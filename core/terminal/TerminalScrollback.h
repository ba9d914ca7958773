// The bounded list of rows that left the top of the primary screen, stored in shared segments so
// that a snapshot copies one pointer and trimming the oldest rows only moves an offset.
#pragma once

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

    struct Segment {
        std::array<TerminalRowPointer, kSegmentRows> rows;
    };
    using SegmentList = std::vector<std::shared_ptr<Segment>>;

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const TerminalRow& operator[](int index) const { return *pointerAt(index); }
    std::shared_ptr<const TerminalRow> rowPointer(int index) const { return pointerAt(index); }

    // --- Mutation (emulator only). Shared segments and segment lists are copied first. ---
    void push(TerminalRowPointer row);
    // Removes the oldest rows until at most `limit` remain; whole segments that fall out go to the
    // pool, which reuses their rows once nobody else holds them.
    void trimTo(int limit, detail::TerminalRowPool& pool);
    void clear(detail::TerminalRowPool& pool);

private:
    const TerminalRowPointer& pointerAt(int index) const {
        const int absolute = m_offset + index;
        return (*m_segments)[std::size_t(absolute / kSegmentRows)]
            ->rows[std::size_t(absolute % kSegmentRows)];
    }
    SegmentList& mutableSegments();

    std::shared_ptr<SegmentList> m_segments = std::make_shared<SegmentList>();
    int m_offset = 0; // rows of the first segment already trimmed away
    int m_size = 0;
};

} // namespace vornterm
