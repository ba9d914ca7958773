// The studio model's only way to the UI thread and to time: post now, post after a delay, repeat.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vornterm {

// Shared between whoever scheduled a task and the port that runs it; a cancelled task never runs
// (again). Cancelling is safe from any thread.
class TermCancellable {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_cancelled{false};
};

using TermCancellableHandle = std::shared_ptr<TermCancellable>;

// Implemented by the Qt layer for the real event loop and by tests with a manual queue and a
// virtual clock. Every task runs on the UI thread, in the order it became due; tasks posted with
// the same due time run in the order they were posted.
class TermUIPort {
public:
    using Task = std::function<void()>;

    virtual ~TermUIPort() = default;

    // Any thread.
    virtual TermCancellableHandle post(Task task) = 0;
    // UI thread. Runs the task once, `delay` from now.
    virtual TermCancellableHandle postAfter(std::chrono::milliseconds delay, Task task) = 0;
    // UI thread. Runs the task every `period`, the first time one period from now.
    virtual TermCancellableHandle repeat(std::chrono::milliseconds period, Task task) = 0;
};

} // namespace vornterm
