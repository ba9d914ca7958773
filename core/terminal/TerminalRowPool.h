// Reuses screen rows and scrollback segments that are no longer needed, so a flood of output does
// not allocate per line. What a snapshot still holds is parked until the snapshot lets go of it.
#pragma once

#include "core/terminal/TerminalRow.h"
#include "core/terminal/TerminalScrollback.h"

#include <memory>
#include <vector>

namespace vornterm::detail {

class TerminalRowPool {
public:
    // A 64 KiB block of bare line feeds retires up to 65 536 rows, all of which the next block
    // needs again; rows a whole block left unused are given back (see harvest()).
    static constexpr std::size_t kMaxFreeRows = 65536;
    static constexpr std::size_t kSpareFreeRows = 4096;
    static constexpr std::size_t kMaxParkedRows = 512;
    // A 64 KiB block of short lines fills a few dozen segments; the block after it refills the
    // ones trimmed meanwhile once the snapshot that saw them lets go.
    static constexpr std::size_t kMaxParkedSegments = 256;
    static constexpr std::size_t kMaxFreeSegments = 64;

    // A row nobody needs any more (it may still be shared with a snapshot).
    void retire(TerminalRowPointer&& row);
    void retire(std::shared_ptr<TerminalScrollback::Segment>&& segment);
    // Moves parked rows and segments that are no longer shared into the free lists. Called once
    // per fed block, not per line, so the cost of looking stays small.
    void harvest();
    // An unshared row holding a copy of `source`.
    TerminalRowPointer clone(const TerminalRow& source);
    // An unshared blank row of `cols` cells.
    TerminalRowPointer blank(int cols);
    // A segment nobody else holds, ready to be filled; empty when there is none to spare.
    std::shared_ptr<TerminalScrollback::Segment> takeSegment();
    void clear();

private:
    TerminalRowPointer take();
    void keep(TerminalRowPointer&& row);

    // Used last in, first out: the row retired last is the one still in the cache.
    std::vector<TerminalRowPointer> m_free;
    std::vector<TerminalRowPointer> m_parkedRows;
    std::vector<std::shared_ptr<TerminalScrollback::Segment>> m_parkedSegments;
    std::vector<std::shared_ptr<TerminalScrollback::Segment>> m_freeSegments;
    std::size_t m_lowWater = 0; // fewest free rows since the last harvest
    std::size_t m_nextEviction = 0;
    std::size_t m_nextSegmentEviction = 0;
};

} // namespace vornterm::detail
