// A cancellable task that runs once on the supervisor's queue after a delay.
#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vornterm::detail {

class SSHTunnelWorkItem : public std::enable_shared_from_this<SSHTunnelWorkItem> {
    struct PrivateTag {};

public:
    // The work receives its own item, so it can tell whether it is still the one a table holds.
    using Work = std::function<void(const std::shared_ptr<SSHTunnelWorkItem>&)>;

    // The deadline counts from now; nothing runs before schedule().
    static std::shared_ptr<SSHTunnelWorkItem>
    create(asio::io_context& context, std::chrono::steady_clock::duration delay, Work work);

    SSHTunnelWorkItem(PrivateTag, asio::io_context& context,
                      std::chrono::steady_clock::time_point deadline, Work work);
    SSHTunnelWorkItem(const SSHTunnelWorkItem&) = delete;
    SSHTunnelWorkItem& operator=(const SSHTunnelWorkItem&) = delete;

    // Any thread. Arms the timer on the queue; the work runs there unless cancelled first.
    void schedule();
    // Any thread. The work will not start afterwards; the timer is released promptly, so a
    // draining queue does not wait for it.
    void cancel();
    bool isCancelled() const { return m_isCancelled.load(); }

private:
    asio::io_context& m_context;
    asio::steady_timer m_timer; // touched only on the queue
    std::chrono::steady_clock::time_point m_deadline;
    Work m_work;
    std::atomic<bool> m_isCancelled{false};
};

} // namespace vornterm::detail
