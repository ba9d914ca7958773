// Whether a row, list or segment is ours alone, so that it may be written in place or reused.
#pragma once

#include <atomic>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#define VORNTERM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNTERM_THREAD_SANITIZER 1
#endif
#endif

namespace vornterm::detail {

// The count is read relaxed; when it says "only us", the acquire that follows orders our writes
// after everything another thread did with the object before it let go (its release of the
// count). A snapshot handed to the UI thread and dropped there is therefore never written over
// while the UI thread may still read it.
template <class T>
[[gnu::always_inline]] inline bool isSoleOwner(const std::shared_ptr<T>& pointer) {
    if (pointer.use_count() != 1) {
        return false;
    }
#if defined(VORNTERM_THREAD_SANITIZER)
    // ThreadSanitizer does not model fences: an acquiring update of the same count instead.
    const std::shared_ptr<T> probe = pointer;
#else
    std::atomic_thread_fence(std::memory_order_acquire); // no instruction on x86
#endif
    return true;
}

} // namespace vornterm::detail
