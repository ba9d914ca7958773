// SSHTunnelWorkItem: a steady_timer armed and cancelled only on the queue, with a cancel flag.
#include "core/tunnel/SSHTunnelWorkItem.h"

#include <asio/post.hpp>

namespace vornterm::detail {

std::shared_ptr<SSHTunnelWorkItem>
SSHTunnelWorkItem::create(asio::io_context& context, std::chrono::steady_clock::duration delay,
                          Work work) {
    // The deadline is fixed here rather than in schedule(), so a 3000 ms item scheduled 1000 ms
    // later fires about 2000 ms after schedule().
    return std::make_shared<SSHTunnelWorkItem>(
        PrivateTag{}, context, std::chrono::steady_clock::now() + delay, std::move(work));
}

SSHTunnelWorkItem::SSHTunnelWorkItem(PrivateTag, asio::io_context& context,
                                     std::chrono::steady_clock::time_point deadline, Work work)
    : m_context(context)
    , m_timer(context)
    , m_deadline(deadline)
    , m_work(std::move(work)) {}

void SSHTunnelWorkItem::schedule() {
    asio::post(m_context, [self = shared_from_this()]() {
        // A cancel() that ran before this post leaves the timer unarmed.
        if (self->isCancelled()) {
            return;
        }
        self->m_timer.expires_at(self->m_deadline);
        self->m_timer.async_wait([self](const asio::error_code& error) {
            // The flag is checked again because the timer may expire before the timer.cancel()
            // posted by cancel() runs.
            if (error || self->isCancelled()) {
                return;
            }
            self->m_work(self);
        });
    });
}

void SSHTunnelWorkItem::cancel() {
    // Only the first call posts, so repeated calls add nothing to the queue.
    if (m_isCancelled.exchange(true)) {
        return;
    }
    // Cancelling on the queue keeps the timer single-threaded and ends the pending wait at once.
    asio::post(m_context, [self = shared_from_this()]() { self->m_timer.cancel(); });
}

} // namespace vornterm::detail
