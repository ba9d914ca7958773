// Replacement of the global operator new and delete that can count live heap bytes.
#include "bench/terminal/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace vornterm::bench {
namespace {

// The benchmark is single-threaded, so plain counters suffice.
bool g_counting = false;
// The totals change only while g_counting is set, and they are never reset.
AllocationTotals g_totals;

void* allocate(std::size_t size, std::size_t alignment) {
    // A zero-byte request still gets a real block, since operator new must return a non-null
    // pointer even for size zero.
    if (size == 0) {
        size = 1;
    }
    void* pointer = nullptr;
    // Alignment 0, from the plain forms, and anything up to max_align_t use malloc; larger
    // alignments go to aligned_alloc with the size rounded up to a multiple of the alignment, e.g.
    // 100 bytes at 64 become 128.
    if (alignment <= alignof(std::max_align_t)) {
        pointer = std::malloc(size);
    } else {
        pointer = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (pointer != nullptr && g_counting) {
        // Counts the usable size, not the requested one, and release subtracts the same measure,
        // so a block adds and removes equal amounts when both happen while counting is on.
        const auto usable = static_cast<std::int64_t>(malloc_usable_size(pointer));
        g_totals.liveBytes += usable;
        g_totals.allocatedBytes += usable;
        ++g_totals.allocations;
    }
    return pointer;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* pointer = allocate(size, alignment);
    // The throwing forms turn a null result into bad_alloc; the nothrow forms call allocate
    // directly and return null.
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    // A block allocated before counting began but freed while it is on still lowers liveBytes,
    // which is why the field is signed and may go negative.
    if (g_counting) {
        g_totals.liveBytes -= static_cast<std::int64_t>(malloc_usable_size(pointer));
    }
    std::free(pointer);
}

} // namespace

void setAllocationCounting(bool on) {
    g_counting = on;
}

AllocationTotals allocationTotals() {
    return g_totals;
}

std::int64_t mallocInUseBytes() {
    const struct mallinfo2 info = mallinfo2();
    // Sums mallinfo2's bytes in use in the heap and in separately mmapped blocks.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

} // namespace vornterm::bench

using vornterm::bench::allocate;
using vornterm::bench::allocateOrThrow;
using vornterm::bench::release;

void* operator new(std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
// The sized and aligned delete forms ignore their extra arguments, because free releases blocks
// from malloc and aligned_alloc alike.
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release(pointer);
}
