// Counts heap bytes taken through operator new while counting is switched on.
#pragma once

#include <cstdint>

namespace vornterm::bench {

// Totals since the program started, over the periods in which counting was on. Sizes are the
// allocator's usable sizes, so rounding up to the allocator's size classes is included.
struct AllocationTotals {
    std::int64_t liveBytes = 0;      // allocated minus released
    std::int64_t allocations = 0;    // number of successful operator new calls
    std::int64_t allocatedBytes = 0; // everything ever allocated
};

// The bench binary replaces the global operator new and delete; counting is off by default so
// that throughput runs pay nothing but one flag test.
void setAllocationCounting(bool on);
AllocationTotals allocationTotals();

// The C allocator's own view (in-use plus mmapped bytes), which also sees allocator headers.
std::int64_t mallocInUseBytes();

} // namespace vornterm::bench
